// audio_sdl.cpp -- the desktop's audio device: SDL pulls the mix from MixRender on its own
// thread, through the master volume (M mutes, + and - step it). Without a device the
// show goes on silently: each present pulls the mix as far as a device would have by then.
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
#include <string>

namespace kit {

#define AUDIO_BUFFER_FRAMES 1024          // about 23 ms at 44,100 Hz
#define AUDIO_CHANNELS 2
#define VOLUME_STEPS 10                   // + and - move a tenth of the way; the top is full volume
#define SILENT_MAX_FRAMES (MIX_RATE / 4)  // at most this much mixed in one go after a stall

static SDL_AudioDeviceID device = 0;
static std::string deviceProblem;         // why the last open failed
static std::atomic<int> volumeStep{VOLUME_STEPS};
static std::atomic<bool> muted{false};
static bool silentChosen = false;         // SoundChooseSilent: never open a device
static bool silentRunning = false;        // playing without a device
static Uint64 silentStart = 0;            // performance counter when it began
static uint64_t silentFrames = 0;         // mixed and dropped since

static void SDLCALL FillDeviceBuffer(void*, Uint8* stream, int bytes)
{
    int16_t* samples = reinterpret_cast<int16_t*>(stream);
    int frames = bytes / (int)(AUDIO_CHANNELS * sizeof(int16_t));
    MixRender(samples, frames);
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

bool AudioDeviceOpen()
{
    if (device)
        return true;
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        deviceProblem = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = FillDeviceBuffer;
    // No changes allowed: SDL converts to whatever the hardware wants.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device) {
        deviceProblem = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    AddEventHandler(OnVolumeKey);
    SDL_PauseAudioDevice(device, 0);      // silence until something plays
    return true;
}

void AudioDeviceClose()
{
    silentRunning = false;
    if (!device)
        return;
    SDL_CloseAudioDevice(device);         // waits for a running callback to finish
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    silentRunning = true;
    silentStart = SDL_GetPerformanceCounter();
    silentFrames = 0;
    return true;
}

void SilentAudioAdvance()
{
    if (!silentRunning)
        return;
    Uint64 ticks = SDL_GetPerformanceCounter() - silentStart;
    uint64_t due = (uint64_t)((double)ticks * MIX_RATE / (double)SDL_GetPerformanceFrequency());
    if (due <= silentFrames)
        return;
    uint64_t frames = std::min<uint64_t>(due - silentFrames, SILENT_MAX_FRAMES);
    silentFrames = due;                   // a long stall is skipped, as a device's underrun would
    static int16_t scratch[AUDIO_CHANNELS * AUDIO_BUFFER_FRAMES];
    while (frames > 0) {
        int n = (int)std::min<uint64_t>(frames, AUDIO_BUFFER_FRAMES);
        MixRender(scratch, n);
        frames -= (uint64_t)n;
    }
}

uint32_t AudioDeviceLock()
{
    if (device)
        SDL_LockAudioDevice(device);
    return device;                        // the device held, so a close in between unlocks the right one
}

void AudioDeviceUnlock(uint32_t held)
{
    if (held)
        SDL_UnlockAudioDevice(held);
}

} // namespace kit

void SoundChooseSilent(int silent) { kit::silentChosen = silent != 0; }
void SoundSetMuted(int mute) { kit::muted = mute != 0; }
