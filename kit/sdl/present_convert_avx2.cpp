// present_convert_avx2.cpp -- the AVX2 build of the widening: sixteen pixels at a time.
// The whole file is compiled for AVX2, so it includes nothing that other files share
// code with; WidenRow (present_convert.cpp) calls it only where the processor has AVX2.
#ifndef __clang__
#pragma GCC target("avx2")
#endif
#include "kit/sdl/present_widen.h"
#include <immintrin.h>
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

#define VEC __m256i
#define LANES 16
#define WIDEN_NS avx2
#define V_LOAD(p) _mm256_loadu_si256((const __m256i*)(p))
#define V_STORE(p, v) _mm256_storeu_si256((__m256i*)(p), v)
#define V_SET1 _mm256_set1_epi16
#define V_AND _mm256_and_si256
#define V_OR _mm256_or_si256
#define V_SRLI _mm256_srli_epi16
#define V_SLLI _mm256_slli_epi16
// unpack works within 128-bit halves: pixels 0-3 and 8-11, then 4-7 and 12-15.
#define V_INTERLEAVE(lo, hi, first, second)                  \
    do {                                                     \
        __m256i a = _mm256_unpacklo_epi16(lo, hi);           \
        __m256i b = _mm256_unpackhi_epi16(lo, hi);           \
        (first) = _mm256_permute2x128_si256(a, b, 0x20);     \
        (second) = _mm256_permute2x128_si256(a, b, 0x31);    \
    } while (0)
#include "kit/sdl/present_widen_row.h"

namespace kit {

void WidenRowAvx2(const uint16_t* source, int n, uint32_t* out, const PixelLayout& layout)
{
    const bool swap = layout.redShift == 0;
    int i = 0;
    if (layout.greenShift == 8 && (layout.fill & 0x00FFFFFFu) == 0 &&
        ((layout.redShift == 16 && layout.blueShift == 0) || (layout.redShift == 0 && layout.blueShift == 16)))
        i = avx2::WidenVectors(source, n, out, swap, (uint16_t)(layout.fill >> 16));
    for (; i < n; i++) {
        // WidenPixel, written out: this file shares no functions with the others.
        uint16_t p = source[i];
        uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        out[i] = (r << layout.redShift) | (g << layout.greenShift) | (b << layout.blueShift) | layout.fill;
    }
}

} // namespace kit

namespace kit {

void BlendRowsAvx2(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, int w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wv = _mm256_set1_epi16((short)w), iv = _mm256_set1_epi16((short)(128 - w));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        __m256i pa = _mm256_loadu_si256((const __m256i*)(a + x)), pb = _mm256_loadu_si256((const __m256i*)(b + x));
        // unpack works within each 128-bit half, and packus puts the halves back in place
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pa, zero), iv),
                                      _mm256_mullo_epi16(_mm256_unpacklo_epi8(pb, zero), wv));
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pa, zero), iv),
                                      _mm256_mullo_epi16(_mm256_unpackhi_epi8(pb, zero), wv));
        _mm256_storeu_si256((__m256i*)(out + x),
                            _mm256_packus_epi16(_mm256_srli_epi16(lo, 7), _mm256_srli_epi16(hi, 7)));
    }
    for (; x < n; x++) {
        uint32_t p = a[x], q = b[x];
        uint32_t rb = (((p & 0x00FF00FFu) * (128 - w) + (q & 0x00FF00FFu) * w) >> 7) & 0x00FF00FFu;
        uint32_t ag = ((((p >> 8) & 0x00FF00FFu) * (128 - w) + ((q >> 8) & 0x00FF00FFu) * w) >> 7) & 0x00FF00FFu;
        out[x] = rb | (ag << 8);
    }
}

} // namespace kit

#ifdef __clang__
#pragma clang attribute pop
#endif
