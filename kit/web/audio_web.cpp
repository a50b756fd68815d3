// audio_web.cpp -- the mix through Web Audio. The page's AudioContext starts in the click
// or tap on START (browsers start sound only there) and plays a queue of mixed frames;
// each present tops the queue up, so the sound follows the audio clock and the music
// stays in step however the passes fall. Before the context runs, or without one, the
// mix still advances at the real rate, as a desktop without a sound device does.
#include "kit/web/web.h"
#include "kit/web/web_state.h"
#include "kit/sound.h"
#include <algorithm>
#include <emscripten.h>

namespace kit {

#define AUDIO_CHANNELS 2
#define CHUNK_FRAMES 1024
#define SILENT_MAX_FRAMES (MIX_RATE / 4)

EM_JS(int, web_audio_room, (), { return Module.niva.audioRoom(); });   // -1: no running context
EM_JS(void, web_audio_push, (const int16_t* stereo, int frames), {
    Module.niva.audioPush(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2), frames);
});

static void Mix(int frames, bool push)
{
    WebState::Audio& audio = web.audio;
    int16_t chunk[CHUNK_FRAMES * AUDIO_CHANNELS];   // the page copies each push at once
    while (frames > 0) {
        int n = std::min(frames, CHUNK_FRAMES);
        MixRender(chunk, n);
        int step = audio.muted ? 0 : audio.volumeStep;
        if (step != VOLUME_STEPS) {
            int gain = step * step * 32768 / (VOLUME_STEPS * VOLUME_STEPS);
            for (int i = 0; i < n * AUDIO_CHANNELS; i++)
                chunk[i] = (int16_t)((chunk[i] * gain) >> 15);
        }
        if (push)
            web_audio_push(chunk, n);
        frames -= n;
    }
}

void WebAudioFeed()
{
    WebState::Audio& audio = web.audio;
    if (!audio.open)
        return;
    double now = emscripten_get_now();
    int room = audio.silentChosen ? -1 : web_audio_room();
    if (room >= 0) {
        Mix(room, true);
        audio.silentFrom = now;
        return;
    }
    if (audio.silentFrom == 0)
        audio.silentFrom = now;
    int due = (int)std::min((now - audio.silentFrom) * MIX_RATE / 1000.0, (double)SILENT_MAX_FRAMES);
    if (due > 0) {
        Mix(due, false);
        audio.silentFrom += due * 1000.0 / MIX_RATE;
        if (now - audio.silentFrom > 1000.0 * SILENT_MAX_FRAMES / MIX_RATE)
            audio.silentFrom = now;     // a long stall is skipped, as an underrun would be
    }
}

void WebVolumeKey(int scanCode)
{
    WebState::Audio& audio = web.audio;
    switch (scanCode) {
    case 50: audio.muted = !audio.muted; break;                                       // M
    case 13: case 78: audio.volumeStep = std::min(VOLUME_STEPS, audio.volumeStep + 1); audio.muted = false; break; // + (= unshifted), keypad +
    case 12: case 74: audio.volumeStep = std::max(0, audio.volumeStep - 1); break;    // -, keypad -
    default: break;
    }
}

bool WebAudioOpen()
{
    web.audio.open = true;
    web.audio.silentFrom = 0;
    return true;
}

void WebAudioClose() { web.audio.open = false; }
uint32_t WebAudioLock() { return 0; }
void WebAudioUnlock(uint32_t) {}

} // namespace kit

void SoundChooseSilent(int silent) { kit::web.audio.silentChosen = silent != 0; }
void SoundSetMuted(int mute) { kit::web.audio.muted = mute != 0; }
