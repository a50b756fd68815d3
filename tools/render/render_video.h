// render_video.h -- the video, encoded in pieces side by side. The show runs once; at the
// first frame of each piece the renderer forks, and the copy goes on through that piece
// alone, feeding its own ffmpeg (frames widened to 8-bit B, G, R, the input ffmpeg turns
// into YUV fastest) into a temporary MPEG-TS file, then exits. One x264 gains little from
// more threads here; several side by side take every core. Once the show has ended, the
// finished WAV is encoded to AAC while the last pieces finish, and one more ffmpeg joins
// the pieces and the sound, copying both, into a file with no name yet beside the video
// (a hidden temporary name where the file system has none), named only once it has
// succeeded. Whatever fails, nothing unfinished is left behind; killed outright, the
// renderer leaves nothing either, except the hidden name where that was the way.
#pragma once
#include "render_ffmpeg.h"
#include "render_formats.h"
#include <atomic>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>

#define VIDEO_MAX_PIECES 16              // NIVAFLARE_VIDEO_PIECES's largest
#define PIECE_STALL_SECONDS 15           // a piece whose ffmpeg takes no frame for this long fails

int VideoPieceCount(int frames);         // how many pieces for a video of that many frames
// NIVAFLARE_VIDEO_PIECES: *count 0 when unset; false with a message when it is not 1 to 16.
bool VideoPiecesForced(int* count, std::string* error);

struct VideoEncoder {
    bool noReplace = false;              // the final name is never one already there
    const std::string& WrittenPath() const { return finalPath; }   // the name it took
    // The unnamed file (or hidden name) beside `videoPath`, the pieces' temporary files, for about `frames`
    // frames (the last piece takes any beyond), of the `kind` at `fps` frames a second.
    bool Start(const std::string& videoPath, int frames, VideoKind kind, int fps);
    // Every presented frame, in order. In the renderer it forks a piece at the piece's first
    // frame; in a piece it feeds that piece's ffmpeg, and after the piece's last frame the
    // piece ends (EndPiece). false, with `failure`, once a piece has failed.
    bool Frame(const uint16_t* pixels, int width, int height);
    bool InPiece() const { return piece >= 0; }
    [[noreturn]] void EndPiece();        // in a piece: finish its ffmpeg, report, exit
    // After the show: the sound (the WAV descriptor, or its path when wavFd < 0), the
    // pieces, the joined video named. false with `failure`.
    bool Finish(int wavFd, const std::string& wavPath);
    void Abandon();                      // stop every piece and ffmpeg, remove the temporary video
    std::string failure;                 // one line: what went wrong
    long long FramesDone() const;        // the frames the pieces have handed their ffmpegs so far
    std::function<void()> whileWaiting;  // called about ten times a second while Finish waits
    ~VideoEncoder();

private:
    struct Piece {
        int first = 0;                   // its first frame (counted from 0)
        int fd = -1;                     // its temporary MPEG-TS file
        pid_t pid = -1;                  // the forked renderer feeding it, while it runs
        bool started = false;            // forked (the show may end before a piece begins)
    };
    struct Report {                      // written by a piece, in memory shared with the renderer
        char failure[512];
        std::atomic<long long> fed;      // frames of the show gone through the piece
    };
    std::vector<Piece> pieces;
    Report* reports = nullptr;
    size_t reportBytes = 0;
    int frameCount = 0;                  // frames seen so far
    int threads = 2;                     // x264's threads in each piece
    VideoKind kind = VIDEO_MP4;
    int fps = 60;
    int piece = -1;                      // in a forked piece: which one
    int pieceEnd = 0;                    // in a piece: one past its last frame
    int feedFd = -1;                     // in a piece: its ffmpeg's standard input
    FfmpegChild encoder;                 // in a piece: its ffmpeg
    bool stalled = false;                // in a piece: its ffmpeg stopped taking frames
    int audioFd = -1;                    // the sound's AAC, made at the end
    int videoFd = -1;                    // the joined video, unnamed until complete (else tempPath)
    std::string finalPath, tempPath;
    std::vector<uint8_t> frame;          // one frame widened, reused

    bool ForkPiece(int index);
    bool Feed(const uint8_t* bytes, size_t size);
    static bool PadPiece(int fd);
    bool StartPieceEncoder();
    std::string PieceName(int index) const;
    bool Reaped(pid_t pid, int status);  // a piece has ended: false (and `failure`) if it failed
    bool PollPieces();                   // reap pieces that have ended, without waiting
    void StopPieces();
};
