// audio_sdl.cpp -- the desktop's audio device: SDL pulls the mix from MixRender on its own
// thread, through the master volume (M mutes, + and - step it). Without a device the
// show goes on silently: each present pulls the mix as far as a device would have by then.
// A device that goes away (the sound server stopped or restarted, headphones pulled) or
// stops pulling is let go, and every few seconds a small thread opens the default device
// again: opening one can block for good on a server that hangs, and the picture must not
// wait for it. A device found takes the mix over where the show is.
#include "kit/sdl/backend_sdl.h"
#include "kit/sdl/events_sdl.h"
#include "kit/sdl/keys_sdl.h"
#include "kit/internal/mixer.h"
#include "kit/sound.h"
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <thread>

namespace kit {

#define AUDIO_BUFFER_FRAMES 1024          // about 23 ms at 44,100 Hz
#define AUDIO_CHANNELS 2
#define VOLUME_STEPS 10                   // + and - move a tenth of the way; the top is full volume
// At most this much mixed in one go after a stall: a device's own thread pulls on while the
// show's thread is held up by a busy machine, so silent play makes up as much.
#define SILENT_MAX_FRAMES MIX_RATE
#define REOPEN_EVERY_MS 2000              // a lost device is looked for again this often
#define REOPEN_WAIT_AT_END_MS 500         // how long the end waits for an open in flight
#define STALL_MS 4000                     // a device that pulls nothing this long is lost too
#define LONG_HOLD_MS 100                  // a lock held longer (a load) restarts that wait
#define LONG_GAP_MS 1000                  // presents further apart (the process stopped) restart it too
#define OWED_MAX_S 60.0                   // a stall made up when the sound is back, at most this long

static SDL_AudioDeviceID device = 0;
static std::string deviceProblem;         // why the last open failed
static std::atomic<int> volumeStep{VOLUME_STEPS};
static std::atomic<bool> muted{false};
static bool silentChosen = false;         // SoundChooseSilent: never open a device
static bool silentRunning = false;        // playing without a device
static Uint64 silentStart = 0;            // performance counter when it began
static uint64_t silentFrames = 0;         // mixed and dropped since

// One open of the default device on a thread of its own. `state` says who owns the
// result: the thread sets DONE when it has one, the show sets LEFT when it stops waiting.
struct ReopenTry {
    enum { RUNNING, DONE, LEFT };
    SDL_AudioDeviceID retire = 0;         // the lost device, closed first (its close joins SDL's thread)
    uintptr_t generation = 0;             // what the new device's callback carries
    SDL_AudioDeviceID opened = 0;         // paused until the show takes it
    std::string problem;
    std::atomic<int> state{RUNNING};
};

// Watching the device and looking for one again; the callback of a device let go mixes
// nothing more.
static struct {
    std::shared_ptr<ReopenTry> pending;   // the open in flight, or its result not yet taken
    std::thread thread;
    SDL_AudioDeviceID lost = 0;           // let go, still to be closed by the next try
    Uint64 nextTryMs = 0;
    uintptr_t generations = 1;            // the first device is generation 1
    bool abandoned = false;               // a try left stuck at the end: SDL's audio is its own
    // A server that hangs, or a driver that never says its device went, just stops pulling.
    std::atomic<Uint64> lastPull{0};      // performance counter of the feeding callback's last mix, 0: none yet
    Uint64 quietFrom = 0;                 // since when no pull means a stall: taken, or a long hold ended
    Uint64 lockedAt = 0;
    Uint64 lastWatch = 0;                 // the last present's check
    uint64_t owed = 0;                    // frames silent play makes up for a stalled device's last pulls
    std::atomic<uintptr_t> feeding{0};    // the generation whose callback mixes
} reopen;

static void SDLCALL FillDeviceBuffer(void* generation, Uint8* stream, int bytes)
{
    if ((uintptr_t)generation != reopen.feeding.load()) {
        std::fill(stream, stream + bytes, 0);   // a device let go: the show mixes on its own now
        return;
    }
    int16_t* samples = reinterpret_cast<int16_t*>(stream);
    int frames = bytes / (int)(AUDIO_CHANNELS * sizeof(int16_t));
    MixRender(samples, frames);
    reopen.lastPull = SDL_GetPerformanceCounter();
    int step = muted ? 0 : volumeStep.load();
    if (step == VOLUME_STEPS)
        return;
    // Quadratic steps sound even to the ear; the product never exceeds the sample.
    int gain = step * step * 32768 / (VOLUME_STEPS * VOLUME_STEPS);
    for (int i = 0; i < frames * AUDIO_CHANNELS; i++)
        samples[i] = (int16_t)((samples[i] * gain) >> 15);
}

static void OnVolumeKey(const SDL_Event& e)
{
    switch (DesktopKeyOf(e)) {
    case DESKTOP_KEY_MUTE: muted = !muted; break;
    case DESKTOP_KEY_LOUDER: volumeStep = std::min(VOLUME_STEPS, volumeStep + 1); muted = false; break;
    case DESKTOP_KEY_SOFTER: volumeStep = std::max(0, volumeStep - 1); break;
    default: break;
    }
}

static void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its own lines for every device it fails to open, before SDL says why it has
// none; the show's one line says it. The library stays loaded, so SDL's later load of it
// keeps the handler.
static void QuietAlsa()
{
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static bool done = false;
    if (done)
        return;
    done = true;
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL))
        if (auto set = (int (*)(Handler))dlsym(alsa, "snd_lib_error_set_handler"))
            set(IgnoreAlsaMessage);
}

static SDL_AudioDeviceID OpenDefaultDevice(uintptr_t generation, std::string* problem)
{
    // SDL_AudioInit rather than SDL_InitSubSystem: a try may run on its own thread, and a try
    // left hanging at the end must not be met again by SDL_Quit.
    if (SDL_AudioInit(nullptr) != 0) {
        *problem = SDL_GetError();
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = FillDeviceBuffer;
    want.userdata = (void*)generation;
    // No changes allowed: SDL converts to whatever the hardware wants. Opened paused.
    SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!opened) {
        *problem = SDL_GetError();
        SDL_AudioQuit();
    }
    return opened;
}

// The device pulls the mix from here on. Silent play, when it ran, goes on until the
// device's first pull (a new stream takes a while to ask), so no time is lost between.
static void TakeDevice(SDL_AudioDeviceID opened, uintptr_t generation)
{
    device = opened;
    reopen.feeding = generation;
    reopen.lastPull = 0;
    reopen.quietFrom = SDL_GetPerformanceCounter();
    AddEventHandler(OnVolumeKey);
    SDL_PauseAudioDevice(device, 0);      // silence until something plays
}

bool AudioDeviceOpen()
{
    if (device)
        return true;
    if (reopen.abandoned) {
        deviceProblem = "an earlier try still waits for its sound server";
        return false;
    }
    QuietAlsa();
    uintptr_t generation = reopen.generations++;
    SDL_AudioDeviceID opened = OpenDefaultDevice(generation, &deviceProblem);
    if (!opened)
        return false;
    silentRunning = false;
    TakeDevice(opened, generation);
    return true;
}

static void StartSilence(uint64_t owed = 0)
{
    silentRunning = true;
    silentStart = SDL_GetPerformanceCounter();
    silentFrames = 0;
    reopen.owed = owed;
}

static void RunReopenTry(std::shared_ptr<ReopenTry> t)
{
    if (t->retire) {
        SDL_CloseAudioDevice(t->retire);
        SDL_AudioQuit();                  // a server that went away leaves its driver dead
    }
    t->opened = OpenDefaultDevice(t->generation, &t->problem);
    int running = ReopenTry::RUNNING;
    if (!t->state.compare_exchange_strong(running, ReopenTry::DONE) && t->opened) {
        SDL_CloseAudioDevice(t->opened);  // the show ended without it
        SDL_AudioQuit();
    }
}

static void StartReopenTry()
{
    auto t = std::make_shared<ReopenTry>();
    t->retire = reopen.lost;
    t->generation = reopen.generations++;
    reopen.lost = 0;
    reopen.pending = t;
    reopen.thread = std::thread(RunReopenTry, t);
}

// The try's result, once it has one; false while it runs. Joining a finished thread is quick.
static bool ReopenTryOver()
{
    if (!reopen.pending || reopen.pending->state.load() != ReopenTry::DONE)
        return false;
    reopen.thread.join();
    return true;
}

// Each present: a device that stopped is let go, and the show plays on silently; while
// silent, a try every few seconds, and a device found takes over the mix where it is.
static void WatchDevice()
{
    if (device) {
        // A whole process stopped (SIGSTOP, a suspend) stalls no device: the wait starts again.
        Uint64 now = SDL_GetPerformanceCounter();
        if (now - reopen.lastWatch > SDL_GetPerformanceFrequency() * LONG_GAP_MS / 1000)
            reopen.quietFrom = now;
        reopen.lastWatch = now;
        Uint64 quiet = std::max(reopen.lastPull.load(), reopen.quietFrom);
        bool stalled = now - quiet > SDL_GetPerformanceFrequency() * STALL_MS / 1000;
        if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED && !stalled)
            return;
        SDL_LockAudioDevice(device);      // its callback is not mixing while the feed moves
        reopen.feeding = 0;
        SDL_UnlockAudioDevice(device);
        reopen.lost = device;
        device = 0;
        // SDL calls a lost device's callback on at its pace, so silent play takes over
        // from here; one that stalled first leaves its stall to be made up, so the music
        // is where the picture is when the sound comes back. While silent play still
        // bridges to a device's first pull, it goes on as it was.
        if (!silentRunning) {
            double stall = (double)(now - quiet) / (double)SDL_GetPerformanceFrequency();
            StartSilence(stall > 0.1 ? (uint64_t)(std::min(stall, OWED_MAX_S) * MIX_RATE) : 0);
        }
        reopen.nextTryMs = SDL_GetTicks64();  // closes the lost one at once, off this thread
        std::fprintf(stderr, "nivaflare: the sound device went away; the show plays on silently "
                             "and looks for one every %d s\n", REOPEN_EVERY_MS / 1000);
        return;
    }
    if (!silentRunning || silentChosen || reopen.abandoned)
        return;
    if (reopen.pending) {
        if (!ReopenTryOver())
            return;
        std::shared_ptr<ReopenTry> t = std::move(reopen.pending);
        if (t->opened) {
            TakeDevice(t->opened, t->generation);
            std::fprintf(stderr, "nivaflare: sound is back (%s)\n", SDL_GetCurrentAudioDriver());
            return;
        }
        reopen.nextTryMs = SDL_GetTicks64() + REOPEN_EVERY_MS;
        return;
    }
    if (SDL_GetTicks64() >= reopen.nextTryMs)
        StartReopenTry();
}

// A try in flight gets a moment to finish, and what it opened is closed. One stuck in a
// server that does not answer is left to itself: it closes what it opens should it ever
// return, and SDL's audio is its own from then on (the process is ending anyway).
static void EndReopenTry()
{
    if (!reopen.pending)
        return;
    for (int waited = 0; waited < REOPEN_WAIT_AT_END_MS && !ReopenTryOver(); waited += 10)
        SDL_Delay(10);
    std::shared_ptr<ReopenTry> t = std::move(reopen.pending);
    int running = ReopenTry::RUNNING;
    if (t->state.compare_exchange_strong(running, ReopenTry::LEFT)) {
        reopen.thread.detach();
        reopen.abandoned = true;
        return;
    }
    if (reopen.thread.joinable())
        reopen.thread.join();
    if (t->opened)
        SDL_CloseAudioDevice(t->opened);
}

void AudioDeviceClose()
{
    silentRunning = false;
    EndReopenTry();
    SDL_AudioDeviceID lost = reopen.lost, held = device;
    reopen.lost = 0;
    device = 0;
    reopen.feeding = 0;
    if (reopen.abandoned)
        return;
    if (lost)
        SDL_CloseAudioDevice(lost);
    if (held)
        SDL_CloseAudioDevice(held);       // waits for a running callback to finish
    SDL_AudioQuit();
}

bool AudioDeviceIsOpen() { return device != 0; }

// SoundInit on the desktop: a device, or else silence with the mix still advancing.
bool AudioDeviceOrSilence()
{
    if (!silentChosen && AudioDeviceOpen())
        return true;
    if (!silentChosen) {
        std::string why = deviceProblem.empty() ? "none found" : deviceProblem;
        std::fprintf(stderr, "nivaflare: no sound device (%s); the show plays silently\n", why.c_str());
    }
    StartSilence();
    reopen.nextTryMs = SDL_GetTicks64() + REOPEN_EVERY_MS;
    return true;
}

// The mix pulled on this thread as far as a device would have by now.
static void SilentMix()
{
    Uint64 ticks = SDL_GetPerformanceCounter() - silentStart;
    uint64_t due = (uint64_t)((double)ticks * MIX_RATE / (double)SDL_GetPerformanceFrequency());
    uint64_t frames = 0;
    if (due > silentFrames) {
        frames = std::min<uint64_t>(due - silentFrames, SILENT_MAX_FRAMES);
        silentFrames = due;               // a longer one (the process stopped) is skipped
    }
    uint64_t owed = std::min<uint64_t>(reopen.owed, SILENT_MAX_FRAMES);
    reopen.owed -= owed;                  // but not a lost device's, made up a little each present
    frames += owed;
    static int16_t scratch[AUDIO_CHANNELS * AUDIO_BUFFER_FRAMES];
    while (frames > 0) {
        int n = (int)std::min<uint64_t>(frames, AUDIO_BUFFER_FRAMES);
        MixRender(scratch, n);
        frames -= (uint64_t)n;
    }
}

void SilentAudioAdvance()
{
    WatchDevice();
    if (!silentRunning)
        return;
    uint32_t held = AudioDeviceLock();    // a device just taken: its first pull ends silent play
    if (held && reopen.lastPull)
        silentRunning = false;
    if (silentRunning)
        SilentMix();
    AudioDeviceUnlock(held);
}

uint32_t AudioDeviceLock()
{
    if (device) {
        SDL_LockAudioDevice(device);
        reopen.lockedAt = SDL_GetPerformanceCounter();
    }
    return device;                        // the device held, so a close in between unlocks the right one
}

void AudioDeviceUnlock(uint32_t held)
{
    if (!held)
        return;
    Uint64 now = SDL_GetPerformanceCounter();
    if (now - reopen.lockedAt > SDL_GetPerformanceFrequency() * LONG_HOLD_MS / 1000)
        reopen.quietFrom = now;           // the callback could not pull meanwhile
    SDL_UnlockAudioDevice(held);
}

} // namespace kit

void SoundChooseSilent(int silent) { kit::silentChosen = silent != 0; }
void SoundSetMuted(int mute) { kit::muted = mute != 0; }
