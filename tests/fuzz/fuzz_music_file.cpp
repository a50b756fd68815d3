// fuzz_music_file.cpp -- a tracker module loaded into the music slot as start-up
// loads the soundtrack, then started and rendered for a few frames.
#include "fuzz_kit.h"
#include "kit/kit.h"

#define SLOT 1

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzKitStart();
    std::string path = FuzzWriteScratch("music.xm", data, size);
    if (MusicLoadFile(SLOT, path.c_str())) {
        MusicPlay(SLOT);
        FuzzMix(4);
    } else {
        MusicPlay(SLOT);        // an empty slot plays nothing
        FuzzMix(1);
    }
    MusicLoadFile(SLOT, "");    // frees the module
    return 0;
}
