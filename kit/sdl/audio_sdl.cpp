// audio_sdl.cpp -- the desktop's audio device: SDL pulls the mix from MixRender on its own
// thread, through the master volume (M mutes, + and - step it). Without a device the
// show goes on silently: each present pulls the mix as far as a device would have by then.
#include "kit/sdl/backend_sdl.h"
#include "kit/sdl/desktop_state.h"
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
#define SILENT_MAX_FRAMES (MIX_RATE / 4)  // at most this much mixed in one go after a stall

static void SDLCALL FillDeviceBuffer(void*, Uint8* stream, int bytes)
{
    int16_t* samples = reinterpret_cast<int16_t*>(stream);
    int frames = bytes / (int)(AUDIO_CHANNELS * sizeof(int16_t));
    MixRender(samples, frames);
    int step = desktop.audio.muted ? 0 : desktop.audio.volumeStep.load();
    if (step == VOLUME_STEPS)
        return;
    // Quadratic steps sound even to the ear; the product never exceeds the sample.
    int gain = step * step * 32768 / (VOLUME_STEPS * VOLUME_STEPS);
    for (int i = 0; i < frames * AUDIO_CHANNELS; i++)
        samples[i] = (int16_t)((samples[i] * gain) >> 15);
}

static void OnVolumeKey(const SDL_Event& e)
{
    DesktopState::Audio& audio = desktop.audio;
    switch (DesktopKeyOf(e)) {
    case DESKTOP_KEY_MUTE: audio.muted = !audio.muted; break;
    case DESKTOP_KEY_LOUDER:
        audio.volumeStep = std::min(VOLUME_STEPS, audio.volumeStep + 1);
        audio.muted = false;
        break;
    case DESKTOP_KEY_SOFTER: audio.volumeStep = std::max(0, audio.volumeStep - 1); break;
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
    if (desktop.audio.alsaQuieted)
        return;
    desktop.audio.alsaQuieted = true;
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL))
        if (auto set = (int (*)(Handler))dlsym(alsa, "snd_lib_error_set_handler"))
            set(IgnoreAlsaMessage);
}

bool AudioDeviceOpen()
{
    DesktopState::Audio& audio = desktop.audio;
    if (audio.device)
        return true;
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio.deviceProblem = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = FillDeviceBuffer;
    // No changes allowed: SDL converts to whatever the hardware wants.
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!audio.device) {
        audio.deviceProblem = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    AddEventHandler(OnVolumeKey);
    SDL_PauseAudioDevice(audio.device, 0); // silence until something plays
    return true;
}

void AudioDeviceClose()
{
    DesktopState::Audio& audio = desktop.audio;
    audio.silentRunning = false;
    if (!audio.device)
        return;
    SDL_CloseAudioDevice(audio.device); // waits for a running callback to finish
    audio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDeviceIsOpen() { return desktop.audio.device != 0; }

// SoundInit on the desktop: a device, or else silence with the mix still advancing.
bool AudioDeviceOrSilence()
{
    DesktopState::Audio& audio = desktop.audio;
    if (!audio.silentChosen && AudioDeviceOpen())
        return true;
    if (!audio.silentChosen) {
        std::string why = audio.deviceProblem.empty() ? "none found" : audio.deviceProblem;
        std::fprintf(stderr, "nivaflare: no sound device (%s); the show plays silently\n", why.c_str());
    }
    audio.silentRunning = true;
    audio.silentStart = SDL_GetPerformanceCounter();
    audio.silentFrames = 0;
    return true;
}

void SilentAudioAdvance()
{
    DesktopState::Audio& audio = desktop.audio;
    if (!audio.silentRunning)
        return;
    Uint64 ticks = SDL_GetPerformanceCounter() - audio.silentStart;
    uint64_t due = (uint64_t)((double)ticks * MIX_RATE / (double)SDL_GetPerformanceFrequency());
    if (due <= audio.silentFrames)
        return;
    uint64_t frames = std::min<uint64_t>(due - audio.silentFrames, SILENT_MAX_FRAMES);
    audio.silentFrames = due; // a long stall is skipped, as a device's underrun would
    int16_t scratch[AUDIO_CHANNELS * AUDIO_BUFFER_FRAMES];
    while (frames > 0) {
        int n = (int)std::min<uint64_t>(frames, AUDIO_BUFFER_FRAMES);
        MixRender(scratch, n);
        frames -= (uint64_t)n;
    }
}

uint32_t AudioDeviceLock()
{
    DesktopState::Audio& audio = desktop.audio;
    if (audio.device)
        SDL_LockAudioDevice(audio.device);
    return audio.device; // the device held, so a close in between unlocks the right one
}

void AudioDeviceUnlock(uint32_t held)
{
    if (held)
        SDL_UnlockAudioDevice(held);
}

} // namespace kit

void SoundChooseSilent(int silent) { kit::desktop.audio.silentChosen = silent != 0; }
void SoundSetMuted(int mute) { kit::desktop.audio.muted = mute != 0; }
