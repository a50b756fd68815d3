// random_algorithms.h -- the two published algorithms under the show's generator, each a
// pure function of the state it is handed, so that each can be checked on its own against
// its authors' outputs: SplitMix32 (a golden-ratio counter through MurmurHash3's 32-bit
// finaliser) fills the state, xoshiro128** 1.1 draws from it.
#pragma once
#include <cstdint>

namespace kit {

#define SPLITMIX32_STEP 0x9E3779B9u // 2^32 over the golden ratio

// MurmurHash3's finaliser: every bit of the result depends on every bit of z.
inline uint32_t Fmix32(uint32_t z)
{
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

inline uint32_t SplitMix32(uint32_t& counter) { return Fmix32(counter += SPLITMIX32_STEP); }

inline uint32_t RotateLeft32(uint32_t v, int k) { return (v << k) | (v >> (32 - k)); }

// The next output of xoshiro128**, the state advanced one step.
inline uint32_t Xoshiro128StarStar(uint32_t state[4])
{
    uint32_t result = RotateLeft32(state[1] * 5u, 7) * 9u;
    uint32_t t = state[1] << 9;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = RotateLeft32(state[3], 11);
    return result;
}

} // namespace kit
