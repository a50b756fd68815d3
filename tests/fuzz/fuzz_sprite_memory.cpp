// fuzz_sprite_memory.cpp -- a picture handed over as bytes in memory, as the show
// hands its compiled-in pictures: decoded, made a quad, drawn and read back.
#include "fuzz_kit.h"
#include "kit/kit.h"
#include "kit/internal/groups.h"

#define SLOT 15

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzKitStart();
    int ok = SpriteLoadMemory(SLOT, data, size, SPRITE_MODE_QUAD);
    int w = SpriteWidthOf(SLOT), h = SpriteHeightOf(SLOT);
    if (!ok) {
        FuzzCheck(w == 0 && h == 0, "a failed load leaves the slot empty");
        FuzzCheck(QuadCreate(SLOT, SLOT) == 0, "no quad from an empty slot");
        SpriteDraw(SLOT, 0, 0);     // drawing an empty slot does nothing
        return 0;
    }
    FuzzCheck(w >= 1 && h >= 1 && w <= IMAGE_MAX_SIDE && h <= IMAGE_MAX_SIDE, "a loaded picture has a sane size");
    // Drawn at the corners, partly off the screen, stretched and shrunk.
    SpriteDraw(SLOT, -w / 2, -h / 2);
    SpriteDrawKeyed(SLOT, 800 - w / 2, 600 - h / 2);
    FuzzCheck(QuadCreate(SLOT, SLOT) != 0, "a quad from a mode-4 sprite");
    QuadSetFiltering(size & 1);
    QuadBegin();
    QuadSetBlend(BLEND_ONE, BLEND_ONE);
    QuadSetSize(SLOT, 37, 29);
    QuadDraw(SLOT, -5, 590, 255);
    QuadSetSize(SLOT, 3, 2);
    QuadDraw(SLOT, 797, -1, 128);
    QuadEnd();
    FuzzCheck(CanvasBegin(CanvasOfSprite(SLOT)) != 0, "a loaded sprite has a canvas");
    uint32_t corner = CanvasPixel(w - 1, h - 1);
    FuzzCheck((corner >> 24) == 0, "a read-back pixel is 0x00BBGGRR");
    FuzzCheck(CanvasPixel(w, h) == 0, "a pixel outside reads 0");
    CanvasEnd();
    return 0;
}
