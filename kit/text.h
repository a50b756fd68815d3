// text.h -- lines of text rendered as ink masks: FreeType glyphs in the desktop's sans
// font, each character the font lacks taken from another installed font that has it
// (fontconfig chooses), so Cyrillic, Greek and CJK text renders too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// ---- Text masks ----
struct TextMask {
    int width = 0, height = 0;        // the ink's bounding box, pixels; 0 x 0 for no ink
    std::vector<uint8_t> ink;         // width * height, rows top to bottom: 1 inked, 0 not
    std::vector<uint16_t> character;  // width * height: 1 + index (in characters) of the one inking the pixel; 0 none
};

// The first character of UTF-8 text that no installed font can draw; 0 when every
// one can (spaces and other blanks need no glyph).
uint32_t TextMissingCharacter(const char* text);

// One line at a pixel size (the em), hinted and rendered one bit per pixel, cut to
// its ink. False when no font is found or the size is outside 4..256.
bool TextRenderLine(const char* text, int pixelSize, TextMask* out);

// Whether text is valid UTF-8 (no stray, overlong or surrogate sequences).
bool TextIsUtf8(const char* text, size_t length);
