// render_main.cpp -- nivaflare-render: the show run offscreen, written out as PNG
// frames, a WAV file, a call trace or a video. The same show code as the program,
// so every frame written is the frame the show presents.
#include "common/screen.h"
#include "kit/input.h"
#include "kit/offscreen.h"
#include "render_atomic.h"
#include "show/greeting_card.h"
#include "render_options.h"
#include "render_outputs.h"
#include "render_patterns.h"
#include "kit/date.h"
#include "render_paths.h"
#include "render_signals.h"
#include "render_video.h"
#include "render_atomic.h"
#include "common/skipped_files.h"
#include "common/spawn.h"
#include "common/stale_temps.h"
#include "kit/kit.h"
#include "render_gif.h"
#include "render_progress.h"
#include "show/data_folder.h"
#include "show/midnight.h"
#include "show/show.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    std::string installed = InstalledDataFolder();
    return installed.empty() ? NIVA_SOURCE_DATA : installed;
}

static std::string Because(int error) { return error ? std::string(": ") + std::strerror(error) : std::string(); }

struct RenderRun {
    RenderOptions options;
    bool failed = false;
    std::string failure;
    FILE* trace = nullptr;
    OutputFile traceOut, wavOut;
    OutputFolder pngOut, patternsOut;
    WavWriter wav;
    std::string wavName;                 // for messages: the --wav file or "the temporary sound file"
    VideoEncoder video;
    GifEncoder gif;
    RenderProgress progress;
    bool writeVideo = false, writePng = false, writeGif = false;

    explicit RenderRun(const RenderOptions& o) : options(o) {}

    void Fail(const std::string& why)
    {
        if (!failed) {
            failed = true;
            failure = why;
        }
    }

    // A failure or a stop signal ends the show at the next pass, as Escape does.
    bool Stopping() const { return failed || StopSignal() != 0; }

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
        if (key == KEY_ESCAPE && (pass > options.frames || Stopping()))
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
            o.onAudio = [this](int, const int16_t* stereo, int count) {
                if (!Stopping() && !video.InPiece() && !wav.Write(stereo, count))
                    Fail("cannot write " + wavName + Because(wav.error));
            };
        if (trace && frames)
            o.onTrace = [this](const kit::TraceEntry& e) {
                if (!Stopping() && !video.InPiece() && KeepCall(e.call) &&
                    std::fprintf(trace, "%s\n", e.Json().c_str()) < 0)
                    Fail("cannot write " + options.traceFile + Because(errno));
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
        if (pixels && video.InPiece()) {
            video.Frame(pixels, SCREEN_WIDTH, SCREEN_HEIGHT);
            return;
        }
        if (!pixels || Stopping())
            return;
        if (writeVideo && !video.Frame(pixels, SCREEN_WIDTH, SCREEN_HEIGHT)) {
            Fail(video.failure);
            return;
        }
        if (video.InPiece())                 // the copy that has just begun a piece: the rest is the renderer's
            return;
        if (writeGif && !gif.Frame(pass, pixels, SCREEN_WIDTH, SCREEN_HEIGHT)) {
            Fail(gif.failure);
            return;
        }
        progress.Update(writeVideo ? video.FramesDone() : pass);
        if (writePng && options.pngFrames.count(pass)) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05d.png", pass);
            if (!WriteFramePng(pngOut.PathOf(name + 1), pixels, SCREEN_WIDTH, SCREEN_HEIGHT))
                Fail("cannot write " + options.pngDir + name + Because(errno));
        }
    }

    bool CloseTrace()
    {
        if (!trace)
            return true;
        bool ok = std::fflush(trace) == 0 && !std::ferror(trace);
        int error = errno;
        if (std::fclose(trace) != 0 && ok) {
            ok = false;
            error = errno;
        }
        trace = nullptr;
        if (!ok)
            Fail("cannot write " + options.traceFile + Because(error));
        return ok;
    }
};

static const char* SignalName(int signo)
{
    return signo == SIGINT ? "SIGINT" : signo == SIGTERM ? "SIGTERM" : signo == SIGHUP ? "SIGHUP" : "a signal";
}

static int Refuse(const std::string& why)
{
    std::fprintf(stderr, "nivaflare-render: %s (see nivaflare-render --help)\n", why.c_str());
    return 2;
}

static int Error(const std::string& why)
{
    std::fprintf(stderr, "nivaflare-render: %s\n", why.c_str());
    return 1;
}

// Every output renamed into place, or, after a failure or a stop, every one removed.
static void EndOutputs(RenderRun& run)
{
    std::string error;
    bool keep = !run.failed && !StopSignal();
    for (OutputFile* f : {&run.wavOut, &run.traceOut})
        if (keep && f->fd >= 0 && !f->Commit(&error)) {
            run.Fail(error);
            keep = false;
        }
    for (OutputFolder* f : {&run.pngOut, &run.patternsOut})
        if (keep && !f->target.empty() && !f->Commit(&error)) {
            run.Fail(error);
            keep = false;
        }
    run.wavOut.Discard();
    run.traceOut.Discard();
    run.pngOut.Discard();
    run.patternsOut.Discard();
}

int main(int argc, char** argv)
{
    KitSetSkippedFileReporter(ReportSkippedDataFile);   // a data file left out is said, once
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(argc, argv, &options, &error))
        return Refuse(error);
    if (options.help) {
        PrintRenderHelp(stdout);
        return 0;
    }
    if (options.version) {
        std::printf("nivaflare-render %s\n", NIVA_VERSION);
        return 0;
    }
    int forcedPieces = 0;
    if (!options.videoFile.empty() && !VideoPiecesForced(&forcedPieces, &error))
        return Refuse(error);
    // The greeting before anything is written: {year} counts from the date the show will see.
    int64_t date = options.clock;
    if (!date && options.year)
        date = kit::OffscreenYearDate(options.year);
    if (!date)
        date = DateNow();
    if (!PrepareGreeting(options.greeting, false, date, &error)) {
        std::fprintf(stderr, "nivaflare-render: %s\n", error.c_str());
        return 2;
    }
    midnightMode = options.greeting.midnight ? 1 : 0;
    if (!options.cardFile.empty()) {
        if (!WriteGreetingCard(options.cardFile, greetingPatterns, options.greeting.midnight, false, &error))
            return Error(error);
        return 0;
    }
    // Every output path is fixed against the folder the user is in, before the data folder
    // becomes the current one.
    if (!ResolveOutputPaths(&options, &error))
        return Refuse(error);
    // What killed runs left beside these outputs (their writers are gone) goes first.
    for (const std::string* target : {&options.videoFile, &options.wavFile, &options.traceFile, &options.pngDir,
                                      &options.patternsDir})
        if (!target->empty() && *target != "-" && !IsStreamTarget(*target))
            RemoveStaleTempsOf(*target);
    if (!options.videoFile.empty() && !VideoFormatOf(options.videoFile))
        return Refuse("--video makes " + VideoEndingsThatWork() + " files, not '" + options.videoFile + "'");
    const VideoFormat* format = options.videoFile.empty() ? nullptr : VideoFormatOf(options.videoFile);
    bool gifOnly = format && format->kind == VIDEO_GIF;   // a GIF is silent
    bool sound = !options.wavFile.empty() || (format && !gifOnly);
    if (sound && options.frames > WAV_MAX_FRAMES)
        return Refuse("a WAV file holds at most " + std::to_string(WAV_MAX_FRAMES) + " frames of sound (4 GiB), not " +
                      std::to_string(options.frames));
    // What the run reads and where its temporary files go, checked before anything is written.
    std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    if (!IsDirectory(dataDir) || access(dataDir.c_str(), X_OK) != 0)
        return Error("cannot enter the data directory " + dataDir +
                     Because(IsDirectory(dataDir) || errno != 0 ? errno : ENOTDIR));
    if (!options.videoFile.empty() && !ProgramsCanStart())
        return Refuse("--video needs ffmpeg, and this build (WebAssembly) cannot start programs; "
                      "the desktop nivaflare-render makes videos");
    if (!options.videoFile.empty() && !FindFfmpeg())
        return Error("--video needs ffmpeg, which is not installed (apt-get install ffmpeg)");
    if (!options.videoFile.empty() && !FixTemporaryFolder(&error))
        return Error(error);
    CatchStopSignals();

    RenderRun run(options);
    if (!options.patternsDir.empty() && !run.patternsOut.Open(options.patternsDir, &error))
        return Error(error);
    if (!options.pngDir.empty() && !run.pngOut.Open(options.pngDir, &error))
        return Error(error);
    if (!options.traceFile.empty()) {
        if (!run.traceOut.Open(options.traceFile, &error))
            return Error(error);
        int own = dup(run.traceOut.fd);
        if (own < 0 || !(run.trace = fdopen(own, "we"))) {
            if (own >= 0)
                close(own);
            return Error("cannot write " + options.traceFile + Because(errno));
        }
    }
    // With a video, its pieces are forked from the one run below; each ends inside it.
    run.writeVideo = format && !gifOnly;
    run.video.noReplace = run.gif.noReplace = options.noReplace;
    if (run.writeVideo && !run.video.Start(options.videoFile, options.frames + 1, format->kind, options.fps))
        return Error(run.video.failure);
    run.writeGif = gifOnly;
    if (run.writeGif && !run.gif.Start(options.videoFile, options.from, options.to, options.fps,
                                       (long long)options.gifLimitMb * 1000000))
        return Error(run.gif.failure);
    int tempWav = -1;
    if (!options.wavFile.empty()) {
        run.wavName = options.wavFile;
        if (!run.wavOut.Open(options.wavFile, &error))
            return Error(error);
        if (!run.wav.OpenFd(run.wavOut.fd))
            return Error("cannot write " + options.wavFile + Because(run.wav.error));
    } else if (run.writeVideo) {
        run.wavName = "the temporary sound file";
        if ((tempWav = OpenTemporaryFile(&error)) < 0)
            return Error(error);
        if (!run.wav.OpenFd(tempWav))
            return Error("cannot write " + run.wavName + Because(run.wav.error));
    }

    if (chdir(dataDir.c_str()) != 0)
        return Error("cannot enter the data directory " + dataDir + Because(errno));

    run.writePng = !options.pngDir.empty();
    // A video's frames are counted as its pieces take them, a GIF's and long PNG runs' as
    // the show presents them.
    const size_t LONG_PNG_RUN = 100;
    long long total = run.writeVideo ? options.frames + 1 : options.frames;
    if (format || (run.writePng && options.pngFrames.size() >= LONG_PNG_RUN) || options.progressLines)
        run.progress.Begin(total, !options.quiet, options.progressLines);
    run.video.whileWaiting = [&run]() { run.progress.Update(run.video.FramesDone()); };
    run.Run(true, sound);
    if (run.video.InPiece())
        run.video.EndPiece();
    if (sound && !run.wav.Close())
        run.Fail("cannot write " + run.wavName + Because(run.wav.error));
    if (run.writeVideo) {
        if (run.failed || StopSignal())
            run.video.Abandon();
        else if (!run.video.Finish(tempWav >= 0 ? tempWav : run.wavOut.fd, options.wavFile))
            run.Fail(run.video.failure);
    }
    if (run.writeGif) {
        if (run.failed || StopSignal())
            run.gif.Abandon();
        else if (!run.gif.Finish())
            run.Fail(run.gif.failure);
    }
    if (!run.failed && !StopSignal())
        run.progress.End(total);
    else
        run.progress.Stop();
    if (tempWav >= 0)
        close(tempWav);
    run.CloseTrace();
    // The table stays filled after the show ends, so the patterns written are those it used.
    if (!options.patternsDir.empty() && !run.failed && !StopSignal() &&
        !WritePatternFiles(options.patternsDir, [&run](const std::string& name) { return run.patternsOut.PathOf(name); },
                           &error))
        run.Fail(error);
    EndOutputs(run);
    if (int signo = StopSignal()) {
        std::fprintf(stderr, "nivaflare-render: stopped by %s%s\n", SignalName(signo),
                     options.videoFile.empty() ? "; nothing written" : "; no video written");
        return 128 + signo;
    }
    if (run.failed)
        return Error(run.failure);
    // The name the video really took, for a program that runs this one and for the user.
    const std::string& written = run.writeGif ? run.gif.WrittenPath() : run.video.WrittenPath();
    if ((run.writeVideo || run.writeGif) && options.noReplace && written != options.videoFile)
        std::fprintf(stderr, "nivaflare-render: %s was taken; the video is %s\n", options.videoFile.c_str(),
                     written.c_str());
    if ((run.writeVideo || run.writeGif) && options.progressLines) {
        std::printf("written %s\n", written.c_str());
        std::fflush(stdout);
    }
    return 0;
}
