// present_widen.h -- 5-6-5 rows widened to 32-bit pixels, with one SSE2 and one AVX2
// build (the AVX2 file is compiled for that instruction set alone, so this header
// pulls in nothing but fixed-width integers).
#pragma once
#include <cstdint>

namespace kit {

// A 32-bit target: red, green and blue bytes at the given shifts, `fill` or'd into
// every pixel (an alpha byte of 255, or 0).
struct PixelLayout {
    int redShift = 16, greenShift = 8, blueShift = 0;
    uint32_t fill = 0;
};
bool LayoutOfMasks(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, PixelLayout* out); // false unless 8-bit fields
uint32_t WidenPixel(uint16_t p, const PixelLayout& layout); // one pixel, the rule every path follows

// n pixels of a row widened; the fast build this processor runs.
void WidenRow(const uint16_t* source, int n, uint32_t* out, const PixelLayout& layout);
void WidenRowSse2(const uint16_t* source, int n, uint32_t* out, const PixelLayout& layout);
void WidenRowAvx2(const uint16_t* source, int n, uint32_t* out, const PixelLayout& layout); // only with AVX2
void WidenAllowAvx2(bool allow);  // tests compare both builds (the row blend too)

// out = a + (b - a) w / 128 for every byte of n pixels (0 <= w <= 128): two filtered
// rows blended into the drawn one. BlendRowsAvx2 only with AVX2.
void BlendRows(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, int w);
void BlendRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, int w);

} // namespace kit
