// widen565.cpp -- 5-6-5 pixels to 8-bit bytes for the picture and video writers: eight
// pixels a step with SSSE3 where the processor has it, the plain loop elsewhere, the
// same bytes either way (each channel's top bits repeated into its low ones).
#include "kit/internal/groups.h"
#include "kit/png_write.h"
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define WIDEN_SSSE3 1
#endif

namespace kit {

// Byte order of the output: red first (PNG, rgb24) or blue first (bgr24).
enum WidenOrder { WIDEN_RGB, WIDEN_BGR };

template <WidenOrder order>
static void WidenPlain(const uint16_t* pixels, size_t count, uint8_t* out)
{
    const int r = order == WIDEN_RGB ? 0 : 2, b = 2 - r;
    for (size_t i = 0; i < count; i++) {
        uint32_t c = Widen565(pixels[i]);
        out[i * 3 + r] = (uint8_t)(c & 255);
        out[i * 3 + 1] = (uint8_t)((c >> 8) & 255);
        out[i * 3 + b] = (uint8_t)((c >> 16) & 255);
    }
}

#ifdef WIDEN_SSSE3
// The shuffle that takes output byte k from [r0..r7 g0..g7] (first) or [b0..b7 ..] (second).
template <WidenOrder order>
static __m128i WidenMask(int firstByte, bool fromBlue)
{
    alignas(16) int8_t m[16];
    for (int k = 0; k < 16; k++) {
        int byte = firstByte + k, pixel = byte / 3, channel = byte % 3;
        if (order == WIDEN_BGR)
            channel = 2 - channel;             // 0 red, 1 green, 2 blue
        m[k] = -128;                           // zero
        if (byte < 24 && fromBlue && channel == 2)
            m[k] = (int8_t)pixel;
        if (byte < 24 && !fromBlue && channel < 2)
            m[k] = (int8_t)(pixel + 8 * channel);
    }
    return _mm_load_si128((const __m128i*)m);
}

template <WidenOrder order>
__attribute__((target("ssse3"))) static void WidenSsse3(const uint16_t* pixels, size_t count, uint8_t* out)
{
    static const __m128i low0 = WidenMask<order>(0, false), blue0 = WidenMask<order>(0, true);
    static const __m128i low1 = WidenMask<order>(16, false), blue1 = WidenMask<order>(16, true);
    const __m128i five = _mm_set1_epi16(31), six = _mm_set1_epi16(63);
    size_t i = 0;
    for (; i + 8 <= count; i += 8, out += 24) {
        __m128i p = _mm_loadu_si128((const __m128i*)(pixels + i));
        __m128i r = _mm_srli_epi16(p, 11);
        __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), six);
        __m128i b = _mm_and_si128(p, five);
        r = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
        g = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
        b = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
        __m128i rg = _mm_packus_epi16(r, g), bb = _mm_packus_epi16(b, b);
        __m128i first = _mm_or_si128(_mm_shuffle_epi8(rg, low0), _mm_shuffle_epi8(bb, blue0));
        __m128i second = _mm_or_si128(_mm_shuffle_epi8(rg, low1), _mm_shuffle_epi8(bb, blue1));
        _mm_storeu_si128((__m128i*)out, first);
        _mm_storel_epi64((__m128i*)(out + 16), second);
    }
    WidenPlain<order>(pixels + i, count - i, out);
}
#endif

template <WidenOrder order>
static void Widen(const uint16_t* pixels, size_t count, uint8_t* out)
{
#ifdef WIDEN_SSSE3
    static const bool hasSsse3 = __builtin_cpu_supports("ssse3");
    if (hasSsse3)
        return WidenSsse3<order>(pixels, count, out);
#endif
    WidenPlain<order>(pixels, count, out);
}

void Widen565Rows(const uint16_t* pixels, size_t count, uint8_t* rgb) { Widen<WIDEN_RGB>(pixels, count, rgb); }
void Widen565RowsBgr(const uint16_t* pixels, size_t count, uint8_t* bgr) { Widen<WIDEN_BGR>(pixels, count, bgr); }

} // namespace kit
