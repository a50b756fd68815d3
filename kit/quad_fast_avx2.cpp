// quad_fast_avx2.cpp -- the AVX2 build of the quad blend: sixteen pixels at a
// time, the remaining eight with the same code at 128 bits. The whole file is
// compiled for AVX2, so it includes nothing that other files share code with;
// BlendRect (quad_fast.cpp) calls it only where the processor has AVX2.
#ifndef __clang__
#pragma GCC target("avx2")
#endif
#include "kit/internal/quad_blend.h"
#include <immintrin.h>
#ifdef __clang__
// clang ignores the GCC pragma; this gives every function below the same target.
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

#define VEC __m256i
#define LANES 16
#define BLEND_NS avx2
#define V_LOAD(p) _mm256_loadu_si256((const __m256i*)(p))
#define V_STORE(p, v) _mm256_storeu_si256((__m256i*)(p), v)
#define V_SET1 _mm256_set1_epi16
#define V_AND _mm256_and_si256
#define V_OR _mm256_or_si256
#define V_ANDNOT _mm256_andnot_si256
#define V_ADD _mm256_add_epi16
#define V_ADDS _mm256_adds_epu16
#define V_MIN _mm256_min_epi16
#define V_MUL _mm256_mullo_epi16
#define V_MULHI _mm256_mulhi_epu16
#define V_SRLI _mm256_srli_epi16
#define V_SLLI _mm256_slli_epi16
#include "kit/internal/quad_blend_row.h"

#undef VEC
#undef LANES
#undef BLEND_NS
#undef V_LOAD
#undef V_STORE
#undef V_SET1
#undef V_AND
#undef V_OR
#undef V_ANDNOT
#undef V_ADD
#undef V_ADDS
#undef V_MIN
#undef V_MUL
#undef V_MULHI
#undef V_SRLI
#undef V_SLLI
#define VEC __m128i
#define LANES 8
#define BLEND_NS vex128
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

// One blend rule over a rectangle: sixteen pixels at a time, then eight, then
// the rest of a row as one vector ending at its end; rows shorter than eight
// pixels one pixel at a time.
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
    const avx2::Consts K(fs, fd);
    const vex128::Consts k(fs, fd);
    const int wideEnd = n & ~15, rest = n & 7, back = n - 8;
    const bool narrow = (n & 8) != 0;
    const __m128i lanes = vex128::TailLanes(rest);
    // The fade reads no samples: its colour and mask stay null.
    const int step = RULE == BLEND_RULE_FADE ? 0 : sourceStride;
    for (int row = 0; row < rows; row++, d += destStride, c += step, m += step) {
        for (int i = 0; i < wideEnd; i += 16)
            avx2::RuleAt<RULE>(d, c, m, i, K);
        if (narrow)
            vex128::RuleAt<RULE>(d, c, m, wideEnd, k);
        if (rest)
            vex128::RuleTail<RULE>(d, c, m, back, lanes, k);
    }
}

// Additive rows under 48 pixels (the sparks) with the shape of a row fixed: WIDE
// vectors of sixteen, NARROW one of eight, TAIL the rest; nothing per row but the blend
// and two pointer steps.
template <int WIDE, bool NARROW, bool TAIL> static void AddRows(const BlendJob& job)
{
    const avx2::Consts K(255, 255);
    const vex128::Consts k(255, 255);
    const int n = job.width, destStride = job.destStride, sourceStride = job.sourceStride, back = n - 8;
    const __m128i lanes = vex128::TailLanes(n & 7);
    uint16_t* d = job.dest;
    const uint16_t* c = job.colour;
    for (int row = job.rows; row > 0; row--, d += destStride, c += sourceStride) {
#pragma GCC unroll 8
        for (int i = 0; i < WIDE; i++)
            avx2::AddAt(d + 16 * i, c + 16 * i, K);
        if (NARROW)
            vex128::AddAt(d + 16 * WIDE, c + 16 * WIDE, k);
        if (TAIL)
            vex128::AddTail(d + back, c + back, lanes, k);
    }
}

static void AddRect(const BlendJob& job)
{
    const bool tail = (job.width & 7) != 0;
    switch (job.width < 48 ? job.width >> 3 : 0) {
    case 1: tail ? AddRows<0, true, true>(job) : AddRows<0, true, false>(job); break;
    case 2: tail ? AddRows<1, false, true>(job) : AddRows<1, false, false>(job); break;
    case 3: tail ? AddRows<1, true, true>(job) : AddRows<1, true, false>(job); break;
    case 4: tail ? AddRows<2, false, true>(job) : AddRows<2, false, false>(job); break;
    case 5: tail ? AddRows<2, true, true>(job) : AddRows<2, true, false>(job); break;
    default: Rect<BLEND_RULE_ADD>(job); break;
    }
}

void BlendRectAvx2(const BlendJob& job)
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
#ifdef __clang__
#pragma clang attribute pop
#endif
