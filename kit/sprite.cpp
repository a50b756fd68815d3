// sprite.cpp -- the numbered sprite store: pictures decoded from PNG or JPEG and
// cut to 5-6-5, their key colours, and plain and keyed blits onto the screen.
#include "kit/sprite.h"
#include "kit/internal.h"
#include "kit/render.h"
#include "kit/trace.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace kit {

#define SPRITE_FILE_MAX_BYTES (64L << 20) // larger files are refused unread
// All sprites together hold at most this many pixels (192 MB at 16 bits): one picture
// of the largest size fits, but a folder of them cannot exhaust memory. The show's
// own pictures take about 1.4 million.
#define SPRITE_PIXEL_BUDGET (96L << 20)

// Slots hold shared pictures: a quad made from a sprite keeps that picture even
// when the slot is later reloaded or emptied.
static std::unordered_map<int, std::shared_ptr<Sprite>> slots;
static uint32_t lastVersion = 0;

uint32_t NextPixelVersion(uint32_t current)
{
    lastVersion = std::max(lastVersion, current) + 1;
    return lastVersion;
}

std::shared_ptr<Sprite> SpriteShared(int n)
{
    auto it = slots.find(n);
    return it == slots.end() ? nullptr : it->second;
}

Sprite* SpriteSlot(int n)
{
    auto it = slots.find(n);
    return it == slots.end() ? nullptr : it->second.get();
}

static long PixelsHeld()
{
    long total = 0;
    for (const auto& slot : slots)
        total += (long)slot.second->width * slot.second->height;
    return total;
}

Sprite* SpriteCreate(int n, int width, int height, int mode)
{
    slots.erase(n);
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
    slots[n] = sprite;
    return sprite.get();
}

void SpriteStoreClear() { slots.clear(); }

static int LoadDecoded(int n, const uint8_t* bytes, size_t size, int mode)
{
    slots.erase(n); // a failed load leaves the slot empty, whatever it held
    if (n < 0 || !bytes)
        return 0;
    Image image;
    if (!DecodeImage(bytes, size, &image) || image.width <= 0 || image.height <= 0 ||
        image.rgb.size() < (size_t)image.width * image.height * 3)
        return 0;
    Sprite* sprite = SpriteCreate(n, image.width, image.height, mode);
    if (!sprite)
        return 0;
    const uint8_t* rgb = image.rgb.data();
    for (uint16_t& p : sprite->pixels) {
        p = Pack565(rgb[0], rgb[1], rgb[2]);
        rgb += 3;
    }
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
    slots.erase(n);
    if (n < 0 || !path)
        return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    std::vector<uint8_t> bytes;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size > 0 && size <= SPRITE_FILE_MAX_BYTES && std::fseek(f, 0, SEEK_SET) == 0) {
        bytes.resize((size_t)size);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
            bytes.clear();
    }
    std::fclose(f);
    if (bytes.empty())
        return 0;
    return LoadDecoded(n, bytes.data(), bytes.size(), mode);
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
