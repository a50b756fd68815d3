// fuzz_sound_file.cpp -- a sound file loaded into a slot as start-up loads the
// bangs and whistles, then played at odd rates and pans through the mixer.
#include "fuzz_kit.h"
#include "kit/kit.h"
#include "kit/internal/mixer.h"

#define SLOT 3

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzKitStart();
    std::string path = FuzzWriteScratch("sound.ogg", data, size);
    int ok = SoundLoadFile(SLOT, path.c_str());
    FuzzCheck((ok != 0) == kit::SoundSlotFilled(SLOT), "the slot is filled exactly when the load succeeds");
    // Every call works on a filled slot and does nothing on an empty one.
    int rate = size > 0 ? 100 + data[0] * 390 : 44100;   // 100 .. 99,550 Hz
    SoundSetFrequency(SLOT, rate);
    SoundSetPan(SLOT, size > 1 ? (int)data[1] - 128 : 0);
    SoundPlay(SLOT);
    FuzzMix(3);
    SoundSetFrequency(SLOT, 100000);
    FuzzMix(2);
    SoundStop(SLOT);
    FuzzCheck(!kit::VoicePlaying(SLOT), "a stopped voice is silent");
    SoundLoadFile(SLOT, "");                             // frees the samples
    FuzzCheck(!kit::SoundSlotFilled(SLOT), "a failed load empties the slot");
    return 0;
}
