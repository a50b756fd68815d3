// catalogue.cpp -- LoadAssets: the compiled-in pictures into their slots, in order,
// with their modes and key colours, the quads made from them, then the patterns.
#include "assets/catalogue.h"
#include "assets/embedded.h"
#include "effects/burst_patterns.h"
#include "kit/quad.h"
#include "kit/sprite.h"

// A picture missing from the program is still asked for, and leaves its slot empty.
static void LoadEmbedded(int sprite, int mode)
{
    const EmbeddedImage* image = EmbeddedSprite(sprite);
    SpriteLoadMemory(sprite, image ? image->data : nullptr, image ? image->size : 0, mode);
}

void LoadAssets()
{
    static const int plainFirst[] = {SPRITE_LANDSCAPE, SPRITE_PARTY_ROOM, SPRITE_CABIN, SPRITE_CABIN_LEFT_FIR,
                                     SPRITE_CABIN_ROOF, SPRITE_CABIN_RIGHT_FIR};
    for (int n : plainFirst)
        LoadEmbedded(n, SPRITE_MODE_PLAIN);
    for (int n = SPRITE_SNOW_FIRST; n <= SPRITE_SNOW_LAST; n++)
        LoadEmbedded(n, SPRITE_MODE_PLAIN);
    for (int n = SPRITE_SNOW_FIRST; n <= SPRITE_SNOW_LAST; n++)
        SpriteSetKeyColour(n, 0, 0, 0);

    LoadEmbedded(SPRITE_BLACK, SPRITE_MODE_QUAD);
    for (int n = SPRITE_SPARK_FIRST; n <= SPRITE_FLASH; n++)
        LoadEmbedded(n, SPRITE_MODE_QUAD);

    for (int n = SPRITE_BOTTLE_FIRST; n <= SPRITE_BOTTLE_OPEN; n++)
        LoadEmbedded(n, SPRITE_MODE_PLAIN);
    LoadEmbedded(SPRITE_CORK, SPRITE_MODE_QUAD);

    SpriteSetKeyColour(SPRITE_CORK, 0, 0, 0);
    SpriteSetKeyColour(SPRITE_BLACK, 255, 255, 255); // so the black square is wholly opaque

    QuadCreate(QUAD_FADE, SPRITE_BLACK);
    QuadCreate(QUAD_CORK, SPRITE_CORK);
    for (int n = SPRITE_SPARK_FIRST; n <= SPRITE_FLASH; n++)
        QuadCreate(n, n);
    QuadSetFiltering(1);

    LoadBurstPatterns();
}

// Only the midnight mode draws these, so the show without it loads nothing more.
void LoadMidnightAssets()
{
    LoadEmbedded(SPRITE_CLOCK_FACE, SPRITE_MODE_PLAIN);
    LoadEmbedded(SPRITE_CLOCK_INK, SPRITE_MODE_QUAD);
    QuadCreate(QUAD_CLOCK_INK, SPRITE_CLOCK_INK);
    for (int n = SPRITE_SHADE_FIRST; n <= SPRITE_SHADE_LAST; n++) {
        LoadEmbedded(n, SPRITE_MODE_QUAD);
        SpriteSetKeyColour(n, 255, 255, 255); // white is where a mask leaves the screen as it is
        QuadCreate(n, n);
    }
}

const void* ProgramIconPng(size_t* size)
{
    const EmbeddedImage* icon = EmbeddedImageNamed("icon.png");
    if (!icon)
        return nullptr;
    if (size)
        *size = icon->size;
    return icon->data;
}
