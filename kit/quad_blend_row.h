// quad_blend_row.h -- the blend of one row for one vector width, written once
// over macros: quad_fast.cpp includes it for SSE2, quad_fast_avx2.cpp for AVX2
// and again for the 128-bit remainder. No include guard: one copy per width.
//
// Expects BLEND_NS (namespace name), VEC, LANES and the operations
// V_LOAD V_STORE V_SET1 V_AND V_OR V_ANDNOT V_ADD V_ADDS V_MIN V_MUL V_SRLI V_SLLI.

namespace kit {
namespace BLEND_NS {

// Saturating add per field: red sits at the top of the lane, so the unsigned
// saturating add clamps it; green and blue cannot overflow the lane and are
// clamped with a signed minimum.
static inline VEC Add565(VEC d, VEC s)
{
    const VEC R = V_SET1((short)0xF800), G = V_SET1(0x07E0), B = V_SET1(0x001F);
    VEC r = V_AND(V_ADDS(V_AND(d, R), V_AND(s, R)), R);
    VEC g = V_MIN(V_ADD(V_AND(d, G), V_AND(s, G)), G);
    VEC b = V_MIN(V_ADD(V_AND(d, B), V_AND(s, B)), B);
    return V_OR(r, V_OR(g, b));
}

// (x + 127) / 255 for x + 127 < 65535, as (y + 1 + (y >> 8)) >> 8.
static inline VEC Div255(VEC x)
{
    VEC y = V_ADD(x, V_SET1(127));
    return V_SRLI(V_ADD(V_ADD(y, V_SET1(1)), V_SRLI(y, 8)), 8);
}

// The general rule; the largest sum, 63 * 255 * 2 + 127, fits a signed lane.
static inline VEC Mix565(VEC d, VEC s, VEC fs, VEC fd)
{
    const VEC m5 = V_SET1(31), m6 = V_SET1(63);
    VEC r = V_ADD(V_MUL(V_SRLI(s, 11), fs), V_MUL(V_SRLI(d, 11), fd));
    VEC g = V_ADD(V_MUL(V_AND(V_SRLI(s, 5), m6), fs), V_MUL(V_AND(V_SRLI(d, 5), m6), fd));
    VEC b = V_ADD(V_MUL(V_AND(s, m5), fs), V_MUL(V_AND(d, m5), fd));
    r = V_MIN(Div255(r), m5);
    g = V_MIN(Div255(g), m6);
    b = V_MIN(Div255(b), m5);
    return V_OR(V_SLLI(r, 11), V_OR(V_SLLI(g, 5), b));
}

static inline VEC Select(VEC m, VEC yes, VEC no) { return V_OR(V_AND(m, yes), V_ANDNOT(m, no)); }

// Each blends the whole vectors of a row of n and returns how many pixels that was.
static inline int AddRow(uint16_t* d, const uint16_t* c, int n)
{
    int i = 0;
    for (; i + LANES <= n; i += LANES)
        V_STORE(d + i, Add565(V_LOAD(d + i), V_LOAD(c + i)));
    return i;
}

static inline int CopyRow(uint16_t* d, const uint16_t* c, const uint16_t* m, int n)
{
    int i = 0;
    for (; i + LANES <= n; i += LANES)
        V_STORE(d + i, Select(V_LOAD(m + i), V_LOAD(c + i), V_LOAD(d + i)));
    return i;
}

static inline int MixRow(uint16_t* d, const uint16_t* c, const uint16_t* m, int n, VEC vs, VEC vd)
{
    int i = 0;
    for (; i + LANES <= n; i += LANES) {
        VEC old = V_LOAD(d + i);
        V_STORE(d + i, Select(V_LOAD(m + i), Mix565(old, V_LOAD(c + i), vs, vd), old));
    }
    return i;
}

// The last k < LANES pixels of a row at least LANES long, as one vector that
// ends at the row's end: its first LANES - k lanes are done already and are
// written back unchanged.
static const uint16_t tailLanes[32] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
static inline VEC TailLanes(int k) { return V_LOAD(tailLanes + (16 - LANES) + k); }

static inline void AddTail(uint16_t* d, const uint16_t* c, VEC lanes)
{
    VEC old = V_LOAD(d);
    V_STORE(d, Select(lanes, Add565(old, V_LOAD(c)), old));
}

static inline void CopyTail(uint16_t* d, const uint16_t* c, const uint16_t* m, VEC lanes)
{
    V_STORE(d, Select(V_AND(lanes, V_LOAD(m)), V_LOAD(c), V_LOAD(d)));
}

static inline void MixTail(uint16_t* d, const uint16_t* c, const uint16_t* m, VEC lanes, VEC vs, VEC vd)
{
    VEC old = V_LOAD(d);
    V_STORE(d, Select(V_AND(lanes, V_LOAD(m)), Mix565(old, V_LOAD(c), vs, vd), old));
}

} // namespace BLEND_NS
} // namespace kit
