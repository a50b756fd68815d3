// render_video.h -- ffmpeg as a child process: the frames go down a pipe widened to
// 8-bit B, G, R (the input ffmpeg turns into YUV fastest: a third of its time for 5-6-5,
// half of that for R, G, B), the sound comes from a finished WAV file, and
// the video is written under a hidden temporary name beside the final one, renamed only
// once ffmpeg has succeeded. Whatever fails, nothing unfinished is left behind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <sys/types.h>

bool FfmpegAvailable();                  // an executable ffmpeg on PATH

// A temporary file in $TMPDIR (else /tmp), already removed from its folder: it lives only
// as long as the descriptor, so no path out of the renderer leaves it behind. -1 and a
// message in `error` on failure.
int OpenTemporaryFile(std::string* error);

struct VideoEncoder {
    bool Start(const std::string& videoPath, int wavFd, const std::string& wavPath); // wavFd >= 0: the sound is that descriptor
    bool Write(const uint16_t* pixels, int width, int height);   // false once ffmpeg stopped taking frames
    bool Finish();                       // end of frames: wait for ffmpeg, then rename; false with `failure`
    void Abandon();                      // stop ffmpeg and remove the temporary video
    std::string failure;                 // one line: what went wrong
    ~VideoEncoder() { Abandon(); }

private:
    pid_t pid = -1;
    int pipeFd = -1;                     // ffmpeg's standard input
    int messagesFd = -1;                 // ffmpeg's standard error, kept for the failure line
    std::string finalPath, tempPath;
    std::vector<uint8_t> frame;          // one frame widened, reused
    std::string FfmpegMessage() const;
    bool Wait(int* status);
};
