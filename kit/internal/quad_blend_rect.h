// quad_blend_rect.h -- the rectangle loops of the quad blend, written once over two
// vector widths: quad_fast.cpp includes it with SSE2 for both, quad_fast_avx2.cpp with
// AVX2 for the wide one and its 128-bit half for the narrow one. No include guard: one
// copy a file, after quad_blend_row.h is included for each width.
//
// Expects WIDE_NS and WIDE_LANES (the widest vector's namespace and its pixels, 8 or 16),
// NARROW_NS (eight pixels: the last eight of a row and the tail), and
// NARROW_CONSTS(wide, fs, fd), the narrow vectors' constants: the wide ones themselves
// where both widths are one, so that no second set takes up registers.

namespace kit {

// One blend rule over a rectangle: WIDE_LANES pixels at a time, then eight where the
// widest vector leaves them, then the rest of a row as one vector ending at its end;
// rows shorter than eight pixels one pixel at a time.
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
    const WIDE_NS::Consts K(fs, fd);
    const NARROW_NS::Consts& k = NARROW_CONSTS(K, fs, fd);
    const int wideEnd = n & ~(WIDE_LANES - 1), rest = n & 7, back = n - 8;
    const bool narrow = WIDE_LANES > 8 && (n & 8) != 0;
    const __m128i lanes = NARROW_NS::TailLanes(rest);
    // The fade reads no samples: its colour and mask stay null.
    const int step = RULE == BLEND_RULE_FADE ? 0 : sourceStride;
    for (int row = 0; row < rows; row++, d += destStride, c += step, m += step) {
        for (int i = 0; i < wideEnd; i += WIDE_LANES)
            WIDE_NS::RuleAt<RULE>(d, c, m, i, K);
        if (narrow)
            NARROW_NS::RuleAt<RULE>(d, c, m, wideEnd, k);
        if (rest)
            NARROW_NS::RuleTail<RULE>(d, c, m, back, lanes, k);
    }
}

// Additive rows under 48 pixels (the sparks) with the shape of a row fixed: WIDE
// vectors of WIDE_LANES, NARROW one of eight, TAIL the rest; nothing per row but the
// blend and two pointer steps.
template <int WIDE, bool NARROW, bool TAIL> static void AddRows(const BlendJob& job)
{
    const WIDE_NS::Consts K(255, 255);
    const NARROW_NS::Consts& k = NARROW_CONSTS(K, 255, 255);
    const int n = job.width, destStride = job.destStride, sourceStride = job.sourceStride, back = n - 8;
    const __m128i lanes = NARROW_NS::TailLanes(n & 7);
    uint16_t* d = job.dest;
    const uint16_t* c = job.colour;
    for (int row = job.rows; row > 0; row--, d += destStride, c += sourceStride) {
#pragma GCC unroll 8
        for (int i = 0; i < WIDE; i++)
            WIDE_NS::AddAt(d + WIDE_LANES * i, c + WIDE_LANES * i, K);
        if (NARROW)
            NARROW_NS::AddAt(d + WIDE_LANES * WIDE, c + WIDE_LANES * WIDE, k);
        if (TAIL)
            NARROW_NS::AddTail(d + back, c + back, lanes, k);
    }
}

// A row of EIGHTS whole eights (and a tail or not) as wide vectors and one narrow one.
template <int EIGHTS> static inline void AddRowsOfEights(const BlendJob& job, bool tail)
{
    constexpr int wide = EIGHTS / (WIDE_LANES / 8);
    constexpr bool narrow = EIGHTS % (WIDE_LANES / 8) != 0;
    tail ? AddRows<wide, narrow, true>(job) : AddRows<wide, narrow, false>(job);
}

static void AddRect(const BlendJob& job)
{
    const bool tail = (job.width & 7) != 0;
    switch (job.width < 48 ? job.width >> 3 : 0) {
    case 1: AddRowsOfEights<1>(job, tail); break;
    case 2: AddRowsOfEights<2>(job, tail); break;
    case 3: AddRowsOfEights<3>(job, tail); break;
    case 4: AddRowsOfEights<4>(job, tail); break;
    case 5: AddRowsOfEights<5>(job, tail); break;
    default: Rect<BLEND_RULE_ADD>(job); break;
    }
}

// The job by its rule.
static void BlendRectByRule(const BlendJob& job)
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
