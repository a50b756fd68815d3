// quad_blend_row.h -- the blend of one row for one vector width, written once
// over macros: quad_fast.cpp includes it for SSE2, quad_fast_avx2.cpp for AVX2
// and again for the 128-bit remainder. No include guard: one copy per width.
//
// Expects BLEND_NS (namespace name), VEC, LANES and the operations
// V_LOAD V_STORE V_SET1 V_AND V_OR V_ANDNOT V_ADD V_ADDS V_MIN V_MUL V_MULHI V_SRLI V_SLLI.

namespace kit {
namespace BLEND_NS {

// The constants every rule needs, made once per rectangle and passed down. The empty
// asm makes each an opaque value, so that the compiler keeps it in a register instead
// of building it again inside the loops.
#define V_KEEP(v) __asm__("" : "+x"(v))
struct Consts {
    VEC red, green, blue, m6, round, by257, fs, fd;
    Consts(int s, int d)
        : red(V_SET1((short)0xF800)), green(V_SET1(0x07E0)), blue(V_SET1(0x001F)), m6(V_SET1(63)),
          round(V_SET1(128)), by257(V_SET1(257)), fs(V_SET1((short)s)), fd(V_SET1((short)d))
    {
        V_KEEP(red);
        V_KEEP(green);
        V_KEEP(blue);
        V_KEEP(m6);
        V_KEEP(round);
        V_KEEP(by257);
        V_KEEP(fs);
        V_KEEP(fd);
    }
};
#undef V_KEEP

// Saturating add per field: red sits at the top of the lane, so the unsigned
// saturating add clamps it (green and blue of d below it never carry into it);
// green and blue cannot overflow the lane and are clamped with a signed minimum.
static inline VEC Add565(VEC d, VEC s, const Consts& k)
{
    VEC r = V_AND(V_ADDS(V_AND(s, k.red), d), k.red);
    VEC g = V_MIN(V_ADD(V_AND(d, k.green), V_AND(s, k.green)), k.green);
    VEC b = V_MIN(V_ADD(V_AND(d, k.blue), V_AND(s, k.blue)), k.blue);
    return V_OR(r, V_OR(g, b));
}

// (x + 127) / 255 as the high half of (x + 128) * 257: exact for every x below 65408.
static inline VEC Div255(VEC x, const Consts& k) { return V_MULHI(V_ADD(x, k.round), k.by257); }

// The general rule; the largest sum, 63 * 255 * 2 + 127, fits a signed lane.
static inline VEC Mix565(VEC d, VEC s, const Consts& k)
{
    VEC r = V_ADD(V_MUL(V_SRLI(s, 11), k.fs), V_MUL(V_SRLI(d, 11), k.fd));
    VEC g = V_ADD(V_MUL(V_AND(V_SRLI(s, 5), k.m6), k.fs), V_MUL(V_AND(V_SRLI(d, 5), k.m6), k.fd));
    VEC b = V_ADD(V_MUL(V_AND(s, k.blue), k.fs), V_MUL(V_AND(d, k.blue), k.fd));
    r = V_MIN(Div255(r, k), k.blue);
    g = V_MIN(Div255(g, k), k.m6);
    b = V_MIN(Div255(b, k), k.blue);
    return V_OR(V_SLLI(r, 11), V_OR(V_SLLI(g, 5), b));
}

// The rule for an opaque black source: each field times fd / 255, which never
// exceeds the field, so nothing needs clamping.
static inline VEC Fade565(VEC d, const Consts& k)
{
    VEC r = Div255(V_MUL(V_SRLI(d, 11), k.fd), k);
    VEC g = Div255(V_MUL(V_AND(V_SRLI(d, 5), k.m6), k.fd), k);
    VEC b = Div255(V_MUL(V_AND(d, k.blue), k.fd), k);
    return V_OR(V_SLLI(r, 11), V_OR(V_SLLI(g, 5), b));
}

static inline VEC Select(VEC m, VEC yes, VEC no) { return V_OR(V_AND(m, yes), V_ANDNOT(m, no)); }

// One vector of each rule at d, c, m; `lanes` limits it to the lanes set (a tail).
static inline void AddAt(uint16_t* d, const uint16_t* c, const Consts& k)
{
    V_STORE(d, Add565(V_LOAD(d), V_LOAD(c), k));
}
static inline void AddTail(uint16_t* d, const uint16_t* c, VEC lanes, const Consts& k)
{
    VEC old = V_LOAD(d);
    V_STORE(d, Select(lanes, Add565(old, V_LOAD(c), k), old));
}
static inline void CopyAt(uint16_t* d, const uint16_t* c, const uint16_t* m)
{
    V_STORE(d, Select(V_LOAD(m), V_LOAD(c), V_LOAD(d)));
}
static inline void CopyTail(uint16_t* d, const uint16_t* c, const uint16_t* m, VEC lanes)
{
    V_STORE(d, Select(V_AND(lanes, V_LOAD(m)), V_LOAD(c), V_LOAD(d)));
}
static inline void MixAt(uint16_t* d, const uint16_t* c, const uint16_t* m, const Consts& k)
{
    VEC old = V_LOAD(d);
    V_STORE(d, Select(V_LOAD(m), Mix565(old, V_LOAD(c), k), old));
}
static inline void MixTail(uint16_t* d, const uint16_t* c, const uint16_t* m, VEC lanes, const Consts& k)
{
    VEC old = V_LOAD(d);
    V_STORE(d, Select(V_AND(lanes, V_LOAD(m)), Mix565(old, V_LOAD(c), k), old));
}
static inline void FadeAt(uint16_t* d, const Consts& k) { V_STORE(d, Fade565(V_LOAD(d), k)); }
static inline void FadeTail(uint16_t* d, VEC lanes, const Consts& k)
{
    VEC old = V_LOAD(d);
    V_STORE(d, Select(lanes, Fade565(old, k), old));
}

// One rule's vector at offset i of a row, and its tail from `back`: the rows of every
// vector width are written with these. The fade reads no colour or mask (both null).
template <int RULE>
static inline void RuleAt(uint16_t* d, const uint16_t* c, const uint16_t* m, int i, const Consts& k)
{
    if (RULE == BLEND_RULE_ADD)
        AddAt(d + i, c + i, k);
    else if (RULE == BLEND_RULE_COPY)
        CopyAt(d + i, c + i, m + i);
    else if (RULE == BLEND_RULE_MIX)
        MixAt(d + i, c + i, m + i, k);
    else
        FadeAt(d + i, k);
}
template <int RULE>
static inline void RuleTail(uint16_t* d, const uint16_t* c, const uint16_t* m, int back, VEC lanes, const Consts& k)
{
    if (RULE == BLEND_RULE_ADD)
        AddTail(d + back, c + back, lanes, k);
    else if (RULE == BLEND_RULE_COPY)
        CopyTail(d + back, c + back, m + back, lanes);
    else if (RULE == BLEND_RULE_MIX)
        MixTail(d + back, c + back, m + back, lanes, k);
    else
        FadeTail(d + back, lanes, k);
}

// The last k < LANES pixels of a row at least LANES long, as one vector that
// ends at the row's end: its first LANES - k lanes are done already and are
// written back unchanged.
static const uint16_t tailLanes[32] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
static inline VEC TailLanes(int k) { return V_LOAD(tailLanes + (16 - LANES) + k); }

} // namespace BLEND_NS
} // namespace kit
