// show_run.h -- runs the whole show offscreen, as the program would, and keeps what
// the tests look at: the call trace, chosen frames, the scene of every pass, messages.
#pragma once
#include "kit/offscreen.h"
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ShowRunOptions {
    int escapeAt = 0;                                  // pass in which Escape is held (0: never -- then set maxPasses)
    kit::LauncherScript launcher = kit::LAUNCHER_START;
    int year = 2007;                                   // the year the show sees
    unsigned fail = 0;                                 // kit::OffscreenFail bits
    int64_t clock = 0;                                 // nonzero: the local date and time at start (then year is not used)
    int clockRate = 75;                                // presents per second of that clock
    std::string dataDir;                               // current directory during the run; empty: the source data/
    std::set<int> keepFrames;                          // passes whose drawn picture to keep
    std::function<bool(const kit::TraceEntry&)> keepCall; // which calls to keep; empty: none
    std::function<bool(int pass, int key)> keys;       // further keys held
    std::function<void(int pass)> atPresent;           // called at every present, before pass `pass` runs
    std::function<void(int pass, const int16_t* stereo, int frames)> onAudio; // the sound mixed after pass `pass`
};

struct ShowRun {
    int exitCode = -1;
    int presents = 0;                                  // VideoPresent calls made
    std::vector<kit::TraceEntry> calls;                // the calls kept
    std::map<int, std::vector<uint16_t>> frames;       // pass -> 800 x 600 5-6-5 picture it drew
    std::vector<int> sceneOfPass;                      // [pass] = SceneId while that pass ran (index 0 unused)
    std::vector<std::pair<std::string, std::string>> messages; // (caption, text) of every message box
};

ShowRun RunShowOffscreen(const ShowRunOptions& options);

// Helpers over a trace.
std::vector<kit::TraceEntry> CallsNamed(const std::vector<kit::TraceEntry>& calls, const std::string& name);
long long Arg(const kit::TraceEntry& call, size_t index);   // a numeric argument
// 8-bit RGB PNG files, for pictures written by the tests.
bool WritePngRgb(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height);
bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height);
