// quad.cpp -- quads: textured rectangles made from mode-4 sprites, drawn in
// software onto the screen, stretched, keyed and blended.
//
// Each draw needs the texture sampled at the drawn size. Those samples depend
// only on the texture's pixels and key (its version), the size and the
// filtering, so they are made once per combination and kept in a cache bounded
// by entry count and bytes, least recently used first out; a draw then only
// blends rows. Quads too large to cache are sampled over their visible part at
// every draw.
//
// Choices of this renderer:
// - A quad keeps the picture it was made from: reloading or emptying the
//   sprite slot afterwards leaves the quad as it was; changing that picture's
//   key or pixels (the same picture object) shows in the quad.
// - Blend factors: 1 zero, 2 one, 5 source alpha, 6 inverse source alpha. Any
//   other value leaves that factor as it was.
// - Draws outside QuadBegin / QuadEnd are drawn all the same.
#include "kit/quad.h"
#include "kit/internal.h"
#include "kit/quad_raster.h"
#include "kit/render.h"
#include "kit/sprite.h"
#include "kit/trace.h"
#include <algorithm>
#include <unordered_map>

namespace kit {

#define BLEND_ZERO 1
#define QUAD_CACHE_MAX_ENTRIES 4096
#define QUAD_CACHE_MAX_BYTES (64u << 20)
#define QUAD_CACHE_MAX_PIXELS (1u << 21) // larger drawn sizes are never cached

struct Quad {
    std::shared_ptr<Sprite> texture;
    int width = 0, height = 0;
};

struct ScaledKey {
    const Sprite* texture;
    uint32_t version;
    int width, height;
    bool bilinear;
    bool operator==(const ScaledKey& o) const
    {
        return texture == o.texture && version == o.version && width == o.width && height == o.height && bilinear == o.bilinear;
    }
};
struct ScaledKeyHash {
    size_t operator()(const ScaledKey& k) const
    {
        uint64_t h = (k.version ^ (uint64_t)(uintptr_t)k.texture) * 0x9E3779B97F4A7C15ull;
        h ^= ((uint64_t)(uint32_t)k.width << 32 | (uint32_t)k.height) * 0xC2B2AE3D27D4EB4Full;
        return (size_t)(h ^ (h >> 29) ^ (uint64_t)k.bilinear);
    }
};
struct Scaled {
    std::vector<uint16_t> colour, mask; // width * height samples (quad_raster.h)
    uint64_t lastUse = 0;
};

static struct {
    std::unordered_map<int, Quad> quads;
    std::unordered_map<ScaledKey, Scaled, ScaledKeyHash> cache;
    size_t cacheBytes = 0;
    uint64_t useClock = 0;
    bool bilinear = false;
    int source = BLEND_SRC_ALPHA, dest = BLEND_INV_SRC_ALPHA;
} quadState;

void QuadShutdown()
{
    quadState.quads.clear();
    quadState.cache.clear();
    quadState.cacheBytes = 0;
    quadState.bilinear = false;
    quadState.source = BLEND_SRC_ALPHA;
    quadState.dest = BLEND_INV_SRC_ALPHA;
}

static int FactorValue(int factor, int alpha)
{
    switch (factor) {
    case BLEND_ZERO: return 0;
    case BLEND_SRC_ALPHA: return alpha;
    case BLEND_INV_SRC_ALPHA: return 255 - alpha;
    default: return 255; // BLEND_ONE
    }
}

static bool KnownFactor(int factor)
{
    return factor == BLEND_ZERO || factor == BLEND_ONE || factor == BLEND_SRC_ALPHA ||
           factor == BLEND_INV_SRC_ALPHA;
}

// Drops the least recently used half when the cache is over either bound.
static void TrimCache()
{
    auto& cache = quadState.cache;
    if (cache.size() <= QUAD_CACHE_MAX_ENTRIES && quadState.cacheBytes <= QUAD_CACHE_MAX_BYTES)
        return;
    std::vector<uint64_t> uses;
    uses.reserve(cache.size());
    for (auto& e : cache)
        uses.push_back(e.second.lastUse);
    std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
    uint64_t cut = uses[uses.size() / 2];
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.lastUse < cut) {
            quadState.cacheBytes -= it->second.colour.size() * 4;
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

static const Scaled& ScaledOf(const Sprite& texture, int width, int height, bool bilinear)
{
    ScaledKey key{&texture, texture.version, width, height, bilinear};
    auto it = quadState.cache.find(key);
    if (it == quadState.cache.end()) {
        TrimCache();
        Scaled& s = quadState.cache[key];
        size_t count = (size_t)width * height;
        s.colour.resize(count);
        s.mask.resize(count);
        SampleAxis columns, rows;
        columns.Build(texture.width, width, 0, width);
        rows.Build(texture.height, height, 0, height);
        for (int row = 0; row < height; row++)
            SampleRow(texture, columns, rows, row, bilinear, &s.colour[(size_t)row * width],
                      &s.mask[(size_t)row * width]);
        quadState.cacheBytes += count * 4;
        it = quadState.cache.find(key);
    }
    it->second.lastUse = ++quadState.useClock;
    return it->second;
}

static void Draw(const Quad& quad, int x, int y, int alpha)
{
    Surface* screen = Screen();
    const int w = quad.width, h = quad.height;
    if (!screen || w <= 0 || h <= 0)
        return;
    const int fs = FactorValue(quadState.source, alpha), fd = FactorValue(quadState.dest, alpha);
    if (fs == 0 && fd == 255)
        return;
    long long x0 = std::max<long long>(x, 0), y0 = std::max<long long>(y, 0);
    long long x1 = std::min<long long>((long long)x + w, screen->width);
    long long y1 = std::min<long long>((long long)y + h, screen->height);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int span = (int)(x1 - x0), skip = (int)(x0 - x);
    const Sprite& texture = *quad.texture;
    uint16_t* dest = &screen->pixels[(size_t)y0 * screen->width + x0];
    if ((unsigned long long)w * h <= QUAD_CACHE_MAX_PIXELS) {
        const Scaled& s = ScaledOf(texture, w, h, quadState.bilinear);
        for (long long row = y0; row < y1; row++, dest += screen->width) {
            size_t at = (size_t)(row - y) * w + skip;
            BlendRow(dest, &s.colour[at], &s.mask[at], span, fs, fd);
        }
        return;
    }
    SampleAxis columns, rows;
    columns.Build(texture.width, w, skip, skip + span);
    rows.Build(texture.height, h, (int)(y0 - y), (int)(y1 - y));
    std::vector<uint16_t> colour(span), mask(span);
    for (int row = 0; row < (int)(y1 - y0); row++, dest += screen->width) {
        SampleRow(texture, columns, rows, row, quadState.bilinear, colour.data(), mask.data());
        BlendRow(dest, colour.data(), mask.data(), span, fs, fd);
    }
}

} // namespace kit

using namespace kit;

int QuadInit()
{
    KIT_TRACE("QuadInit");
    return !Failing(FAIL_QUAD_INIT);
}

int QuadCreate(int q, int sprite)
{
    KIT_TRACE("QuadCreate", q, sprite);
    if (q < 0)
        return 0;
    quadState.quads.erase(q);
    std::shared_ptr<Sprite> texture = SpriteShared(sprite);
    if (!texture || texture->mode != SPRITE_MODE_QUAD)
        return 0;
    Quad& quad = quadState.quads[q];
    quad.texture = texture;
    quad.width = texture->width;
    quad.height = texture->height;
    return 1;
}

void QuadSetFiltering(int on)
{
    KIT_TRACE("QuadSetFiltering", on);
    quadState.bilinear = on != 0;
}

void QuadBegin()
{
    KIT_TRACE("QuadBegin");
    quadState.source = BLEND_SRC_ALPHA;
    quadState.dest = BLEND_INV_SRC_ALPHA;
}

void QuadEnd()
{
    KIT_TRACE("QuadEnd");
}

void QuadSetBlend(int source, int dest)
{
    KIT_TRACE("QuadSetBlend", source, dest);
    if (KnownFactor(source))
        quadState.source = source;
    if (KnownFactor(dest))
        quadState.dest = dest;
}

void QuadSetSize(int q, int width, int height)
{
    KIT_TRACE("QuadSetSize", q, width, height);
    auto it = quadState.quads.find(q);
    if (it == quadState.quads.end())
        return;
    it->second.width = width;
    it->second.height = height;
}

void QuadDraw(int q, int x, int y, int alpha)
{
    KIT_TRACE("QuadDraw", q, x, y, alpha);
    auto it = quadState.quads.find(q);
    if (it != quadState.quads.end())
        Draw(it->second, x, y, alpha & 255);
}
