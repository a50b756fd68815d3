// render_formats.cpp -- the video kinds by name ending, and the even dropping of frames.
#include "render_formats.h"
#include "kit/frame_rate.h"
#include <strings.h>

static const VideoFormat formats[] = {
    {".mp4", VIDEO_MP4, 60},
    {".webm", VIDEO_WEBM, 60},
    {".mkv", VIDEO_MKV, FRAMES_PER_SECOND},
    {".mov", VIDEO_MOV, FRAMES_PER_SECOND},
    // Whole hundredths of a second between frames, and a smaller file.
    {".gif", VIDEO_GIF, 25},
};

const VideoFormat* VideoFormatOf(const std::string& path)
{
    std::string base = path.substr(path.find_last_of('/') + 1);
    for (const VideoFormat& f : formats) {
        size_t n = std::string(f.ending).size();
        // The ending alone (".mp4") is a hidden file's name, not a video's.
        if (base.size() > n && strcasecmp(base.c_str() + base.size() - n, f.ending) == 0)
            return &f;
    }
    return nullptr;
}

std::string VideoEndingsThatWork()
{
    std::string list;
    int count = (int)(sizeof formats / sizeof formats[0]);
    for (int i = 0; i < count; i++)
        list += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + formats[i].ending;
    return list;
}

bool VideoFpsAllowed(int fps) { return fps == 75 || fps == 60 || fps == 50 || fps == 30; }

bool VideoKeepsFrame(long long index, int fps)
{
    if (fps >= FRAMES_PER_SECOND || index == 0)
        return true;
    return index * fps / FRAMES_PER_SECOND != (index - 1) * fps / FRAMES_PER_SECOND;
}

long long VideoKeptFrames(long long frames, int fps)
{
    if (frames <= 0)
        return 0;
    if (fps >= FRAMES_PER_SECOND)
        return frames;
    return (frames - 1) * fps / FRAMES_PER_SECOND + 1;
}
