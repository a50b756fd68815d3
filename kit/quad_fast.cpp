// quad_fast.cpp -- blending rectangles of quad samples onto the 5-6-5 screen,
// eight pixels at a time with SSE2, and the choice of the AVX2 build where the
// processor has it. Every path computes exactly BlendPixel's rule.
#include "kit/internal/kit_state.h"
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

#define WIDE_NS sse2
#define WIDE_LANES 8
#define NARROW_NS sse2
#define NARROW_CONSTS(wide, fs, fd) (wide)
#include "kit/internal/quad_blend_rect.h"

namespace kit {

void BlendAllowAvx2(bool allow) { groups.blendAvx2 = allow; }

void BlendRect(const BlendJob& job)
{
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && groups.blendAvx2)
        BlendRectAvx2(job);
    else
        BlendRectSse2(job);
}

void BlendRectSse2(const BlendJob& job) { BlendRectByRule(job); }

} // namespace kit
