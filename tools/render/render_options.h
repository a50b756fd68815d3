// render_options.h -- the renderer's command line.
#pragma once
#include "kit/frame_rate.h"
#include "show/greeting_options.h"
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

struct KeyHold {
    int scanCode;
    int first, last;          // passes, inclusive
};

struct RenderOptions {
    int frames = 2433 + FRAMES_PER_SECOND * 60;   // through the start of the fireworks and one minute of them
    std::string pngDir;
    std::set<int> pngFrames;
    std::string wavFile;
    std::string videoFile;
    std::string traceFile;
    std::vector<std::string> traceOnly;  // call-name prefixes; empty: every call
    int year = 0;
    std::vector<KeyHold> keys;
    std::string dataDir;
    GreetingOptions greeting;             // --greeting, --greeting-file, --midnight
    int64_t clock = 0;                    // --clock: the local date and time at start, seconds since 1970
    std::string patternsDir;              // --patterns-out
    bool pngFramesGiven = false;          // --png-frames
    bool help = false;
};

// Parses argv; on a bad option returns false with a message in `error`.
bool ParseRenderOptions(int argc, char** argv, RenderOptions* options, std::string* error);
bool ParseFrameList(const std::string& text, std::set<int>* frames);
bool ParseClock(const std::string& text, int64_t* clock);   // YYYY-MM-DDTHH:MM:SS, local time
bool ParseKeyList(const std::string& text, std::vector<KeyHold>* keys);
void PrintRenderHelp(FILE* out);            // --help
