// random.cpp -- the show's generator: xoshiro128** seeded through splitmix32, a fixed
// algorithm in plain 32-bit integer arithmetic, so every machine draws the same numbers.
#include "kit/random.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/random_algorithms.h"
#include "kit/internal/trace.h"
#include <ctime>

using kit::groups;

static void Seed(uint32_t seed)
{
    uint32_t counter = seed;
    for (uint32_t& s : groups.generator.state)
        s = kit::SplitMix32(counter);
    groups.generator.seeded = true;
}

static uint32_t Next()
{
    if (!groups.generator.seeded)
        Seed((uint32_t)std::time(nullptr)); // until the show reseeds, the clock decides
    return kit::Xoshiro128StarStar(groups.generator.state);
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
