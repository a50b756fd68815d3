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

// One blend rule over a rectangle: eight pixels at a time, then the rest of a
// row as one vector ending at its end; rows shorter than a vector one pixel at a time.
struct AddOp {
    int Row(uint16_t* d, const uint16_t* c, const uint16_t*, int n) const { return sse2::AddRow(d, c, n); }
    void Tail(uint16_t* d, const uint16_t* c, const uint16_t*, __m128i lanes) const { sse2::AddTail(d, c, lanes); }
};
struct CopyOp {
    int Row(uint16_t* d, const uint16_t* c, const uint16_t* m, int n) const { return sse2::CopyRow(d, c, m, n); }
    void Tail(uint16_t* d, const uint16_t* c, const uint16_t* m, __m128i lanes) const
    {
        sse2::CopyTail(d, c, m, lanes);
    }
};
struct MixOp {
    __m128i vs, vd;
    int Row(uint16_t* d, const uint16_t* c, const uint16_t* m, int n) const
    {
        return sse2::MixRow(d, c, m, n, vs, vd);
    }
    void Tail(uint16_t* d, const uint16_t* c, const uint16_t* m, __m128i lanes) const
    {
        sse2::MixTail(d, c, m, lanes, vs, vd);
    }
};

template <typename Op> static void Rect(const BlendJob& job, const Op& op)
{
    const int n = job.width, fs = job.fs, fd = job.fd, rows = job.rows;
    const int destStride = job.destStride, sourceStride = job.sourceStride;
    uint16_t* d = job.dest;
    const uint16_t* c = job.colour;
    const uint16_t* m = job.mask;
    if (n < 8) {
        for (int row = 0; row < rows; row++, d += destStride, c += sourceStride, m += sourceStride)
            for (int i = 0; i < n; i++)
                if (m[i])
                    d[i] = BlendPixel(d[i], c[i], fs, fd);
        return;
    }
    const int rest = n % 8;
    const __m128i lanes = sse2::TailLanes(rest);
    for (int row = 0; row < rows; row++, d += destStride, c += sourceStride, m += sourceStride) {
        op.Row(d, c, m, n);
        if (rest)
            op.Tail(d + n - 8, c + n - 8, m + n - 8, lanes);
    }
}

void BlendRectSse2(const BlendJob& job)
{
    if (job.width <= 0 || (job.fs == 0 && job.fd == 255))
        return;
    if (job.fs == 255 && job.fd == 255)
        Rect(job, AddOp()); // transparent samples are 0 and add nothing
    else if (job.fs == 255 && job.fd == 0)
        Rect(job, CopyOp());
    else
        Rect(job, MixOp{_mm_set1_epi16((short)job.fs), _mm_set1_epi16((short)job.fd)});
}

} // namespace kit
