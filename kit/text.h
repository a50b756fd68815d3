// text.h -- lines of text rendered as ink masks: FreeType glyphs in the desktop's sans
// font, each character the font lacks taken from another installed font that has it
// (fontconfig chooses), so Cyrillic, Greek and CJK text renders too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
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

// Why a character cannot be drawn: no installed font has it; only a colour picture of it
// exists (emoji fonts of fixed-size bitmaps); it belongs to a right-to-left script, which
// would be laid out backwards and unjoined; it is a control character (C0 but the tab,
// DEL, C1), which is no letter whatever a font may draw for it.
#define TEXT_DRAWABLE      0
#define TEXT_NO_GLYPH      1
#define TEXT_COLOUR_ONLY   2
#define TEXT_RIGHT_TO_LEFT 3
#define TEXT_CONTROL       4
// The first character of UTF-8 text that cannot be drawn right, with the reason in *why;
// 0 when every one can.
uint32_t TextUndrawableCharacter(const char* text, int* why);

// Where one character's ink lies at an em, relative to its pen position on the baseline.
struct TextGlyphInk {
    int advance = 0;                  // how far the pen moves, pixels
    bool inked = false;               // it draws at least one pixel
    int left = 0, right = 0;          // ink columns: the first, one past the last
    int top = 0, bottom = 0;          // ink rows, downwards from the baseline: the first, one past the last
    int count = 0;                    // inked pixels
};
// One entry per character of the text, exactly as TextRenderLine places them (each glyph
// is rendered once per em and kept). False as TextRenderLine.
bool TextMeasureLine(const char* text, int pixelSize, std::vector<TextGlyphInk>* glyphs);

// A cheap lower bound, from the fonts' metrics alone with no glyph rendered, of the ink
// width of the text's characters laid out at that em on any number of lines together.
int TextWidthBound(const char* text, int pixelSize);

// One line at a pixel size (the em), hinted and rendered one bit per pixel, cut to
// its ink. False when no font is found or the size is outside 4..256.
bool TextRenderLine(const char* text, int pixelSize, TextMask* out);

// Whether text is valid UTF-8 (no stray, overlong or surrogate sequences).
bool TextIsUtf8(const char* text, size_t length);

// The character of UTF-8 text starting at byte *at, which moves past it; on a malformed
// sequence false, *out U+FFFD and *at one byte on. The one decoder of every text taken.
bool TextNextCharacter(const char* text, size_t length, size_t* at, uint32_t* out);

// Whether a character is a control (C0 but the tab, DEL, C1).
bool TextIsControl(uint32_t c);

// A line as it reads on the screen: right-to-left runs laid out right to left (Arabic
// joined), each part between `separator`s on its own and the parts in their order;
// `caret` the byte offset into that text where the insertion point before byte `cursor`
// of the stored text is drawn. ASCII, and text that is no UTF-8, come back as they are.
struct TextVisualLine {
    std::string text;
    size_t caret = 0;
};
TextVisualLine TextVisualOrder(const std::string& text, size_t cursor, uint32_t separator);
