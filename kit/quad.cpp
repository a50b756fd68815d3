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
#include "kit/internal/backend.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/quad_blend.h"
#include "kit/internal/quad_raster.h"
#include "kit/internal/sprite_store.h"
#include "kit/sprite.h"
#include "kit/internal/trace.h"
#include <algorithm>
#include <unordered_map>

namespace kit {

#define BLEND_ZERO 1
#define QUAD_CACHE_MAX_ENTRIES 4096
#define QUAD_CACHE_MAX_BYTES (64u << 20)
#define QUAD_CACHE_MAX_PIXELS (1u << 21) // larger drawn sizes are never cached

using ScaledKey = KitState::Quads::ScaledKey;
using Scaled = KitState::Quads::Scaled;
using Quad = KitState::Quads::Quad;

// Transparent samples leave the screen as it is under every blend rule, so a draw
// covers only the rectangle around the others (the black border of a spark's glow).
static void FindOpaqueBounds(Scaled& s, int width, int height)
{
    s.left = width;
    s.top = height;
    s.right = s.bottom = 0;
    for (int y = 0; y < height; y++) {
        const uint16_t* m = &s.mask[(size_t)y * width];
        int first = 0, last = width;
        while (first < width && !m[first])
            first++;
        if (first == width)
            continue;
        while (!m[last - 1])
            last--;
        s.left = std::min(s.left, first);
        s.right = std::max(s.right, last);
        s.top = std::min(s.top, y);
        s.bottom = y + 1;
    }
}

#define QUAD_DIRECT_SLOTS 4096 // quad numbers below this are held in a table

static Quad* OtherQuadSlot(int q)
{
    if (q < QUAD_DIRECT_SLOTS)
        return nullptr;
    auto it = groups.quad.others.find(q);
    return it == groups.quad.others.end() ? nullptr : &it->second;
}

static inline Quad* QuadSlot(int q)
{
    if ((unsigned)q < groups.quad.direct.size())
        return groups.quad.direct[q].used ? &groups.quad.direct[q] : nullptr;
    return OtherQuadSlot(q);
}

static Quad* QuadNew(int q)
{
    if (q < QUAD_DIRECT_SLOTS) {
        if (q >= (int)groups.quad.direct.size())
            groups.quad.direct.resize(q + 1);
        groups.quad.direct[q] = Quad();
        groups.quad.direct[q].used = true;
        return &groups.quad.direct[q];
    }
    Quad& quad = groups.quad.others[q] = Quad();
    quad.used = true;
    return &quad;
}

static void QuadErase(int q)
{
    if (q < (int)groups.quad.direct.size())
        groups.quad.direct[q] = Quad();
    else
        groups.quad.others.erase(q);
}

void QuadShutdown()
{
    groups.quad.direct.clear();
    groups.quad.others.clear();
    groups.quad.cache.clear();
    groups.quad.generation++;
    groups.quad.cacheBytes = 0;
    groups.quad.bilinear = false;
    groups.quad.source = BLEND_SRC_ALPHA;
    groups.quad.dest = BLEND_INV_SRC_ALPHA;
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
    auto& cache = groups.quad.cache;
    if (cache.size() <= QUAD_CACHE_MAX_ENTRIES && groups.quad.cacheBytes <= QUAD_CACHE_MAX_BYTES)
        return;
    std::vector<uint64_t> uses;
    uses.reserve(cache.size());
    for (auto& e : cache)
        uses.push_back(e.second.lastUse);
    std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
    uint64_t cut = uses[uses.size() / 2];
    groups.quad.generation++;
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.lastUse < cut) {
            groups.quad.cacheBytes -= it->second.colour.size() * 4;
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

static const Scaled& ScaledOf(Quad& quad, int width, int height, bool bilinear)
{
    const Sprite& texture = *quad.texture;
    ScaledKey key{&texture, texture.version, width, height, bilinear};
    for (int k = 1; k <= QUAD_MEMO; k++) {
        int i = (quad.memoHit + k) % QUAD_MEMO;
        Quad::Memo& m = quad.memo[i];
        if (m.key == key && m.generation == groups.quad.generation) {
            quad.memoHit = i;
            m.scaled->lastUse = ++groups.quad.useClock;
            return *m.scaled;
        }
    }
    auto it = groups.quad.cache.find(key);
    if (it == groups.quad.cache.end()) {
        TrimCache();
        Scaled& s = groups.quad.cache[key];
        size_t count = (size_t)width * height;
        s.colour.resize(count);
        s.mask.resize(count);
        SampleAxis columns, rows;
        columns.Build(texture.width, width, 0, width);
        rows.Build(texture.height, height, 0, height);
        for (int row = 0; row < height; row++)
            SampleRow(texture, columns, rows, row, bilinear, &s.colour[(size_t)row * width],
                      &s.mask[(size_t)row * width]);
        s.opaqueBlack = std::all_of(s.colour.begin(), s.colour.end(), [](uint16_t c) { return c == 0; }) &&
                        std::all_of(s.mask.begin(), s.mask.end(), [](uint16_t m) { return m == 0xFFFF; });
        FindOpaqueBounds(s, width, height);
        if (s.opaqueBlack) { // the fade reads no samples: the screen-sized copy is not kept
            s.colour = std::vector<uint16_t>();
            s.mask = std::vector<uint16_t>();
        }
        groups.quad.cacheBytes += s.colour.size() * 4;
        it = groups.quad.cache.find(key);
    }
    it->second.lastUse = ++groups.quad.useClock;
    quad.memo[quad.memoNext] = {key, &it->second, groups.quad.generation};
    quad.memoNext = (quad.memoNext + 1) % QUAD_MEMO;
    return it->second;
}

// A quad too large to cache: its visible part sampled row by row at every draw.
static __attribute__((noinline)) void DrawUncached(Quad& quad, BlendJob job, int skip, int firstRow)
{
    const Sprite& texture = *quad.texture;
    const int span = job.width, rows = job.rows;
    SampleAxis columns, sampledRows;
    columns.Build(texture.width, quad.width, skip, skip + span);
    sampledRows.Build(texture.height, quad.height, firstRow, firstRow + rows);
    std::vector<uint16_t> colour(span), mask(span);
    job.colour = colour.data();
    job.mask = mask.data();
    job.rows = 1;
    for (int row = 0; row < rows; row++, job.dest += job.destStride) {
        SampleRow(texture, columns, sampledRows, row, groups.quad.bilinear, colour.data(), mask.data());
        BlendRect(job);
    }
}

static void Draw(Quad& quad, int x, int y, int alpha)
{
    Surface* screen = Screen();
    const int w = quad.width, h = quad.height;
    if (!screen || w <= 0 || h <= 0)
        return;
    const int fs = FactorValue(groups.quad.source, alpha), fd = FactorValue(groups.quad.dest, alpha);
    if (fs == 0 && fd == 255)
        return;
    long long x0 = std::max<long long>(x, 0), y0 = std::max<long long>(y, 0);
    long long x1 = std::min<long long>((long long)x + w, screen->width);
    long long y1 = std::min<long long>((long long)y + h, screen->height);
    if (x0 >= x1 || y0 >= y1)
        return;
    if ((unsigned long long)w * h > QUAD_CACHE_MAX_PIXELS) {
        const int span = (int)(x1 - x0), skip = (int)(x0 - x);
        uint16_t* dest = &screen->pixels[(size_t)y0 * screen->width + x0];
        DrawUncached(quad, BlendJob{dest, screen->width, nullptr, nullptr, w, span, (int)(y1 - y0), fs, fd}, skip,
                     (int)(y0 - y));
        return;
    }
    const Scaled& s = ScaledOf(quad, w, h, groups.quad.bilinear);
    const long long clipLeft = x0, clipRight = x1;
    x0 = std::max<long long>(x0, (long long)x + s.left);
    x1 = std::min<long long>(x1, (long long)x + s.right);
    // Back out into the transparent border up to whole vectors of eight: those
    // samples change nothing, and a row of whole vectors needs no masked tail.
    long long more = ((x1 - x0 + 7) & ~7LL) - (x1 - x0);
    if (x0 < x1 && more > 0) {
        long long right = std::min(more, clipRight - x1);
        x1 += right;
        x0 -= std::min(more - right, x0 - clipLeft);
    }
    y0 = std::max<long long>(y0, (long long)y + s.top);
    y1 = std::min<long long>(y1, (long long)y + s.bottom);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int span = (int)(x1 - x0), skip = (int)(x0 - x);
    uint16_t* dest = &screen->pixels[(size_t)y0 * screen->width + x0];
    BlendJob job{dest, screen->width, nullptr, nullptr, w, span, (int)(y1 - y0), fs, fd};
    if (!s.opaqueBlack) {
        size_t at = (size_t)(y0 - y) * w + skip;
        job.colour = &s.colour[at];
        job.mask = &s.mask[at];
    }
    job.opaqueBlack = s.opaqueBlack;
    BlendRect(job);
}

} // namespace kit

using namespace kit;

int QuadInit()
{
    KIT_TRACE("QuadInit");
    return Backend().serviceStart(SERVICE_QUAD);
}

int QuadCreate(int q, int sprite)
{
    KIT_TRACE("QuadCreate", q, sprite);
    if (q < 0)
        return 0;
    QuadErase(q);
    std::shared_ptr<Sprite> texture = SpriteShared(sprite);
    if (!texture || texture->mode != SPRITE_MODE_QUAD)
        return 0;
    Quad* quad = QuadNew(q);
    quad->texture = texture;
    quad->width = texture->width;
    quad->height = texture->height;
    return 1;
}

void QuadSetFiltering(int on)
{
    KIT_TRACE("QuadSetFiltering", on);
    groups.quad.bilinear = on != 0;
}

void QuadBegin()
{
    KIT_TRACE("QuadBegin");
    groups.quad.source = BLEND_SRC_ALPHA;
    groups.quad.dest = BLEND_INV_SRC_ALPHA;
}

void QuadEnd()
{
    KIT_TRACE("QuadEnd");
}

void QuadSetBlend(int source, int dest)
{
    KIT_TRACE("QuadSetBlend", source, dest);
    if (KnownFactor(source))
        groups.quad.source = source;
    if (KnownFactor(dest))
        groups.quad.dest = dest;
}

void QuadSetSize(int q, int width, int height)
{
    KIT_TRACE("QuadSetSize", q, width, height);
    if (Quad* quad = QuadSlot(q)) {
        quad->width = width;
        quad->height = height;
    }
}

void QuadDraw(int q, int x, int y, int alpha)
{
    KIT_TRACE("QuadDraw", q, x, y, alpha);
    if (Quad* quad = QuadSlot(q))
        Draw(*quad, x, y, alpha & 255);
}
