// pixel_face.h -- the show's pixel face: the glyphs of every message burst, read from
// common/pixel_face.txt (compiled in), the same file the data tools draw the show's own
// words with. A greeting is drawn in it whenever it has every letter.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct PixelGlyph {
    int width = 0;                              // columns
    std::vector<std::pair<int, int>> cells;     // (x, y) sparks; y 0 is the capitals' top row, accents above negative
};

struct PixelFace {
    int height = 0, gap = 0, space = 0, line = 0;   // capital height, letter gap, blank width, line gap
    std::map<uint32_t, PixelGlyph> glyphs;          // by code point
};

// The face from the text of a face file; false with the line that is wrong.
bool ParsePixelFace(const char* text, PixelFace* out, std::string* error);

// The compiled-in face, parsed on first use.
const PixelFace& ThePixelFace();
// The same letters narrower (common/pixel_face_narrow.txt), for a line too wide for the
// screen in the other.
const PixelFace& TheNarrowPixelFace();

// The next code point of UTF-8 text at *at, which moves past it; 0xFFFD for a bad byte.
uint32_t NextCodePoint(const std::string& text, size_t* at);
