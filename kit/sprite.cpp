// sprite.cpp -- the numbered sprite store: pictures decoded from PNG or JPEG and
// cut to 5-6-5, their key colours, and plain and keyed blits onto the screen.
#include "kit/sprite.h"
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/sprite_store.h"
#include "kit/internal/trace.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace kit {

#define SPRITE_FILE_MAX_BYTES (64u << 20) // larger files are refused unread
// All sprites together hold at most this many pixels (192 MB at 16 bits): one picture
// of the largest size fits, but a folder of them cannot exhaust memory. The show's
// own pictures take about 1.4 million.
#define SPRITE_PIXEL_BUDGET IMAGE_MAX_PIXELS
#define SPRITE_ROWS_PER_EVENT_CHECK 64

// Slots hold shared pictures: a quad made from a sprite keeps that picture even
// when the slot is later reloaded or emptied.

uint32_t NextPixelVersion(uint32_t current)
{
    groups.sprites.lastVersion = std::max(groups.sprites.lastVersion, current) + 1;
    return groups.sprites.lastVersion;
}

std::shared_ptr<Sprite> SpriteShared(int n)
{
    auto it = groups.sprites.slots.find(n);
    return it == groups.sprites.slots.end() ? nullptr : it->second;
}

Sprite* SpriteSlot(int n)
{
    auto it = groups.sprites.slots.find(n);
    return it == groups.sprites.slots.end() ? nullptr : it->second.get();
}

static long PixelsHeld()
{
    long total = 0;
    for (const auto& slot : groups.sprites.slots)
        total += (long)slot.second->width * slot.second->height;
    return total;
}

Sprite* SpriteCreate(int n, int width, int height, int mode)
{
    groups.sprites.slots.erase(n);
    if (n < 0 || width <= 0 || height <= 0 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE)
        return nullptr;
    if (PixelsHeld() + (long)width * height > SPRITE_PIXEL_BUDGET)
        return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->width = width;
    sprite->height = height;
    sprite->mode = mode;
    sprite->key = 0;
    sprite->version = NextPixelVersion(0);
    sprite->pixels.assign((size_t)width * height, 0);
    groups.sprites.slots[n] = sprite;
    return sprite.get();
}

void SpriteStoreClear() { groups.sprites.slots.clear(); }

// Decoded rows go straight into 5-6-5: a picture never exists in 24-bit as a whole.
// The size is checked against what the budget has left before anything is decoded,
// so a picture over the budget costs only its header. The pixels grow a row at a time
// (reserved, not touched, at the start), so a header claiming more rows than the data
// hold costs only the rows decoded before the data run out.
struct SpriteSink : ImageSink {
    long allowance = 0;
    bool overBudget = false;             // refused for its size, not for its bytes
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    bool Begin(int w, int h) override
    {
        if ((long)w * h > allowance) {
            overBudget = true;
            return false;
        }
        width = w;
        height = h;
        pixels.reserve((size_t)w * h);
        return true;
    }
    uint16_t* Row(int y)
    {
        size_t end = ((size_t)y + 1) * width;
        if (pixels.size() < end)
            pixels.resize(end);
        return pixels.data() + (size_t)y * width;
    }
    void PutRow(int y, const uint8_t* rgb) override
    {
        uint16_t* p = Row(y);
        for (int x = 0; x < width; x++, rgb += 3)
            p[x] = Pack565(rgb[0], rgb[1], rgb[2]);
        // A huge picture takes a while: the windows are kept answering meanwhile.
        if (y % SPRITE_ROWS_PER_EVENT_CHECK == 0)
            KeepEventsFlowing();
    }
    // Widening a 5-6-5 pixel and cutting it again gives it back unchanged, so an
    // interlaced pass may fetch rows back from here.
    void GetRow(int y, uint8_t* rgb) override
    {
        const uint16_t* p = Row(y);
        for (int x = 0; x < width; x++, rgb += 3) {
            uint32_t wide = Widen565(p[x]);
            rgb[0] = (uint8_t)wide;
            rgb[1] = (uint8_t)(wide >> 8);
            rgb[2] = (uint8_t)(wide >> 16);
        }
    }
};

static int LoadDecoded(int n, const uint8_t* bytes, size_t size, int mode, bool* overBudget = nullptr)
{
    groups.sprites.slots.erase(n); // a failed load leaves the slot empty, whatever it held
    if (n < 0 || !bytes)
        return 0;
    SpriteSink sink;
    sink.allowance = SPRITE_PIXEL_BUDGET - PixelsHeld();
    bool decoded = DecodeImageRows(bytes, size, &sink);
    if (overBudget)
        *overBudget = sink.overBudget;
    if (!decoded || sink.width <= 0 || sink.height <= 0 || sink.pixels.size() != (size_t)sink.width * sink.height)
        return 0;
    auto sprite = std::make_shared<Sprite>();
    sprite->width = sink.width;
    sprite->height = sink.height;
    sprite->mode = mode;
    sprite->key = 0;
    sprite->version = NextPixelVersion(0);
    sprite->pixels = std::move(sink.pixels);
    groups.sprites.slots[n] = sprite;
    return 1;
}

// The part of a w x h picture at (x, y) that lies on the screen: the first
// picture column and row drawn, and how many.
struct Clip {
    int sx, sy, dx, dy, w, h;
};
static bool ClipToScreen(const Surface& screen, int x, int y, int w, int h, Clip* c)
{
    long x0 = std::max<long>(x, 0), y0 = std::max<long>(y, 0);
    long x1 = std::min<long>((long)x + w, screen.width), y1 = std::min<long>((long)y + h, screen.height);
    if (x0 >= x1 || y0 >= y1)
        return false;
    *c = {(int)(x0 - x), (int)(y0 - y), (int)x0, (int)y0, (int)(x1 - x0), (int)(y1 - y0)};
    return true;
}

static void Blit(int n, int x, int y, bool keyed)
{
    Surface* screen = Screen();
    Sprite* sprite = SpriteSlot(n);
    Clip c;
    if (!screen || !sprite || !ClipToScreen(*screen, x, y, sprite->width, sprite->height, &c))
        return;
    for (int row = 0; row < c.h; row++) {
        const uint16_t* src = &sprite->pixels[(size_t)(c.sy + row) * sprite->width + c.sx];
        uint16_t* dst = &screen->pixels[(size_t)(c.dy + row) * screen->width + c.dx];
        if (!keyed) {
            std::memcpy(dst, src, (size_t)c.w * 2);
            continue;
        }
        uint16_t key = sprite->key;
        for (int i = 0; i < c.w; i++)
            if (src[i] != key)
                dst[i] = src[i];
    }
}

} // namespace kit

using namespace kit;

int SpriteLoadMemory(int n, const void* bytes, size_t size, int mode)
{
    KIT_TRACE("SpriteLoadMemory", n, (unsigned long)size, mode);
    return LoadDecoded(n, (const uint8_t*)bytes, size, mode);
}

int SpriteLoadFile(int n, const char* path, int mode)
{
    KIT_TRACE("SpriteLoadFile", n, path, mode);
    groups.sprites.slots.erase(n);
    if (n < 0 || !path)
        return 0;
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, SPRITE_FILE_MAX_BYTES, &bytes))
        return 0;
    bool overBudget = false;
    int loaded = LoadDecoded(n, bytes.data(), bytes.size(), mode, &overBudget);
    if (!loaded)
        WarnSkippedDataFile(path, overBudget ? "more pixels than the pictures' memory has left"
                                             : "not a PNG or JPEG picture that decodes");
    return loaded;
}

void SpriteSetKeyColour(int n, int red, int green, int blue)
{
    KIT_TRACE("SpriteSetKeyColour", n, red, green, blue);
    Sprite* sprite = SpriteSlot(n);
    if (!sprite)
        return;
    sprite->key = Pack565(red, green, blue);
    sprite->version = NextPixelVersion(sprite->version);
}

void SpriteDraw(int n, int x, int y)
{
    KIT_TRACE("SpriteDraw", n, x, y);
    Blit(n, x, y, false);
}

void SpriteDrawKeyed(int n, int x, int y)
{
    KIT_TRACE("SpriteDrawKeyed", n, x, y);
    Blit(n, x, y, true);
}

int SpriteWidthOf(int n)
{
    KIT_TRACE("SpriteWidthOf", n);
    Sprite* sprite = SpriteSlot(n);
    return sprite ? sprite->width : 0;
}

int SpriteHeightOf(int n)
{
    KIT_TRACE("SpriteHeightOf", n);
    Sprite* sprite = SpriteSlot(n);
    return sprite ? sprite->height : 0;
}
