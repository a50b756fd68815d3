// text.cpp -- ink masks of text lines: FreeType renders each glyph one bit per pixel,
// hinted, so strokes land whole on the pixel grid, each character in the face that has
// it (font_faces.cpp).
#include "kit/text.h"
#include "kit/font_faces.h"
#include "kit/internal.h"
#include "kit/trace.h"
#include <algorithm>
#include <climits>
#include <string>

namespace {

bool IsBlank(uint32_t c)
{
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B);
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
        FT_Face face = kit::FontFaceFor(c);
        if (face && kit::FontSetPixels(face, pixelSize) &&
            FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& b = slot->bitmap;
            if (b.pixel_mode == FT_PIXEL_MODE_MONO && b.width > 0 && b.rows > 0) {
                Placed p{pen + slot->bitmap_left, -slot->bitmap_top, (int)b.width, (int)b.rows, index + 1, {}};
                p.bits.resize((size_t)p.width * p.rows);
                for (int r = 0; r < p.rows; r++)
                    for (int k = 0; k < p.width; k++)
                        p.bits[(size_t)r * p.width + k] = (b.buffer[(ptrdiff_t)r * b.pitch + (k >> 3)] >> (7 - (k & 7))) & 1;
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x + p.width);
                y1 = std::max(y1, p.y + p.rows);
                placed.push_back(std::move(p));
            }
            pen += (int)((slot->advance.x + 32) >> 6);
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
