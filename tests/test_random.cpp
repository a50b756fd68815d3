// The show's generator: its bounds, its uniformity and that a reseed repeats it.
#include "kit/random.h"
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

TEST(Random, SequenceAfterSeedZeroIsFixed)
{
    // The algorithm is fixed: after seed 0 the draws follow xoshiro128** seeded by
    // splitmix32, written out here once more from their published definitions.
    struct Ref {
        uint32_t s[4];
        static uint32_t Rotl(uint32_t v, int k) { return (v << k) | (v >> (32 - k)); }
        uint32_t Next()
        {
            uint32_t r = Rotl(s[1] * 5u, 7) * 9u, t = s[1] << 9;
            s[2] ^= s[0]; s[3] ^= s[1]; s[1] ^= s[2]; s[0] ^= s[3]; s[2] ^= t; s[3] = Rotl(s[3], 11);
            return r;
        }
    } ref;
    uint32_t x = 0;
    for (uint32_t& s : ref.s) {
        uint32_t z = (x += 0x9E3779B9u);
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        s = z ^ (z >> 16);
    }
    RandomReseed(0);
    for (int i = 0; i < 100; i++) {
        // range 1024 divides 2^32: no rejection, the value is the low 10 bits
        EXPECT_EQ((uint32_t)RandomUpTo(1023), ref.Next() % 1024u) << "draw " << i;
    }
}
