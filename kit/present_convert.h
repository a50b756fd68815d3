// present_convert.h -- the 5-6-5 back buffer widened to a window's 32-bit pixels and
// scaled to it: nearest sampling, the aspect kept, black bars around.
#pragma once
#include "kit/present_widen.h"
#include <vector>

namespace kit {

// Where the picture goes in a window: the largest rectangle of the source's aspect
// that fits, centred; the rest is bars.
struct Letterbox {
    int x = 0, y = 0, width = 0, height = 0;
};
Letterbox LetterboxOf(int sourceWidth, int sourceHeight, int windowWidth, int windowHeight);

// The scaled picture into a target of width x height pixels, `pitch` bytes a row.
// The sample tables are kept between frames and rebuilt when a size changes; the
// bars are painted when `bars` is set (the first frame into a new target).
class ScaledPresent {
public:
    void Draw(const uint16_t* source, int sourceWidth, int sourceHeight, void* target, int pitch, int width,
              int height, const PixelLayout& layout, bool bars);
    Letterbox Box() const { return box; }

private:
    Letterbox box;
    int sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
    std::vector<int> columns, rows;   // source column and row of each drawn one
    std::vector<uint32_t> widened;    // one source row
};

} // namespace kit
