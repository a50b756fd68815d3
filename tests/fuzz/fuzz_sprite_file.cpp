// fuzz_sprite_file.cpp -- a picture read from a file by name, as the pattern build
// reads its pictures: the load either fills the slot with a sane picture or leaves
// it empty.
#include "fuzz_kit.h"
#include "kit/kit.h"
#include "kit/internal/groups.h"

#define SLOT 1000

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzKitStart();
    std::string path = FuzzWriteScratch("picture.png", data, size);
    int ok = SpriteLoadFile(SLOT, path.c_str(), SPRITE_MODE_PLAIN);
    int w = SpriteWidthOf(SLOT), h = SpriteHeightOf(SLOT);
    if (!ok) {
        FuzzCheck(w == 0 && h == 0, "a failed load leaves the slot empty");
        FuzzCheck(CanvasOfSprite(SLOT) == 0, "no canvas on an empty slot");
        return 0;
    }
    FuzzCheck(w >= 1 && h >= 1 && w <= IMAGE_MAX_SIDE && h <= IMAGE_MAX_SIDE, "a loaded picture has a sane size");
    // The same bytes from memory give the same picture.
    FuzzCheck(SpriteLoadMemory(SLOT + 1, data, size, SPRITE_MODE_PLAIN) == 1, "the same bytes load from memory");
    FuzzCheck(SpriteWidthOf(SLOT + 1) == w && SpriteHeightOf(SLOT + 1) == h, "the same size from memory");
    const kit::Sprite* a = kit::SpriteSlot(SLOT);
    const kit::Sprite* b = kit::SpriteSlot(SLOT + 1);
    FuzzCheck(a && b && a->pixels == b->pixels, "the same pixels from memory");
    SpriteDraw(SLOT, 400 - w / 2, 300 - h / 2);
    SpriteLoadFile(SLOT + 1, "", SPRITE_MODE_PLAIN); // frees the copy
    return 0;
}
