// quad_fast_avx2.cpp -- the AVX2 build of the quad blend: sixteen pixels at a
// time, the remaining eight with the same code at 128 bits. The whole file is
// compiled for AVX2, so it includes nothing that other files share code with;
// BlendRect (quad_fast.cpp) calls it only where the processor has AVX2.
#ifndef __clang__
#pragma GCC target("avx2")
#endif
#include "kit/quad_blend.h"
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
#define V_SRLI _mm256_srli_epi16
#define V_SLLI _mm256_slli_epi16
#include "kit/quad_blend_row.h"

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
#define V_SRLI _mm_srli_epi16
#define V_SLLI _mm_slli_epi16
#include "kit/quad_blend_row.h"

namespace kit {

// One blend rule over a rectangle: sixteen pixels at a time, then eight, then
// the rest of a row as one vector ending at its end; rows shorter than eight
// pixels one pixel at a time.
struct AddOp {
    int Wide(uint16_t* d, const uint16_t* c, const uint16_t*, int n) const { return avx2::AddRow(d, c, n); }
    int Narrow(uint16_t* d, const uint16_t* c, const uint16_t*, int n) const { return vex128::AddRow(d, c, n); }
    void Tail(uint16_t* d, const uint16_t* c, const uint16_t*, __m128i lanes) const
    {
        vex128::AddTail(d, c, lanes);
    }
};
struct CopyOp {
    int Wide(uint16_t* d, const uint16_t* c, const uint16_t* m, int n) const { return avx2::CopyRow(d, c, m, n); }
    int Narrow(uint16_t* d, const uint16_t* c, const uint16_t* m, int n) const
    {
        return vex128::CopyRow(d, c, m, n);
    }
    void Tail(uint16_t* d, const uint16_t* c, const uint16_t* m, __m128i lanes) const
    {
        vex128::CopyTail(d, c, m, lanes);
    }
};
struct MixOp {
    __m256i vs, vd;
    int Wide(uint16_t* d, const uint16_t* c, const uint16_t* m, int n) const
    {
        return avx2::MixRow(d, c, m, n, vs, vd);
    }
    int Narrow(uint16_t* d, const uint16_t* c, const uint16_t* m, int n) const
    {
        return vex128::MixRow(d, c, m, n, _mm256_castsi256_si128(vs), _mm256_castsi256_si128(vd));
    }
    void Tail(uint16_t* d, const uint16_t* c, const uint16_t* m, __m128i lanes) const
    {
        vex128::MixTail(d, c, m, lanes, _mm256_castsi256_si128(vs), _mm256_castsi256_si128(vd));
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
    const int wideEnd = n & ~15, rest = n % 8;
    const bool narrow = n % 16 >= 8;
    const __m128i lanes = vex128::TailLanes(rest);
    for (int row = 0; row < rows; row++, d += destStride, c += sourceStride, m += sourceStride) {
        if (wideEnd)
            op.Wide(d, c, m, wideEnd);
        if (narrow)
            op.Narrow(d + wideEnd, c + wideEnd, m + wideEnd, 8);
        if (rest)
            op.Tail(d + n - 8, c + n - 8, m + n - 8, lanes);
    }
}

void BlendRectAvx2(const BlendJob& job)
{
    if (job.width <= 0 || (job.fs == 0 && job.fd == 255))
        return;
    if (job.fs == 255 && job.fd == 255)
        Rect(job, AddOp()); // transparent samples are 0 and add nothing
    else if (job.fs == 255 && job.fd == 0)
        Rect(job, CopyOp());
    else
        Rect(job, MixOp{_mm256_set1_epi16((short)job.fs), _mm256_set1_epi16((short)job.fd)});
}

} // namespace kit
#ifdef __clang__
#pragma clang attribute pop
#endif
