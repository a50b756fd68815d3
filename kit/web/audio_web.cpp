// audio_web.cpp -- the mix through Web Audio. The page's AudioContext starts in the click
// or tap on START (browsers start sound only there) and plays a queue of mixed frames;
// each present tops the queue up, so the sound follows the audio clock and the music
// stays in step however the passes fall. Before the context runs, or without one, the
// mix still advances at the real rate, as a desktop without a sound device does.
#include "kit/web/web.h"
#include "kit/sound.h"
#include <algorithm>
#include <emscripten.h>

namespace kit {

#define AUDIO_CHANNELS 2
#define VOLUME_STEPS 10
#define CHUNK_FRAMES 1024
#define SILENT_MAX_FRAMES (MIX_RATE / 4)

EM_JS(int, web_audio_room, (), { return Module.niva.audioRoom(); });   // -1: no running context
EM_JS(void, web_audio_push, (const int16_t* stereo, int frames), {
    Module.niva.audioPush(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2), frames);
});

static bool open = false;
static bool silentChosen = false;
static bool muted = false;
static int volumeStep = VOLUME_STEPS;
static double silentFrom = 0;             // when the mix without a context was last advanced
static int16_t chunk[CHUNK_FRAMES * AUDIO_CHANNELS];

static void Mix(int frames, bool push)
{
    while (frames > 0) {
        int n = std::min(frames, CHUNK_FRAMES);
        MixRender(chunk, n);
        int step = muted ? 0 : volumeStep;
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
    if (!open)
        return;
    double now = emscripten_get_now();
    int room = silentChosen ? -1 : web_audio_room();
    if (room >= 0) {
        Mix(room, true);
        silentFrom = now;
        return;
    }
    if (silentFrom == 0)
        silentFrom = now;
    int due = (int)std::min((now - silentFrom) * MIX_RATE / 1000.0, (double)SILENT_MAX_FRAMES);
    if (due > 0) {
        Mix(due, false);
        silentFrom += due * 1000.0 / MIX_RATE;
        if (now - silentFrom > 1000.0 * SILENT_MAX_FRAMES / MIX_RATE)
            silentFrom = now;             // a long stall is skipped, as an underrun would be
    }
}

void WebVolumeKey(int scanCode)
{
    switch (scanCode) {
    case 50: muted = !muted; break;                                     // M
    case 13: case 78: volumeStep = std::min(VOLUME_STEPS, volumeStep + 1); muted = false; break; // + (= unshifted), keypad +
    case 12: case 74: volumeStep = std::max(0, volumeStep - 1); break;  // -, keypad -
    default: break;
    }
}

bool WebAudioOpen()
{
    open = true;
    silentFrom = 0;
    return true;
}

void WebAudioClose() { open = false; }
uint32_t WebAudioLock() { return 0; }
void WebAudioUnlock(uint32_t) {}

} // namespace kit

void SoundChooseSilent(int silent) { kit::silentChosen = silent != 0; }
void SoundSetMuted(int mute) { kit::muted = mute != 0; }
