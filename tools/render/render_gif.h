// render_gif.h -- a short silent loop as a GIF: the frames of a stretch of the show, thinned
// to the GIF's rate, kept losslessly in a temporary file while the show runs; then a palette
// made for the stretch and the frames mapped onto it, at full size or, until the file fits
// its limit, smaller. Written under a hidden name beside the GIF and renamed at the end.
#pragma once
#include "render_ffmpeg.h"
#include <cstdint>
#include <string>
#include <vector>

struct GifEncoder {
    bool noReplace = false;              // the final name is never one already there
    const std::string& WrittenPath() const { return finalPath; }   // the name it took
    // Frames `from` .. `to` (the show's passes) at `fps`, in at most `limitBytes`.
    bool Start(const std::string& gifPath, int from, int to, int fps, long long limitBytes);
    bool Frame(int pass, const uint16_t* pixels, int width, int height);  // false with `failure`
    bool Finish();                       // the palette passes and the rename; false with `failure`
    void Abandon();                      // stop ffmpeg, remove the temporary GIF
    std::string failure;
    int width = 0;                       // the finished GIF's width
    ~GifEncoder();

private:
    std::string finalPath, tempPath;
    int first = 0, last = 0, rate = 25;
    long long limit = 0;
    int framesFd = -1;                   // the lossless frames, a temporary file
    int feedFd = -1;
    FfmpegChild encoder;
    std::vector<uint8_t> frame;
};
