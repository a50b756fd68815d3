// quad_blend.h -- the blending stage of the quad renderer: rectangles of cached
// samples blended onto the screen, with one SSE2 and one AVX2 build of the same
// integer rule (the AVX2 file is compiled for that instruction set alone, so
// this header pulls in nothing but fixed-width integers).
#pragma once
#include <cstdint>

namespace kit {

// rows x width samples onto the screen, per 5-6-5 channel where mask is set:
//   dest = min(channel max, (src * fs + dest * fd + 127) / 255); fs, fd 0..255.
// Transparent samples have colour 0 and mask 0.
struct BlendJob {
    uint16_t* dest;
    int destStride;                 // pixels from one screen row to the next
    const uint16_t* colour;
    const uint16_t* mask;
    int sourceStride;               // samples from one row to the next
    int width, rows;
    int fs, fd;
    bool opaqueBlack = false;       // every sample black with its mask set (the fade); colour, mask unused
};

void BlendRect(const BlendJob& job);      // the fastest build this processor runs
void BlendRectSse2(const BlendJob& job);
void BlendRectAvx2(const BlendJob& job);  // only where the processor has AVX2
void BlendAllowAvx2(bool allow);          // tests compare both builds

// Which loop a job needs; an opaque black source only scales what is there.
enum BlendRule { BLEND_RULE_NONE, BLEND_RULE_ADD, BLEND_RULE_COPY, BLEND_RULE_MIX, BLEND_RULE_FADE };
static inline BlendRule BlendRuleOf(const BlendJob& job)
{
    if (job.width <= 0 || job.rows <= 0 || (job.fs == 0 && job.fd == 255))
        return BLEND_RULE_NONE;
    if (job.opaqueBlack)
        return job.fd == 255 ? BLEND_RULE_NONE : BLEND_RULE_FADE;
    if (job.fs == 255 && job.fd == 255)
        return BLEND_RULE_ADD; // transparent samples are 0 and add nothing
    if (job.fs == 255 && job.fd == 0)
        return BLEND_RULE_COPY;
    return BLEND_RULE_MIX;
}

static inline uint16_t BlendPixel(uint16_t d, uint16_t s, int fs, int fd)
{
    int r = ((s >> 11) * fs + (d >> 11) * fd + 127) / 255;
    int g = (((s >> 5) & 63) * fs + ((d >> 5) & 63) * fd + 127) / 255;
    int b = ((s & 31) * fs + (d & 31) * fd + 127) / 255;
    r = r > 31 ? 31 : r;
    g = g > 63 ? 63 : g;
    b = b > 31 ? 31 : b;
    return (uint16_t)((r << 11) | (g << 5) | b);
}

// Rows narrower than any vector, one pixel at a time, by the job's rule.
template <int RULE> static inline void BlendShortRows(const BlendJob& job)
{
    uint16_t* d = job.dest;
    const uint16_t* c = job.colour;
    const uint16_t* m = job.mask;
    for (int row = 0; row < job.rows; row++, d += job.destStride) {
        for (int i = 0; i < job.width; i++)
            if (RULE == BLEND_RULE_FADE)
                d[i] = BlendPixel(d[i], 0, job.fs, job.fd);
            else if (m[i])
                d[i] = BlendPixel(d[i], c[i], job.fs, job.fd);
        if (RULE != BLEND_RULE_FADE)
            c += job.sourceStride, m += job.sourceStride;
    }
}

} // namespace kit
