// quad_fast.cpp -- blending rows of quad samples onto the 5-6-5 screen, eight
// pixels at a time with SSE2. Every path computes exactly the per-channel rule
// of BlendRow (quad_raster.h); the scalar tail is the same rule one pixel at a time.
#include "kit/quad_raster.h"
#include <emmintrin.h>

namespace kit {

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

// Saturating add per field: red sits at the top of the lane, so the unsigned
// saturating add clamps it; green and blue cannot overflow the lane and are
// clamped with a minimum.
static inline __m128i Add565(__m128i d, __m128i s)
{
    const __m128i R = _mm_set1_epi16((short)0xF800), G = _mm_set1_epi16(0x07E0),
                  B = _mm_set1_epi16(0x001F);
    __m128i r = _mm_and_si128(_mm_adds_epu16(_mm_and_si128(d, R), _mm_and_si128(s, R)), R);
    __m128i g = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(d, G), _mm_and_si128(s, G)), G);
    __m128i b = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(d, B), _mm_and_si128(s, B)), B);
    return _mm_or_si128(r, _mm_or_si128(g, b));
}

// (x + 127) / 255 for 0 <= x + 127 < 65535, as (y + 1 + (y >> 8)) >> 8.
static inline __m128i Div255(__m128i x)
{
    __m128i y = _mm_add_epi16(x, _mm_set1_epi16(127));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(y, _mm_set1_epi16(1)), _mm_srli_epi16(y, 8)), 8);
}

// The general rule; the largest sum, 63 * 255 * 2 + 127, fits a signed lane.
static inline __m128i Mix565(__m128i d, __m128i s, __m128i fs, __m128i fd)
{
    const __m128i m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63);
    __m128i r = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(s, 11), fs),
                              _mm_mullo_epi16(_mm_srli_epi16(d, 11), fd));
    __m128i g = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(s, 5), m6), fs),
                              _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, 5), m6), fd));
    __m128i b = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(s, m5), fs),
                              _mm_mullo_epi16(_mm_and_si128(d, m5), fd));
    r = _mm_min_epi16(Div255(r), m5);
    g = _mm_min_epi16(Div255(g), m6);
    b = _mm_min_epi16(Div255(b), m5);
    return _mm_or_si128(_mm_slli_epi16(r, 11), _mm_or_si128(_mm_slli_epi16(g, 5), b));
}

static inline __m128i Load(const uint16_t* p) { return _mm_loadu_si128((const __m128i*)p); }
static inline void Store(uint16_t* p, __m128i v) { _mm_storeu_si128((__m128i*)p, v); }
static inline __m128i Select(__m128i m, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(m, yes), _mm_andnot_si128(m, no));
}

void BlendRow(uint16_t* dest, const uint16_t* colour, const uint16_t* mask, int n, int fs, int fd)
{
    int i = 0;
    if (fs == 0 && fd == 255)
        return;
    if (fs == 255 && fd == 255) {
        // Transparent samples are 0 and add nothing: the mask is not needed.
        for (; i + 8 <= n; i += 8)
            Store(dest + i, Add565(Load(dest + i), Load(colour + i)));
    } else if (fs == 255 && fd == 0) {
        for (; i + 8 <= n; i += 8)
            Store(dest + i, Select(Load(mask + i), Load(colour + i), Load(dest + i)));
    } else {
        const __m128i vs = _mm_set1_epi16((short)fs), vd = _mm_set1_epi16((short)fd);
        for (; i + 8 <= n; i += 8) {
            __m128i d = Load(dest + i);
            Store(dest + i, Select(Load(mask + i), Mix565(d, Load(colour + i), vs, vd), d));
        }
    }
    for (; i < n; i++)
        if (mask[i])
            dest[i] = BlendPixel(dest[i], colour[i], fs, fd);
}

} // namespace kit
