// mixer.h -- what the sound, music and device files share: the voice store, the device lock and the music's render hook.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// Holds the back end's audio lock while it lives, so the mixing thread never sees a
// half-made change. Without an open device (offscreen mode, no device) nothing is held.
class AudioLock {
public:
    AudioLock();
    ~AudioLock();
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
private:
    uint32_t held;
};

// ---- Voices (mixer.cpp): one per sound slot, slot numbers >= 0 ----
#define SOUND_RATE_MIN 100                // Hz, lowest playback rate taken
#define SOUND_RATE_MAX 100000             // Hz, highest playback rate taken
#define SOUND_PAN_LIMIT 100               // pans are clamped to -100..100

// Fills slot n with PCM (interleaved when channels is 2) recorded at `rate` Hz: stopped,
// centred, playing at its own rate. False (and nothing changed) for a bad slot or format.
bool SoundSetPcm(int n, std::vector<int16_t> pcm, int channels, int rate);
void SoundClearSlot(int n);               // slot n empty again (a failed load)
bool SoundSlotFilled(int n);
bool SoundSlotPcm(int n, std::vector<int16_t>* pcm, int* channels, int* rate); // a copy of slot n's samples; false when empty
void VoicePlay(int n);                    // from the first sample
bool VoicePlaying(int n);                 // started and not yet ended or stopped
void VoiceStop(int n);
void VoiceSetRate(int n, int hz);         // SOUND_RATE_MIN..SOUND_RATE_MAX, else ignored
void VoiceSetPan(int n, int pan);         // clamped to -100..100
void VoicesClear();                       // every slot empty
double PanFarGain(int pan);               // linear gain of the far side for a pan (1 at 0, 0 at +-100)

// ---- Music (music.cpp) ----
// Writes `frames` interleaved stereo frames of the playing module; false (buffer untouched)
// when no module plays. Called by MixRender with the lock held.
bool MusicRender(int16_t* stereo, int frames);

} // namespace kit
