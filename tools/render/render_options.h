// render_options.h -- the renderer's command line.
#pragma once
#include "kit/frame_rate.h"
#include "render_formats.h"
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
    std::string cardFile;                 // --card: a greeting card for the browser, instead of a run
    int fps = 0;                          // --fps; 0: the video kind's own rate
    int from = -1, to = -1;               // --from, --to: a GIF's stretch of frames; -1: the default
    int gifLimitMb = 10;                  // --gif-limit: a GIF is made smaller until it fits
    bool quiet = false;                   // --quiet: no progress line
    bool progressLines = false;           // --progress-lines: progress on stdout for a program
    bool framesGiven = false;             // --frames
    bool pngFramesGiven = false;          // --png-frames
    bool help = false;
    bool version = false;
};

// A GIF's stretch unless --from and --to say otherwise: the message rocket's first bursts.
#define GIF_DEFAULT_FROM 2560
#define GIF_DEFAULT_TO   3010
#define GIF_LONGEST      (FRAMES_PER_SECOND * 30)   // frames: a GIF longer than 30 s is no loop

// Parses argv; on a bad option returns false with a message in `error`.
bool ParseRenderOptions(int argc, char** argv, RenderOptions* options, std::string* error);
bool ParseFrameList(const std::string& text, std::set<int>* frames);
bool ParseClock(const std::string& text, int64_t* clock);   // YYYY-MM-DDTHH:MM:SS, local time
bool ParseKeyList(const std::string& text, std::vector<KeyHold>* keys);
void PrintRenderHelp(FILE* out);            // --help
