// render_formats.h -- the kinds of video the renderer writes, chosen by the name's ending:
// the codecs, the frame rate each plays at unless --fps says otherwise, and the list of
// endings that work (for the refusal of any other).
#pragma once
#include <string>

enum VideoKind {
    VIDEO_MP4,                           // H.264 and AAC, the index at the front (+faststart)
    VIDEO_WEBM,                          // VP9 and Opus
    VIDEO_MKV,                           // H.264 and AAC
    VIDEO_MOV,                           // H.264 and AAC
    VIDEO_GIF,                           // a short silent loop, its own palette
};

struct VideoFormat {
    const char* ending;                  // ".mp4", compared without regard to case
    VideoKind kind;
    int defaultFps;                      // frames a second unless --fps is given
};

const VideoFormat* VideoFormatOf(const std::string& path);   // nullptr: no kind we write
std::string VideoEndingsThatWork();                          // ".mp4, .webm, .mkv, .mov or .gif"
bool VideoFpsAllowed(int fps);                               // 75, 60, 50 or 30

// A rate below the show's 75 keeps frame i when i * fps / 75 reaches a new whole number:
// the frames dropped are spread evenly, and each kept frame is shown within 1/75 s of its time.
bool VideoKeepsFrame(long long index, int fps);
long long VideoKeptFrames(long long frames, int fps);       // how many of frames 0 .. frames-1 are kept
