// audio_sdl.cpp -- the desktop's audio device: SDL pulls the mix from MixRender on its own thread.
#include "kit/internal.h"
#include "kit/mixer.h"
#include <SDL.h>

namespace kit {

#define AUDIO_BUFFER_FRAMES 1024          // about 23 ms at 44,100 Hz
#define AUDIO_CHANNELS 2

static SDL_AudioDeviceID device = 0;

static void SDLCALL FillDeviceBuffer(void*, Uint8* stream, int bytes)
{
    MixRender(reinterpret_cast<int16_t*>(stream), bytes / (int)(AUDIO_CHANNELS * sizeof(int16_t)));
}

bool AudioDeviceOpen()
{
    if (device)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec want{};
    want.freq = MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = AUDIO_BUFFER_FRAMES;
    want.callback = FillDeviceBuffer;
    // No changes allowed: SDL converts to whatever the hardware wants.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device, 0);      // silence until something plays
    return true;
}

void AudioDeviceClose()
{
    if (!device)
        return;
    SDL_CloseAudioDevice(device);         // waits for a running callback to finish
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDeviceIsOpen() { return device != 0; }

AudioLock::AudioLock() : device(kit::device)
{
    if (device)
        SDL_LockAudioDevice(device);
}

AudioLock::~AudioLock()
{
    if (device)
        SDL_UnlockAudioDevice(device);
}

} // namespace kit
