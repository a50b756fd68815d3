// random.cpp -- the show's generator: xoshiro128** seeded through splitmix32, a fixed
// algorithm in plain 32-bit integer arithmetic, so every machine draws the same numbers.
#include "kit/random.h"
#include "kit/internal/trace.h"
#include <ctime>

static uint32_t state[4];
static bool seeded = false;

static uint32_t SplitMix32(uint32_t& x)
{
    uint32_t z = (x += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

static void Seed(uint32_t seed)
{
    uint32_t x = seed;
    for (uint32_t& s : state)
        s = SplitMix32(x);
    seeded = true;
}

static uint32_t Rotl(uint32_t v, int k) { return (v << k) | (v >> (32 - k)); }

static uint32_t Next()
{
    if (!seeded)
        Seed((uint32_t)std::time(nullptr)); // until the show reseeds, the clock decides
    uint32_t result = Rotl(state[1] * 5u, 7) * 9u;
    uint32_t t = state[1] << 9;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = Rotl(state[3], 11);
    return result;
}

int RandomUpTo(int n)
{
    KIT_TRACE("RandomUpTo", n);
    if (n <= 0)
        return 0;
    // Rejection sampling: draws above the largest multiple of the range are thrown
    // away, so every value 0..n is equally likely.
    uint32_t range = (uint32_t)n + 1u;
    uint32_t limit = UINT32_MAX - (UINT32_MAX % range + 1u) % range;
    uint32_t v;
    do
        v = Next();
    while (v > limit);
    return (int)(v % range);
}

void RandomReseed(uint32_t seed)
{
    KIT_TRACE("RandomReseed", (unsigned)seed);
    Seed(seed);
}
