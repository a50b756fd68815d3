// quad_raster.h -- the software quad renderer's two halves: sampling a texture
// at a drawn size (quad_scale.cpp) and blending rows of samples onto the screen
// (quad_blend.h). quad.cpp caches the samples and drives both.
#pragma once
#include "kit/internal/groups.h"
#include <cstdint>
#include <vector>

namespace kit {

// Where each drawn column (or row) of a quad samples its texture. Drawn pixel i
// of a quad n pixels long over a texture of t texels has its centre at texel
// coordinate (i + 0.5) t / n. `nearest` is the texel that holds that point;
// bilinear sampling mixes texels `lo` and `hi` (clamped to the edge) with
// weights 256 - frac and frac, in 1/256.
struct SampleAxis {
    std::vector<int> nearest, lo, hi, frac;
    void Build(int texels, int drawn, int from, int to); // drawn pixels from .. to - 1
};

// Samples one drawn row: colour in 5-6-5 with transparent pixels 0, mask 0xFFFF
// where the sample is opaque and 0 where it is transparent.
//
// The key rule: a drawn pixel is transparent exactly when its nearest texel has
// the key colour, with filtering on or off. Bilinear colour is the weighted
// mean of the non-key texels among the four around the sample point (the
// nearest one is always among them), so a keyed border never bleeds its colour
// into the picture. Channels are mixed in 5-6-5 units and rounded to nearest.
void SampleRow(const Sprite& texture, const SampleAxis& columns, const SampleAxis& rows, int row,
               bool bilinear, uint16_t* colour, uint16_t* mask);

} // namespace kit
