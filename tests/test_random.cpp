// The show's generator: its bounds, its uniformity, that a reseed repeats it, and its two
// algorithms against their published outputs.
#include "kit/random.h"
#include "kit/internal/random_algorithms.h"
#include <gtest/gtest.h>
#include <vector>

TEST(Random, StaysWithinBothEndsAndReachesThem)
{
    RandomReseed(0);
    for (int n : {1, 2, 4, 5, 10, 23, 37, 150, 350, 832}) {
        std::vector<int> seen(n + 1, 0);
        for (int i = 0; i < 200 * (n + 1); i++) {
            int v = RandomUpTo(n);
            ASSERT_GE(v, 0) << "n=" << n;
            ASSERT_LE(v, n) << "n=" << n;
            seen[v]++;
        }
        for (int v = 0; v <= n; v++)
            EXPECT_GT(seen[v], 0) << "value " << v << " of 0.." << n << " never drawn";
    }
}

TEST(Random, ZeroAndNegativeGiveZero)
{
    for (int n : {0, -1, -100})
        EXPECT_EQ(RandomUpTo(n), 0);
}

TEST(Random, IsUniformWithoutModuloBias)
{
    RandomReseed(12345);
    const int n = 2, draws = 300000;
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < draws; i++)
        counts[RandomUpTo(n)]++;
    for (int c : counts)
        EXPECT_NEAR(c, draws / 3, draws / 100); // within 1 %
}

TEST(Random, ReseedRepeatsTheSequence)
{
    RandomReseed(0);
    std::vector<int> first;
    for (int i = 0; i < 1000; i++)
        first.push_back(RandomUpTo(1000));
    RandomReseed(0);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(RandomUpTo(1000), first[i]) << "draw " << i;
    RandomReseed(1);
    int same = 0;
    for (int i = 0; i < 1000; i++)
        same += RandomUpTo(1000) == first[i];
    EXPECT_LT(same, 20);
}

// MurmurHash3_x86_32 of an empty key is the finaliser of the seed, and of the one byte 0
// with seed 0 the finaliser of 1: its published test vectors check the finaliser.
TEST(RandomAlgorithms, TheFinaliserGivesMurmurHash3sPublishedValues)
{
    struct {
        uint32_t in, out;
    } cases[] = {{0x00000000u, 0x00000000u}, {0xFBA4C795u, 0x6A396F08u}, {0xFFFFFFFFu, 0x81F16F39u},
                 {0x00000001u, 0x514E28B7u}};
    for (const auto& c : cases)
        EXPECT_EQ(kit::Fmix32(c.in), c.out) << std::hex << c.in;
}

// The counter steps by 2^32 / golden ratio: 0x9E3779B9, then its multiples mod 2^32.
TEST(RandomAlgorithms, SplitMixStepsTheCounterByTheGoldenRatio)
{
    uint32_t counter = 0;
    for (uint32_t expected : {0x9E3779B9u, 0x3C6EF372u, 0xDAA66D2Bu, 0x78DDE6E4u}) {
        uint32_t out = kit::SplitMix32(counter);
        EXPECT_EQ(counter, expected);
        EXPECT_EQ(out, kit::Fmix32(expected));
    }
}

// xoshiro128** 1.1 against the outputs of its authors' C code from two states. By hand,
// from {1, 2, 3, 4}: rotl(2 * 5, 7) * 9 = 11520; the step leaves s[1] = 2 ^ (3 ^ 1) = 0,
// so the next is 0.
TEST(RandomAlgorithms, XoshiroGivesItsAuthorsOutputs)
{
    struct {
        uint32_t state[4];
        std::vector<uint32_t> outputs;
    } cases[] = {
        {{1, 2, 3, 4},
         {11520u, 0u, 5927040u, 70819200u, 2031721883u, 1637235492u, 1287239034u, 3734860849u, 3729100597u,
          4258142804u}},
        {{0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0xDEADBEEFu},
         {2463954730u, 5524658u, 74256371u, 1905451993u, 3123413897u, 314453775u, 1263677054u, 1531511215u}},
    };
    for (auto& c : cases)
        for (size_t i = 0; i < c.outputs.size(); i++)
            EXPECT_EQ(kit::Xoshiro128StarStar(c.state), c.outputs[i]) << "output " << i;
}

// The state words after RandomReseed(seed), the four SplitMix32 outputs from the seed.
static void SeededState(uint32_t seed, uint32_t state[4])
{
    uint32_t counter = seed;
    for (int i = 0; i < 4; i++)
        state[i] = kit::SplitMix32(counter);
}

// A reseed fills the state by SplitMix32 from the seed, and a range that divides 2^32
// takes the output's low bits, none thrown away.
TEST(Random, ReseedStartsXoshiroFromSplitMix)
{
    for (uint32_t seed : {0u, 1u, 12345u}) {
        uint32_t state[4];
        SeededState(seed, state);
        RandomReseed(seed);
        for (int i = 0; i < 100; i++)
            ASSERT_EQ((uint32_t)RandomUpTo(1023), kit::Xoshiro128StarStar(state) % 1024u) << "seed " << seed << ", draw " << i;
    }
}

// Range 2^30 + 1 goes three times into 2^32 with 2^30 - 4 left over, so the draws from
// 3 * 2^30 + 3 up are thrown away (a quarter of them) and the others taken modulo the range.
TEST(Random, DrawsPastTheLastWholeRangeAreThrownAway)
{
    const uint32_t range = (1u << 30) + 1u, firstThrown = 3u * (1u << 30) + 3u;
    uint32_t state[4];
    SeededState(0, state);
    RandomReseed(0);
    int thrown = 0;
    for (int i = 0; i < 400; i++) {
        uint32_t v;
        while ((v = kit::Xoshiro128StarStar(state)) >= firstThrown)
            thrown++;
        ASSERT_EQ((uint32_t)RandomUpTo((int)(range - 1)), v % range) << "draw " << i;
    }
    EXPECT_GT(thrown, 50) << "the draws should have met the thrown-away band";
}
