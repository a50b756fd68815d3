// mixer.cpp -- the sound slots' voices and MixRender, which resamples every playing voice
// to 44,100 Hz, pans it, adds the music and limits the sum to 16 bits.
#include "kit/internal/backend.h"
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/limiter.h"
#include "kit/internal/mixer.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace kit {

AudioLock::AudioLock() : held(Backend().audioLock()) {}
AudioLock::~AudioLock() { Backend().audioUnlock(held); }

#define MIX_CHUNK 512                     // frames mixed per pass through the voices
#define POS_FRAC_BITS 32                  // voice positions are 32.32 fixed point, in source frames

using Voice = KitState::Mixer::Voice;

// ---- Internal functions ----

double PanFarGain(int pan)
{
    int p = std::abs(std::clamp(pan, -SOUND_PAN_LIMIT, SOUND_PAN_LIMIT));
    if (p == SOUND_PAN_LIMIT)
        return 0.0;                       // log10(0): the far side is silent
    // Attenuation in hundredths of a dB: 0 when centred, growing as the pan nears a side.
    int hundredthsDb = 10000 - (int)(2000.0 * std::log10(1000.0 * (SOUND_PAN_LIMIT - p)));
    return std::pow(10.0, -hundredthsDb / 2000.0);
}

static Voice* FindVoice(int n)
{
    auto it = groups.mixer.voices.find(n);
    return it == groups.mixer.voices.end() ? nullptr : &it->second;
}

static void UpdateGains(Voice& v)
{
    float far = (float)PanFarGain(v.pan);
    v.gainLeft = v.pan > 0 ? far : 1.0f;
    v.gainRight = v.pan < 0 ? far : 1.0f;
}

// Adds `frames` output frames of one voice into acc (interleaved L R); stops it after its last sample.
static void AddVoice(Voice& v, float* acc, int frames)
{
    const uint64_t step = ((uint64_t)v.rate << POS_FRAC_BITS) / MIX_RATE;
    const size_t length = v.Frames();
    const int16_t* s = v.pcm.data();
    const float fracScale = 1.0f / 4294967296.0f;
    for (int i = 0; i < frames; i++) {
        size_t index = (size_t)(v.position >> POS_FRAC_BITS);
        if (index >= length) {
            v.playing = false;
            return;
        }
        float frac = (float)(uint32_t)v.position * fracScale;
        size_t next = index + 1 < length ? index + 1 : index;   // the last sample holds
        float left, right;
        if (v.channels == 2) {
            float l0 = s[2 * index], l1 = s[2 * next], r0 = s[2 * index + 1], r1 = s[2 * next + 1];
            left = l0 + (l1 - l0) * frac;
            right = r0 + (r1 - r0) * frac;
        } else {
            float a = s[index], b = s[next];
            left = right = a + (b - a) * frac;
        }
        acc[2 * i] += left * v.gainLeft;
        acc[2 * i + 1] += right * v.gainRight;
        v.position += step;
    }
    if ((size_t)(v.position >> POS_FRAC_BITS) >= length)
        v.playing = false;
}

bool SoundSetPcm(int n, std::vector<int16_t> pcm, int channels, int rate)
{
    if (n < 0 || (channels != 1 && channels != 2) || rate <= 0 || pcm.size() % (size_t)channels)
        return false;
    Voice fresh;
    fresh.pcm = std::move(pcm);
    fresh.channels = channels;
    fresh.ownRate = fresh.rate = rate;
    Voice old;
    {
        AudioLock lock;
        Voice& slot = groups.mixer.voices[n];
        std::swap(old, slot);
        slot = std::move(fresh);
    }
    return true;                          // the old samples are freed here, outside the lock
}

void SoundClearSlot(int n)
{
    Voice old;
    {
        AudioLock lock;
        auto it = groups.mixer.voices.find(n);
        if (it == groups.mixer.voices.end())
            return;
        old = std::move(it->second);
        groups.mixer.voices.erase(it);
    }
}

bool SoundSlotFilled(int n)
{
    AudioLock lock;
    return FindVoice(n) != nullptr;
}

bool SoundSlotPcm(int n, std::vector<int16_t>* pcm, int* channels, int* rate)
{
    AudioLock lock;
    const Voice* v = FindVoice(n);
    if (!v)
        return false;
    *pcm = v->pcm;
    *channels = v->channels;
    *rate = v->ownRate;
    return true;
}

void VoicePlay(int n)
{
    AudioLock lock;
    if (Voice* v = FindVoice(n)) {
        v->position = 0;
        v->playing = v->Frames() > 0;
    }
}

bool VoicePlaying(int n)
{
    AudioLock lock;
    const Voice* v = FindVoice(n);
    return v && v->playing;
}

void VoiceStop(int n)
{
    AudioLock lock;
    if (Voice* v = FindVoice(n))
        v->playing = false;
}

void VoiceSetRate(int n, int hz)
{
    if (hz < SOUND_RATE_MIN || hz > SOUND_RATE_MAX)
        return;
    AudioLock lock;
    if (Voice* v = FindVoice(n))
        v->rate = hz;
}

void VoiceSetPan(int n, int pan)
{
    AudioLock lock;
    if (Voice* v = FindVoice(n)) {
        v->pan = std::clamp(pan, -SOUND_PAN_LIMIT, SOUND_PAN_LIMIT);
        UpdateGains(*v);
    }
}

void VoicesClear()
{
    std::map<int, Voice> old;
    {
        AudioLock lock;
        std::swap(old, groups.mixer.voices);
        groups.mixer.limiter = LimiterState{}; // the next show starts at full gain
    }
}

// ---- The mix: called by the device's callback (lock held by SDL) or, offscreen, by each present ----

void MixRender(int16_t* stereo, int frames)
{
    float acc[2 * MIX_CHUNK];
    int16_t music[2 * MIX_CHUNK];
    while (frames > 0) {
        int n = std::min(frames, MIX_CHUNK);
        std::fill(acc, acc + 2 * n, 0.0f);
        for (auto& entry : groups.mixer.voices)
            if (entry.second.playing)
                AddVoice(entry.second, acc, n);
        if (MusicRender(music, n))
            for (int i = 0; i < 2 * n; i++)
                acc[i] += music[i];
        LimitToPcm16(&groups.mixer.limiter, acc, stereo, n);
        stereo += 2 * n;
        frames -= n;
    }
}

} // namespace kit
