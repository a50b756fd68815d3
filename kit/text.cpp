// text.cpp -- ink masks of text lines: FreeType renders each glyph one bit per pixel,
// hinted, so strokes land whole on the pixel grid, each character in the face that has
// it (font_faces.cpp).
#include "kit/text.h"
#include "kit/internal/font_faces.h"
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/trace.h"
#include FT_ADVANCES_H
#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace {

bool IsBlank(uint32_t c)
{
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
}

// One character at one em, rendered once: the bitmap, the advance and where its ink lies.
using Glyph = kit::KitState::Text::Glyph;

const Glyph& GlyphAt(uint32_t c, int pixelSize)
{
    auto key = std::make_pair(pixelSize, c);
    auto found = kit::groups.text.glyphs.find(key);
    if (found != kit::groups.text.glyphs.end())
        return found->second;
    Glyph& g = kit::groups.text.glyphs[key];
    FT_Face face = kit::FontFaceFor(c);
    if (!face || !kit::FontSetPixels(face, pixelSize) ||
        FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return g;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& b = slot->bitmap;
    g.loaded = true;
    g.advance = (int)((slot->advance.x + 32) >> 6);
    g.ink.advance = g.advance;
    if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.width == 0 || b.rows == 0)
        return g;
    g.left = slot->bitmap_left;
    g.top = -slot->bitmap_top;
    g.width = (int)b.width;
    g.rows = (int)b.rows;
    g.bits.resize((size_t)g.width * g.rows);
    int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
    for (int r = 0; r < g.rows; r++)
        for (int k = 0; k < g.width; k++) {
            uint8_t bit = (b.buffer[(ptrdiff_t)r * b.pitch + (k >> 3)] >> (7 - (k & 7))) & 1;
            g.bits[(size_t)r * g.width + k] = bit;
            if (bit) {
                x0 = std::min(x0, k);
                x1 = std::max(x1, k + 1);
                y0 = std::min(y0, r);
                y1 = std::max(y1, r + 1);
                g.ink.count++;
            }
        }
    if (g.ink.count) {
        g.ink.inked = true;
        g.ink.left = g.left + x0;
        g.ink.right = g.left + x1;
        g.ink.top = g.top + y0;
        g.ink.bottom = g.top + y1;
    }
    return g;
}

// Strong right-to-left letters: Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic,
// their presentation forms, and the historic scripts of U+10800-U+10FFF and U+1E800-U+1EFFF.
bool RightToLeft(uint32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B ||
           c == 0x202E || c == 0x2067;
}

std::vector<uint32_t> Characters(const char* text)
{
    std::vector<uint32_t> out;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = s + std::char_traits<char>::length(text);
    uint32_t c;
    while (s < end && kit::Utf8Decode(s, end, &c))
        out.push_back(c);
    return out;
}

} // namespace

bool TextIsUtf8(const char* text, size_t length)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = s + length;
    uint32_t c;
    while (s < end)
        if (!kit::Utf8Decode(s, end, &c) || c == 0)
            return false;
    return true;
}

bool TextNextCharacter(const char* text, size_t length, size_t* at, uint32_t* out)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text) + *at;
    const unsigned char* end = reinterpret_cast<const unsigned char*>(text) + length;
    if (s >= end || !kit::Utf8Decode(s, end, out)) {
        *out = 0xFFFD;
        ++*at;
        return false;
    }
    *at = (size_t)(s - reinterpret_cast<const unsigned char*>(text));
    return true;
}

bool TextIsControl(uint32_t c)
{
    return (c < 0x20 && c != '\t') || (c >= 0x7F && c < 0xA0);
}

uint32_t TextMissingCharacter(const char* text)
{
    KIT_TRACE("TextMissingCharacter", text ? text : "");
    if (!text)
        return 0;
    bool ready = kit::FontPrimaryFace() != nullptr;
    for (uint32_t c : Characters(text)) {
        if (IsBlank(c))
            continue;
        if (!ready || !kit::FontFaceFor(c))
            return c;
    }
    return 0;
}

uint32_t TextUndrawableCharacter(const char* text, int* why)
{
    KIT_TRACE("TextUndrawableCharacter", text ? text : "");
    *why = TEXT_DRAWABLE;
    if (!text)
        return 0;
    bool ready = kit::FontPrimaryFace() != nullptr;
    for (uint32_t c : Characters(text)) {
        // Whatever glyph a font may have for one, a control is no letter to draw.
        if (TextIsControl(c)) {
            *why = TEXT_CONTROL;
            return c;
        }
        if (IsBlank(c))
            continue;
        // Drawn left to right one glyph at a time, these would read backwards and unjoined.
        if (RightToLeft(c)) {
            *why = TEXT_RIGHT_TO_LEFT;
            return c;
        }
        FT_Face face = ready ? kit::FontFaceFor(c) : nullptr;
        if (!face) {
            *why = TEXT_NO_GLYPH;
            return c;
        }
        // A face of fixed-size pictures only (colour emoji) has no outline to draw one bit deep.
        if (!FT_IS_SCALABLE(face)) {
            *why = FT_HAS_COLOR(face) ? TEXT_COLOUR_ONLY : TEXT_NO_GLYPH;
            return c;
        }
    }
    return 0;
}

int TextWidthBound(const char* text, int pixelSize)
{
    KIT_TRACE("TextWidthBound", text ? text : "", pixelSize);
    if (!text || pixelSize <= 0 || !kit::FontPrimaryFace())
        return 0;
    // Unhinted advances straight from the font's metrics, no glyph rendered. Hinting moves
    // an advance by a pixel or so; two thirds of it, less a blank margin of an em at each
    // end of two lines, stays below what the lines of the text ink together.
    double total = 0;
    for (uint32_t c : Characters(text)) {
        if (IsBlank(c))
            continue;
        FT_Face face = kit::FontFaceFor(c);
        FT_UInt index = face ? FT_Get_Char_Index(face, c) : 0;
        FT_Fixed units = 0;
        if (!index || !face->units_per_EM || FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &units) != 0)
            continue;
        total += (double)units * pixelSize / face->units_per_EM * 2.0 / 3.0;
    }
    int bound = (int)total - 4 * pixelSize;
    return bound > 0 ? bound : 0;
}

bool TextMeasureLine(const char* text, int pixelSize, std::vector<TextGlyphInk>* out)
{
    KIT_TRACE("TextMeasureLine", text ? text : "", pixelSize);
    out->clear();
    if (!text || pixelSize < 4 || pixelSize > 256 || !kit::FontPrimaryFace())
        return false;
    for (uint32_t c : Characters(text))
        out->push_back(GlyphAt(c, pixelSize).ink);
    return true;
}

bool TextRenderLine(const char* text, int pixelSize, TextMask* out)
{
    KIT_TRACE("TextRenderLine", text ? text : "", pixelSize);
    *out = TextMask();
    if (!text || pixelSize < 4 || pixelSize > 256 || !kit::FontPrimaryFace())
        return false;
    struct Placed {
        int x, y, width, rows, character;
        std::vector<uint8_t> bits;          // width * rows, 0/1
    };
    std::vector<Placed> placed;
    int pen = 0, index = 0;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (uint32_t c : Characters(text)) {
        const Glyph& g = GlyphAt(c, pixelSize);
        if (g.loaded) {
            if (!g.bits.empty()) {
                Placed p{pen + g.left, g.top, g.width, g.rows, index + 1, g.bits};
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x + p.width);
                y1 = std::max(y1, p.y + p.rows);
                placed.push_back(std::move(p));
            }
            pen += g.advance;
        }
        index++;
    }
    if (placed.empty())
        return true;
    // The box of every glyph bitmap, then cut to the pixels actually inked.
    int w = x1 - x0, h = y1 - y0;
    std::vector<uint8_t> ink((size_t)w * h);
    std::vector<uint16_t> owner((size_t)w * h);
    for (const Placed& p : placed)
        for (int r = 0; r < p.rows; r++)
            for (int k = 0; k < p.width; k++)
                if (p.bits[(size_t)r * p.width + k]) {
                    size_t at = (size_t)(p.y - y0 + r) * w + (p.x - x0 + k);
                    ink[at] = 1;
                    owner[at] = (uint16_t)p.character;
                }
    int cx0 = w, cy0 = h, cx1 = -1, cy1 = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (ink[(size_t)y * w + x]) {
                cx0 = std::min(cx0, x);
                cy0 = std::min(cy0, y);
                cx1 = std::max(cx1, x);
                cy1 = std::max(cy1, y);
            }
    if (cx1 < 0)
        return true;
    out->width = cx1 - cx0 + 1;
    out->height = cy1 - cy0 + 1;
    out->ink.resize((size_t)out->width * out->height);
    out->character.resize(out->ink.size());
    for (int y = 0; y < out->height; y++)
        for (int x = 0; x < out->width; x++) {
            size_t from = (size_t)(y + cy0) * w + (x + cx0), to = (size_t)y * out->width + x;
            out->ink[to] = ink[from];
            out->character[to] = owner[from];
        }
    return true;
}
