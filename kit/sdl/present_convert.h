// present_convert.h -- the 5-6-5 back buffer widened to a window's 32-bit pixels and
// scaled to it, the aspect kept, black bars around: nearest sampling, or, where the
// scale is not a whole number and smoothing is on, bilinear filtering.
#pragma once
#include "kit/sdl/present_widen.h"
#include <vector>

namespace kit {

// Whether a letterbox is a whole multiple of the source both ways (nearest is exact there).
bool WholeScale(int sourceWidth, int sourceHeight, int boxWidth, int boxHeight);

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
    // Rows first .. first + count - 1 of the letterbox alone, into a target whose row 0
    // and column 0 are the box's row `first` and its left edge: the picture in bands.
    // A frame's bands come in order from row 0.
    void DrawRows(const uint16_t* source, int sourceWidth, int sourceHeight, int width, int height, int first,
                  int count, void* target, int pitch, const PixelLayout& layout);
    Letterbox Box() const { return box; }
    void SetSmooth(bool on) { smooth = on; width = 0; }  // tables rebuilt at the next frame

private:
    bool Fit(int sourceWidth, int sourceHeight, int width, int height); // true when the tables changed
    void Rows(const uint16_t* source, uint8_t* origin, int pitch, int first, int end, const PixelLayout& layout);
    void RowsSmooth(const uint16_t* source, uint8_t* origin, int pitch, int first, int end,
                    const PixelLayout& layout);
    const uint32_t* FilteredRow(const uint16_t* source, int sy, const PixelLayout& layout);

    Letterbox box;
    int sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
    bool smooth = false, filtering = false;
    std::vector<int> columns, rows;   // source column and row of each drawn one (bilinear: the left/top one)
    std::vector<uint16_t> columnWeights, rowWeights; // bilinear: weight 0..128 of the right/bottom one
    std::vector<uint16_t> columnLanes; // each column's weight four times, for the vector blend
    std::vector<uint32_t> widened;    // one source row
    std::vector<uint32_t> filtered[2]; // two source rows filtered across to the drawn width
    int filteredRow[2] = {-1, -1};    // which source row each holds
};

} // namespace kit
