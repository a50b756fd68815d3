// quad_scale.cpp -- sampling a quad's texture at its drawn size, nearest or
// bilinear, with the key colour's texels made transparent.
#include "kit/internal/quad_raster.h"
#include <algorithm>

namespace kit {

// Fills one axis of lookup tables for destination pixels from..to-1, which SampleRow then reads by
// index. With 4 texels drawn at 8, pixel 0 has centre256 64 and s -64, so base is -1, lo and hi
// both clamp to 0 and frac is 192. Needs a nonzero drawn and a from of at least 0, since nearest
// is clamped only at the top.
void SampleAxis::Build(int texels, int drawn, int from, int to)
{
    int count = std::max(0, to - from);
    nearest.resize(count);
    lo.resize(count);
    hi.resize(count);
    frac.resize(count);
    for (int k = 0; k < count; k++) {
        long long i = from + k;
        // centre in texels: (2i + 1) t / 2n; in 1/256 texel, less half a texel
        // for the bilinear grid whose nodes sit at texel centres.
        long long centre256 = (2 * i + 1) * texels * 128 / drawn;
        long long s = centre256 - 128;
        // Rounds down by hand because C++ division truncates toward zero; this keeps frac within
        // 0..255 for a negative s too.
        long long base = s >= 0 ? s / 256 : -((-s + 255) / 256);
        nearest[k] = (int)std::min<long long>(centre256 / 256, texels - 1);
        lo[k] = (int)std::clamp<long long>(base, 0, texels - 1);
        hi[k] = (int)std::clamp<long long>(base + 1, 0, texels - 1);
        frac[k] = (int)(s - base * 256);
    }
}

void SampleRow(const Sprite& texture, const SampleAxis& columns, const SampleAxis& rows, int row,
               bool bilinear, uint16_t* colour, uint16_t* mask)
{
    const uint16_t key = texture.key;
    const int tw = texture.width;
    const uint16_t* nearRow = &texture.pixels[(size_t)rows.nearest[row] * tw];
    const int n = (int)columns.nearest.size();
    if (!bilinear) {
        for (int k = 0; k < n; k++) {
            uint16_t t = nearRow[columns.nearest[k]];
            bool opaque = t != key;
            colour[k] = opaque ? t : 0;
            mask[k] = opaque ? 0xFFFF : 0;
        }
        return;
    }
    const uint16_t* loRow = &texture.pixels[(size_t)rows.lo[row] * tw];
    const uint16_t* hiRow = &texture.pixels[(size_t)rows.hi[row] * tw];
    const int fv = rows.frac[row];
    for (int k = 0; k < n; k++) {
        // The nearest texel alone decides transparency, so bilinear keeps the same outline as
        // nearest.
        if (nearRow[columns.nearest[k]] == key) {
            colour[k] = 0;
            mask[k] = 0;
            continue;
        }
        const int fu = columns.frac[k];
        const uint16_t texel[4] = {loRow[columns.lo[k]], loRow[columns.hi[k]],
                                   hiRow[columns.lo[k]], hiRow[columns.hi[k]]};
        // The four weights sum to 65536, so the sums below fit an int.
        const int weight[4] = {(256 - fu) * (256 - fv), fu * (256 - fv), (256 - fu) * fv, fu * fv};
        int total = 0, r = 0, g = 0, b = 0;
        for (int j = 0; j < 4; j++) {
            // Key texels drop out and the division by total rescales the rest, so the key colour
            // never tints an edge.
            if (texel[j] == key)
                continue;
            total += weight[j];
            r += weight[j] * (texel[j] >> 11);
            g += weight[j] * ((texel[j] >> 5) & 63);
            b += weight[j] * (texel[j] & 31);
        }
        // Total cannot be zero: the nearest texel is not the key here and weighs at least 128 *
        // 128.
        r = (r + total / 2) / total;
        g = (g + total / 2) / total;
        b = (b + total / 2) / total;
        colour[k] = (uint16_t)((r << 11) | (g << 5) | b);
        mask[k] = 0xFFFF;
    }
}

} // namespace kit
