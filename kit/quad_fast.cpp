// quad_fast.cpp -- blending rectangles of quad samples onto the 5-6-5 screen,
// eight pixels at a time with SSE2, and the choice of the AVX2 build where the
// processor has it. Every path computes exactly BlendPixel's rule.
#include "kit/internal/quad_blend.h"
#include <emmintrin.h>

#define VEC __m128i
#define LANES 8
#define BLEND_NS sse2
#define V_LOAD(p) _mm_loadu_si128((const __m128i*)(p))
#define V_STORE(p, v) _mm_storeu_si128((__m128i*)(p), v)
#define V_SET1 _mm_set1_epi16
#define V_AND _mm_and_si128
#define V_OR _mm_or_si128
#define V_ANDNOT _mm_andnot_si128
#define V_ADD _mm_add_epi16
#define V_ADDS _mm_adds_epu16
#define V_MIN _mm_min_epi16
#define V_MUL _mm_mullo_epi16
#define V_MULHI _mm_mulhi_epu16
#define V_SRLI _mm_srli_epi16
#define V_SLLI _mm_slli_epi16
#include "kit/internal/quad_blend_row.h"

namespace kit {

static bool allowAvx2 = true;

void BlendAllowAvx2(bool allow) { allowAvx2 = allow; }

void BlendRect(const BlendJob& job)
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && allowAvx2)
        BlendRectAvx2(job);
    else
        BlendRectSse2(job);
}

// One blend rule over a rectangle: eight pixels at a time, then the rest of a
// row as one vector ending at its end; rows shorter than a vector one pixel at a time.
template <int RULE> static void Rect(const BlendJob& job)
{
    const int n = job.width, fs = job.fs, fd = job.fd, rows = job.rows;
    const int destStride = job.destStride, sourceStride = job.sourceStride;
    uint16_t* d = job.dest;
    const uint16_t* c = job.colour;
    const uint16_t* m = job.mask;
    if (n < 8) {
        BlendShortRows<RULE>(job);
        return;
    }
    const sse2::Consts k(fs, fd);
    const int body = n & ~7, rest = n & 7, back = n - 8;
    const __m128i lanes = sse2::TailLanes(rest);
    // The fade reads no samples: its colour and mask stay null.
    const int step = RULE == BLEND_RULE_FADE ? 0 : sourceStride;
    for (int row = 0; row < rows; row++, d += destStride, c += step, m += step) {
        for (int i = 0; i < body; i += 8)
            sse2::RuleAt<RULE>(d, c, m, i, k);
        if (rest)
            sse2::RuleTail<RULE>(d, c, m, back, lanes, k);
    }
}

// Additive rows under 48 pixels (the sparks) with the shape of a row fixed: VECTORS
// of eight, TAIL the rest; nothing per row but the blend and two pointer steps.
template <int VECTORS, bool TAIL> static void AddRows(const BlendJob& job)
{
    const sse2::Consts k(255, 255);
    const int n = job.width, destStride = job.destStride, sourceStride = job.sourceStride, back = n - 8;
    const __m128i lanes = sse2::TailLanes(n & 7);
    uint16_t* d = job.dest;
    const uint16_t* c = job.colour;
    for (int row = job.rows; row > 0; row--, d += destStride, c += sourceStride) {
#pragma GCC unroll 8
        for (int i = 0; i < VECTORS; i++)
            sse2::AddAt(d + 8 * i, c + 8 * i, k);
        if (TAIL)
            sse2::AddTail(d + back, c + back, lanes, k);
    }
}

static void AddRect(const BlendJob& job)
{
    const bool tail = (job.width & 7) != 0;
    switch (job.width < 48 ? job.width >> 3 : 0) {
    case 1: tail ? AddRows<1, true>(job) : AddRows<1, false>(job); break;
    case 2: tail ? AddRows<2, true>(job) : AddRows<2, false>(job); break;
    case 3: tail ? AddRows<3, true>(job) : AddRows<3, false>(job); break;
    case 4: tail ? AddRows<4, true>(job) : AddRows<4, false>(job); break;
    case 5: tail ? AddRows<5, true>(job) : AddRows<5, false>(job); break;
    default: Rect<BLEND_RULE_ADD>(job); break;
    }
}

void BlendRectSse2(const BlendJob& job)
{
    switch (BlendRuleOf(job)) {
    case BLEND_RULE_ADD: AddRect(job); break;
    case BLEND_RULE_COPY: Rect<BLEND_RULE_COPY>(job); break;
    case BLEND_RULE_MIX: Rect<BLEND_RULE_MIX>(job); break;
    case BLEND_RULE_FADE: Rect<BLEND_RULE_FADE>(job); break;
    default: break;
    }
}

} // namespace kit
