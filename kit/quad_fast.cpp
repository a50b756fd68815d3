// quad_fast.cpp -- blending rectangles of quad samples onto the 5-6-5 screen,
// eight pixels at a time with SSE2, and the choice of the AVX2 build where the
// processor has it. Every path computes exactly BlendPixel's rule.
#include "kit/quad_blend.h"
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
#define V_SRLI _mm_srli_epi16
#define V_SLLI _mm_slli_epi16
#include "kit/quad_blend_row.h"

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

struct AddOp {
    static int Row(uint16_t* d, const uint16_t* c, const uint16_t*, int n, int, int) { return sse2::AddRow(d, c, n); }
};
struct CopyOp {
    static int Row(uint16_t* d, const uint16_t* c, const uint16_t* m, int n, int, int) { return sse2::CopyRow(d, c, m, n); }
};
struct MixOp {
    static int Row(uint16_t* d, const uint16_t* c, const uint16_t* m, int n, int fs, int fd) { return sse2::MixRow(d, c, m, n, fs, fd); }
};

template <typename Op> static void Rect(const BlendJob& job)
{
    const int n = job.width, fs = job.fs, fd = job.fd;
    uint16_t* d = job.dest;
    const uint16_t* c = job.colour;
    const uint16_t* m = job.mask;
    for (int row = 0; row < job.rows; row++, d += job.destStride, c += job.sourceStride, m += job.sourceStride) {
        for (int i = Op::Row(d, c, m, n, fs, fd); i < n; i++)
            if (m[i])
                d[i] = BlendPixel(d[i], c[i], fs, fd);
    }
}

void BlendRectSse2(const BlendJob& job)
{
    if (job.width <= 0 || (job.fs == 0 && job.fd == 255))
        return;
    if (job.fs == 255 && job.fd == 255)
        Rect<AddOp>(job); // transparent samples are 0 and add nothing
    else if (job.fs == 255 && job.fd == 0)
        Rect<CopyOp>(job);
    else
        Rect<MixOp>(job);
}

} // namespace kit
