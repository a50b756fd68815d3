// render_main.cpp -- nivaflare-render: the show run offscreen, written out as PNG
// frames, a WAV file, a call trace or a video. The same show code as the program,
// so every frame written is the frame the show presents.
#include "kit/input.h"
#include "kit/offscreen.h"
#include "render_options.h"
#include "render_outputs.h"
#include "render_patterns.h"
#include "kit/date.h"
#include "show/show.h"
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

static bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Installed, the data sit in ../share/nivaflare/data beside the bin folder; in the
// build tree, the source data/ serves.
static std::string DefaultDataDir()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string dir(self);
        dir = dir.substr(0, dir.find_last_of('/'));
        std::string installed = dir + "/../share/nivaflare/data";
        if (IsDirectory(installed))
            return installed;
    }
    return NIVA_SOURCE_DATA;
}

struct RenderRun {
    RenderOptions options;
    bool failed = false;
    std::string failure;
    FILE* trace = nullptr;
    WavWriter wav;
    VideoPipe video;
    bool writeWav = false, writeVideo = false, writePng = false;

    explicit RenderRun(const RenderOptions& o) : options(o) {}

    void Fail(const std::string& why)
    {
        if (!failed) {
            failed = true;
            failure = why;
        }
    }

    bool KeepCall(const std::string& call) const
    {
        if (options.traceOnly.empty())
            return true;
        for (const std::string& prefix : options.traceOnly)
            if (call.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }

    bool KeyHeld(int pass, int key) const
    {
        // Escape in the pass after the last one asked for, so the last frame is presented.
        if (key == KEY_ESCAPE && pass > options.frames)
            return true;
        for (const KeyHold& hold : options.keys)
            if (hold.scanCode == key && pass >= hold.first && pass <= hold.last)
                return true;
        return false;
    }

    void Run(bool frames, bool sound)
    {
        kit::OffscreenOptions o;
        o.launcher = kit::LAUNCHER_START;
        o.year = options.year;
        o.clock = options.clock;
        o.keyHeld = [this](int pass, int key) { return KeyHeld(pass, key); };
        if (frames)
            o.onPresent = [this](int pass, const uint16_t* pixels) { Frame(pass, pixels); };
        if (sound)
            o.onAudio = [this](int, const int16_t* stereo, int count) { wav.Write(stereo, count); };
        if (trace && frames)
            o.onTrace = [this](const kit::TraceEntry& e) {
                if (KeepCall(e.call))
                    std::fprintf(trace, "%s\n", e.Json().c_str());
            };
        o.onMessage = [this](const char* caption, const char* text) {
            Fail(std::string("the show stopped with a message: ") + caption + ": " + text);
        };
        kit::OffscreenBegin(o);
        ShowMain();
        kit::OffscreenEnd();
    }

    void Frame(int pass, const uint16_t* pixels)
    {
        if (!pixels)
            return;
        if (writeVideo && !video.Write(pixels, 800, 600))
            Fail("ffmpeg stopped taking frames");
        if (writePng && options.pngFrames.count(pass)) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05d.png", pass);
            if (!WriteFramePng(options.pngDir + name, pixels, 800, 600))
                Fail("cannot write " + options.pngDir + name);
        }
    }
};

int main(int argc, char** argv)
{
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "nivaflare-render: %s\n%s", error.c_str(), renderUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(renderUsage, stdout);
        return 0;
    }
    // The greeting before anything is written: {year} counts from the date the show will see.
    int64_t date = options.clock;
    if (!date && options.year) {
        kit::OffscreenOptions fixed;
        fixed.year = options.year;
        kit::OffscreenBegin(fixed);
        date = DateNow();
        kit::OffscreenEnd();
    }
    if (!date)
        date = DateNow();
    if (!PrepareGreeting(options.greeting, false, date, &error)) {
        std::fprintf(stderr, "nivaflare-render: %s\n", error.c_str());
        return 2;
    }
    if (!options.patternsDir.empty() && !IsDirectory(options.patternsDir) &&
        mkdir(options.patternsDir.c_str(), 0755) != 0) {
        std::fprintf(stderr, "nivaflare-render: cannot create %s\n", options.patternsDir.c_str());
        return 1;
    }
    if (!options.videoFile.empty() && !FfmpegAvailable()) {
        std::fprintf(stderr, "nivaflare-render: --video needs ffmpeg, which is not installed (apt-get install ffmpeg)\n");
        return 1;
    }
    if (!options.pngDir.empty() && !IsDirectory(options.pngDir) && mkdir(options.pngDir.c_str(), 0755) != 0) {
        std::fprintf(stderr, "nivaflare-render: cannot create %s\n", options.pngDir.c_str());
        return 1;
    }

    // Open every output before changing directory, so relative paths mean what the user typed.
    RenderRun run(options);
    if (!options.traceFile.empty() && !(run.trace = std::fopen(options.traceFile.c_str(), "w"))) {
        std::fprintf(stderr, "nivaflare-render: cannot write %s\n", options.traceFile.c_str());
        return 1;
    }
    std::string wavPath = options.wavFile;
    char tempWav[] = "/tmp/nivaflare-render-XXXXXX";
    if (wavPath.empty() && !options.videoFile.empty()) {
        int fd = mkstemp(tempWav);
        if (fd < 0) {
            std::fprintf(stderr, "nivaflare-render: cannot make a temporary file\n");
            return 1;
        }
        close(fd);
        wavPath = tempWav;
    }
    if (!wavPath.empty() && !run.wav.Open(wavPath)) {
        std::fprintf(stderr, "nivaflare-render: cannot write %s\n", wavPath.c_str());
        return 1;
    }
    char cwd[4096];
    std::string here = getcwd(cwd, sizeof cwd) ? cwd : ".";
    auto absolute = [&](const std::string& p) { return p.empty() || p[0] == '/' ? p : here + "/" + p; };
    std::string videoPath = absolute(options.videoFile);
    std::string pngDir = absolute(options.pngDir);
    std::string patternsDir = absolute(options.patternsDir);
    run.options.pngDir = pngDir;

    std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    if (chdir(dataDir.c_str()) != 0) {
        std::fprintf(stderr, "nivaflare-render: cannot enter the data directory %s\n", dataDir.c_str());
        return 1;
    }

    run.writePng = !options.pngDir.empty();
    if (options.videoFile.empty()) {
        run.writeWav = !wavPath.empty();
        run.Run(true, run.writeWav);
        if (run.writeWav && !run.wav.Close())
            run.Fail("cannot finish " + wavPath);
    } else {
        // The sound first, then the frames with it: the show runs the same way twice.
        run.Run(false, true);
        if (!run.wav.Close())
            run.Fail("cannot finish " + wavPath);
        run.writeVideo = true;
        if (!run.video.Open(videoPath, absolute(wavPath)))
            run.Fail("cannot start ffmpeg");
        else {
            run.Run(true, false);
            if (!run.video.Close())
                run.Fail("ffmpeg could not write " + videoPath);
        }
        if (options.wavFile.empty())
            unlink(tempWav);
    }
    if (run.trace)
        std::fclose(run.trace);
    // The table stays filled after the show ends, so the patterns written are those it used.
    if (!patternsDir.empty() && !run.failed && !WritePatternFiles(patternsDir, &error))
        run.Fail(error);
    if (run.failed) {
        std::fprintf(stderr, "nivaflare-render: %s\n", run.failure.c_str());
        return 1;
    }
    return 0;
}
