// font.cpp -- text in the desktop's default sans font: FreeType renders grey
// anti-aliased glyphs, each character in the face that has it (font_faces.cpp), cached
// per pixel size and character. Without a font every call draws nothing and measures 0.
#include "kit/internal/font_faces.h"
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include <cstring>
#include <map>
#include <string>

namespace kit {

namespace {

#define FONT_MIN_PIXELS 1
#define FONT_MAX_PIXELS 256

using Glyph = KitState::Font::Glyph;
using SizeCache = KitState::Font::SizeCache;

SizeCache* SizeFor(int pixels)
{
    FT_Face face = FontPrimaryFace();
    if (pixels < FONT_MIN_PIXELS || pixels > FONT_MAX_PIXELS || !face)
        return nullptr;
    auto found = groups.font.sizes.find(pixels);
    if (found != groups.font.sizes.end())
        return &found->second;
    if (!FontSetPixels(face, pixels))
        return nullptr;
    SizeCache& cache = groups.font.sizes[pixels];
    cache.ascender = (int)((face->size->metrics.ascender + 63) >> 6);
    cache.descender = (int)(face->size->metrics.descender >> 6);   // floor, it is negative
    return &cache;
}

const Glyph& GlyphFor(SizeCache* cache, int pixels, uint32_t code)
{
    auto found = cache->glyphs.find(code);
    if (found != cache->glyphs.end())
        return found->second;
    Glyph& glyph = cache->glyphs[code];   // an empty glyph if FreeType fails
    // A character no font has is the primary face's own: its missing-glyph box. So is one
    // that only a colour picture has (emoji of fixed-size bitmaps), which would draw no grey
    // ink and leave a blank: the box marks the character the launcher's note names.
    FT_Face face = FontFaceFor(code);
    if (!face || !FT_IS_SCALABLE(face))
        face = FontPrimaryFace();
    if (!FontSetPixels(face, pixels) || FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
        return glyph;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance = (int)((slot->advance.x + 32) >> 6);
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256)
        return glyph;                     // only grey coverage is drawn; the pen still moves
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = (int)bitmap.width;
    glyph.rows = (int)bitmap.rows;
    glyph.coverage.resize((size_t)glyph.width * glyph.rows);
    for (int r = 0; r < glyph.rows; r++)
        std::memcpy(&glyph.coverage[(size_t)r * glyph.width], bitmap.buffer + (ptrdiff_t)r * bitmap.pitch,
                    (size_t)glyph.width);
    return glyph;
}

// The next character of UTF-8 text; a byte that starts no valid sequence is
// taken as Latin-1 on its own.
uint32_t NextChar(const unsigned char*& s)
{
    const unsigned char* start = s;
    uint32_t code;
    // A sequence is at most four bytes, and the text ends at its NUL.
    if (Utf8Decode(s, start + strnlen((const char*)start, 4), &code))
        return code;
    s = start + 1;
    return *start;
}

inline uint8_t Blend(int ink, int under, int coverage)
{
    return (uint8_t)((ink * coverage + under * (255 - coverage) + 127) / 255);
}

// Walks the text's glyphs, calling plot(px, py, coverage, rgb-or-nothing) for
// every covered pixel inside the width x height target; returns the advance.
template <typename Plot>
int WalkText(int width, int height, int x, int y, const char* text, int pixels, Plot plot)
{
    SizeCache* cache = text ? SizeFor(pixels) : nullptr;
    if (!cache)
        return 0;
    int pen = x, baseline = y + cache->ascender;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        const Glyph& g = GlyphFor(cache, pixels, NextChar(s));
        for (int r = 0; r < g.rows; r++) {
            int py = baseline - g.top + r;
            if (py < 0 || py >= height)
                continue;
            for (int c = 0; c < g.width; c++) {
                int px = pen + g.left + c;
                int a = g.coverage[(size_t)r * g.width + c];
                if (a != 0 && px >= 0 && px < width)
                    plot(px, py, a);
            }
        }
        pen += g.advance;
    }
    return pen - x;
}

} // namespace

int FontTextWidth(const char* text, int pixelSize)
{
    SizeCache* cache = text ? SizeFor(pixelSize) : nullptr;
    if (!cache)
        return 0;
    int width = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s)
        width += GlyphFor(cache, pixelSize, NextChar(s)).advance;
    return width;
}

int FontLineHeight(int pixelSize)
{
    SizeCache* cache = SizeFor(pixelSize);
    return cache ? cache->ascender - cache->descender : 0;
}

int FontDrawText(uint16_t* pixels, int width, int height, int x, int y, const char* text,
                 int pixelSize, uint32_t inkRgb, uint32_t paperRgb, bool opaque)
{
    if (!pixels || width <= 0 || height <= 0 || !text || !SizeFor(pixelSize))
        return 0;
    if (opaque) {
        uint16_t paper = Pack565((paperRgb >> 16) & 255, (paperRgb >> 8) & 255, paperRgb & 255);
        int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
        int x1 = x + FontTextWidth(text, pixelSize), y1 = y + FontLineHeight(pixelSize);
        if (x1 > width) x1 = width;
        if (y1 > height) y1 = height;
        for (int py = y0; py < y1; py++)
            for (int px = x0; px < x1; px++)
                pixels[(size_t)py * width + px] = paper;
    }
    int ir = (inkRgb >> 16) & 255, ig = (inkRgb >> 8) & 255, ib = inkRgb & 255;
    return WalkText(width, height, x, y, text, pixelSize, [&](int px, int py, int a) {
        uint16_t& p = pixels[(size_t)py * width + px];
        uint32_t under = Widen565(p);     // 0x00BBGGRR
        p = Pack565(Blend(ir, under & 255, a), Blend(ig, (under >> 8) & 255, a), Blend(ib, (under >> 16) & 255, a));
    });
}

int FontDrawTextRgb(uint8_t* rgb, int width, int height, int x, int y, const char* text,
                    int pixelSize, uint32_t inkRgb)
{
    if (!rgb || width <= 0 || height <= 0)
        return 0;
    int ir = (inkRgb >> 16) & 255, ig = (inkRgb >> 8) & 255, ib = inkRgb & 255;
    return WalkText(width, height, x, y, text, pixelSize, [&](int px, int py, int a) {
        uint8_t* p = rgb + ((size_t)py * width + px) * 3;
        p[0] = Blend(ir, p[0], a);
        p[1] = Blend(ig, p[1], a);
        p[2] = Blend(ib, p[2], a);
    });
}

} // namespace kit
