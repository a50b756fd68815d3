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

#define WIDE_NS avx2
#define WIDE_LANES 16
#define NARROW_NS vex128
#define NARROW_CONSTS(wide, fs, fd) vex128::Consts(fs, fd)
#include "kit/internal/quad_blend_rect.h"

namespace kit {

void BlendRectAvx2(const BlendJob& job) { BlendRectByRule(job); }

} // namespace kit
#ifdef __clang__
#pragma clang attribute pop
#endif
