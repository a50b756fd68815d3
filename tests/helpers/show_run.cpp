// show_run.cpp -- the offscreen show runner for the tests.
#include "helpers/show_run.h"
#include "kit/input.h"
#include "show/show.h"
#include "show/state.h"
#include "kit/png_write.h"
#include <cstdio>
#include <unistd.h>

// Translates a ShowRunOptions into kit::OffscreenOptions and runs ShowMain between OffscreenBegin
// and OffscreenEnd, with callbacks that fill one local ShowRun as the show goes. Those callbacks
// hold the ShowRun and the caller's options by reference, so they must not be called once the run
// has returned. The trace helpers then pick entries or arguments out of the calls kept, and the
// PNG writers hand straight on to the kit.
ShowRun RunShowOffscreen(const ShowRunOptions& options)
{
    ShowRun run;
    kit::OffscreenOptions o;
    o.launcher = options.launcher;
    o.year = options.year;
    o.fail = options.fail;
    if (options.clock) {
        o.year = 0;
        o.clock = options.clock;
        o.clockRate = options.clockRate;
    }
    o.keyHeld = [&](int pass, int key) {
        // Escape stays down in every pass from escapeAt on, and wins over options.keys.
        if (key == KEY_ESCAPE && options.escapeAt > 0 && pass >= options.escapeAt)
            return true;
        return options.keys ? options.keys(pass, key) : false;
    };
    o.onPresent = [&](int drawnBy, const uint16_t* pixels) {
        run.presents++;
        if (pixels && options.keepFrames.count(drawnBy))
            run.frames[drawnBy].assign(pixels, pixels + 800 * 600);
        // The picture belongs to the pass that drew it, the scene to the one that follows: a
        // present with drawnBy 4 stores frames[4] but sceneOfPass[5].
        int pass = drawnBy + 1; // the pass this present begins
        if ((int)run.sceneOfPass.size() <= pass)
            run.sceneOfPass.resize(pass + 1, 0);
        run.sceneOfPass[pass] = SceneId;
        if (options.atPresent)
            options.atPresent(pass);
    };
    o.onTrace = [&](const kit::TraceEntry& entry) {
        if (options.keepCall && options.keepCall(entry))
            run.calls.push_back(entry);
    };
    if (options.onAudio)
        o.onAudio = options.onAudio;
    o.onMessage = [&](const char* caption, const char* text) {
        run.messages.emplace_back(caption ? caption : "", text ? text : "");
    };

    char cwd[4096];
    bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
    std::string dir = options.dataDir.empty() ? std::string(NIVA_SOURCE_DIR) + "/data" : options.dataDir;
    // The current directory belongs to the whole process, so it is put back after the run; a
    // failed change is only printed and the run goes on.
    if (chdir(dir.c_str()) != 0)
        std::perror(dir.c_str());
    kit::OffscreenBegin(o);
    run.exitCode = ShowMain();
    kit::OffscreenEnd();
    if (haveCwd && chdir(cwd) != 0)
        std::perror(cwd);
    return run;
}

std::vector<kit::TraceEntry> CallsNamed(const std::vector<kit::TraceEntry>& calls, const std::string& name)
{
    std::vector<kit::TraceEntry> out;
    for (const auto& c : calls)
        if (c.call == name)
            out.push_back(c);
    return out;
}

long long Arg(const kit::TraceEntry& call, size_t index)
{
    // An index past the end gives -999999 instead of reading out of range.
    return index < call.args.size() ? call.args[index].number : -999999;
}

bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height)
{
    return kit::WritePng565(path, pixels, width, height);
}

bool WritePngRgb(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height)
{
    return kit::WritePngRgb(path, rgb.data(), width, height);
}
