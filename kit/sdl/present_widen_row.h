// present_widen_row.h -- 5-6-5 pixels widened to 32 bits for one vector width, written
// once over macros: present_convert.cpp includes it for SSE2, present_convert_avx2.cpp
// for AVX2. No include guard: one copy per width.
//
// Expects WIDEN_NS, VEC, LANES, V_LOAD, V_STORE, V_SET1, V_AND, V_OR, V_SRLI, V_SLLI
// and V_INTERLEAVE(lo, hi, first, second): the 32-bit pixels of 16-bit halves, in order.

namespace kit {
namespace WIDEN_NS {

// Each 8-bit channel is its 5 or 6 bits with the top bits repeated below them
// (Widen565). `swap` puts red in the low byte; `fillHigh` is the top 16 bits or'd in.
static inline int WidenVectors(const uint16_t* s, int n, uint32_t* out, bool swap, uint16_t fillHigh)
{
    const VEC f8 = V_SET1(0xF8), b7 = V_SET1(7), gHigh = V_SET1((short)0xFC00), gLow = V_SET1(0x0300);
    const VEC fill = V_SET1((short)fillHigh);
    int i = 0;
    for (; i + LANES <= n; i += LANES) {
        VEC p = V_LOAD(s + i);
        VEC r = V_OR(V_AND(V_SRLI(p, 8), f8), V_SRLI(p, 13));
        VEC b = V_OR(V_AND(V_SLLI(p, 3), f8), V_AND(V_SRLI(p, 2), b7));
        VEC g = V_OR(V_AND(V_SLLI(p, 5), gHigh), V_AND(V_SRLI(p, 1), gLow)); // green already in the high byte
        VEC lo = V_OR(swap ? r : b, g), hi = V_OR(swap ? b : r, fill);
        VEC first, second;
        V_INTERLEAVE(lo, hi, first, second);
        V_STORE(out + i, first);
        V_STORE(out + i + LANES / 2, second);
    }
    return i;
}

} // namespace WIDEN_NS
} // namespace kit
