// The snowfall: which flakes move and draw, the strict drawing window, the layer
// limits, the respawn's ranges and its change of layer.
#include "effects/snowfall.h"
#include "kit/kit.h"
#include "kit/offscreen.h"
#include "show/state.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <cmath>

// The snowfall is tested on the show's global state: the flakes, snowLevel and currentSnowflake.
// For each test SetUp starts a fresh offscreen kit, resets that state, reseeds the random numbers
// and fills the list of flakes, so no test depends on another. A test then overwrites the level or
// the fields of a flake, runs SnowfallStep, and compares the flake's fields and the sprite draws
// caught by the trace hook.
struct Snowfall : ::testing::Test {
    std::vector<kit::TraceEntry> draws;
    void SetUp() override
    {
        kit::OffscreenOptions o;
        o.onTrace = [this](const kit::TraceEntry& e) {
            if (e.call == "SpriteDrawKeyed")
                draws.push_back(e);
        };
        kit::OffscreenBegin(o);
        ResetShowState();
        RandomReseed(0);
        for (int i = 0; i < SNOWFLAKE_COUNT; i++) {
            SnowflakeAppend();
            SnowflakeRespawn();
        }
    }
    void TearDown() override { kit::OffscreenEnd(); }
    // Counts the flakes whose y differs after the step, by copying every y first.
    int MovedAfterOneStep()
    {
        std::vector<float> before;
        for (const Snowflake& f : snowflakes)
            before.push_back(f.y);
        SnowfallStep();
        int moved = 0;
        for (int i = 0; i < SNOWFLAKE_COUNT; i++)
            moved += snowflakes[i].y != before[i];
        return moved;
    }
};

TEST_F(Snowfall, SnowLevelDecidesHowManyFlakesMove)
{
    struct {
        float level;
        int moved;
    } cases[] = {{1.0f, 2}, {0.6f, 1}, {399.096f, 400}, {2.99f, 3}};
    // Flake i moves while i is not above the level: 1.0 moves flakes 0 and 1, 0.6 only flake 0,
    // and 2.99 flakes 0 to 2.
    for (const auto& c : cases) {
        snowLevel = c.level;
        EXPECT_EQ(MovedAfterOneStep(), c.moved) << "snowLevel " << c.level;
    }
}

TEST_F(Snowfall, DrawsOnlyStrictlyInsideTheWindow)
{
    struct {
        float x, y;
        bool drawn;
        int drawX, drawY;
    } cases[] = {
        {-5.0f, 100.0f, false, 0, 0},  {-4.9f, 100.0f, true, -5, 100}, {799.9f, 10.0f, true, 800, 10},
        {800.0f, 10.0f, false, 0, 0},  {100.0f, 600.0f, false, 0, 0},  {100.0f, -5.0f, false, 0, 0},
        {100.0f, -4.5f, true, 100, -4}, {2.5f, 3.5f, true, 2, 4},
    };
    snowLevel = 0.0f; // flake 0 only
    // The window is tested on the real position and rounding comes after, so x = -4.9 is drawn at
    // -5 and 799.9 at 800, while exactly -5 and 800 are not drawn. The expected places are those
    // set here, before the step's own movement.
    for (const auto& c : cases) {
        snowflakes[0].x = c.x;
        snowflakes[0].y = c.y;
        snowflakes[0].layer = 3;
        draws.clear();
        SnowfallStep();
        ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u) << c.x << "," << c.y;
        if (c.drawn) {
            EXPECT_EQ(draws[0].args[0].number, 256 + snowflakes[0].spriteOffset);
            EXPECT_EQ(draws[0].args[1].number, c.drawX) << "ties go to even";
            EXPECT_EQ(draws[0].args[2].number, c.drawY);
        }
    }
}

TEST_F(Snowfall, AFlakePastItsLayerLimitIsRebornWithoutMoving)
{
    snowLevel = 0.0f;
    struct {
        int16_t layer;
        float y;
        bool reborn;
    } cases[] = {{1, 530.0f, false}, {1, 530.01f, true}, {2, 555.0f, false}, {2, 555.5f, true},
                 {3, 599.0f, false}, {3, 600.5f, true}};
    // The limit itself still counts as inside: at layer 1 a flake at 530 falls on, and one at
    // 530.01 is reborn.
    for (const auto& c : cases) {
        Snowflake& f = snowflakes[0];
        f.layer = c.layer;
        f.y = c.y;
        // Copied before the step because f refers to the live flake, which a rebirth rewrites.
        float fall = f.fall;
        SnowfallStep();
        if (c.reborn) {
            EXPECT_NE(f.layer, c.layer);
            EXPECT_LE(f.y, 0.0f);
            EXPECT_GE(f.y, -10.0f);
        } else {
            EXPECT_EQ(f.layer, c.layer);
            EXPECT_FLOAT_EQ(f.y, c.y + fall);
        }
    }
}

TEST_F(Snowfall, RespawnAlwaysChangesLayerAndKeepsToTheLayerRanges)
{
    for (int i = 0; i < 3000; i++) {
        // SnowflakeRespawn works on the flake this index names, so it is set before each call.
        // Wrapping round lets the same flakes be reborn again and again, from different layers.
        currentSnowflake = i % SNOWFLAKE_COUNT;
        Snowflake& f = snowflakes[currentSnowflake];
        int16_t before = f.layer;
        SnowflakeRespawn();
        ASSERT_NE(f.layer, before);
        ASSERT_GE(f.layer, 1);
        ASSERT_LE(f.layer, 3);
        // Indexed by layer. Row 0 is an empty filler, since layers start at 1.
        static const struct {
            int spriteLo, spriteHi;
            float fallLo, fallHi, driftLo, driftHi, ampLo, ampHi;
        } range[4] = {{}, {0, 2, 1.2f, 1.6f, 1 / 6.0f, 0.5f, 0.3f, 0.634f},
                      {3, 6, 2.4f, 2.8f, 2 / 6.0f, 0.667f, 0.5f, 0.834f},
                      {7, 11, 3.6f, 4.0f, 0.5f, 0.834f, 0.5f, 0.834f}};
        const auto& r = range[f.layer];
        EXPECT_GE(f.spriteOffset, r.spriteLo);
        EXPECT_LE(f.spriteOffset, r.spriteHi);
        EXPECT_GE(f.fall, r.fallLo - 1e-5f);
        EXPECT_LE(f.fall, r.fallHi + 1e-5f);
        // A drift of exactly 0 is allowed in any layer. Otherwise it may go either way, so its
        // size alone is held to the range.
        if (f.drift != 0.0f) {
            EXPECT_GE(std::fabs(f.drift), r.driftLo - 1e-5f);
            EXPECT_LE(std::fabs(f.drift), r.driftHi);
        }
        EXPECT_GE(f.amplitude, r.ampLo - 1e-5f);
        EXPECT_LE(f.amplitude, r.ampHi);
        EXPECT_GE(f.x, -32.0f);
        EXPECT_LE(f.x, 800.0f);
        EXPECT_GE(f.phaseStep, 0.01f - 1e-6f);
        EXPECT_LE(f.phaseStep, 0.11f + 1e-6f);
        EXPECT_GE(f.phase, 0.0f);
        EXPECT_LE(f.phase, 0.02f + 1e-6f);
    }
}

TEST_F(Snowfall, AFlakeWithoutDriftOnlySways)
{
    snowLevel = 0.0f;
    Snowflake& f = snowflakes[0];
    f.layer = 3;
    f.x = 400.0f;
    f.y = 0.0f;
    f.drift = 0.0f;
    f.amplitude = 0.5f;
    f.phase = 0.0f;
    f.phaseStep = 0.1f;
    float minX = f.x, maxX = f.x;
    // 63 steps of 0.1 make 6.3, just over 2 pi, so the sines nearly cancel and x returns. In
    // between x swings by about 2 * 0.5 / 0.1 = 10. Even at the fastest fall of 4 a step, y
    // reaches only 252, far from a rebirth that would spoil the path.
    for (int i = 0; i < 63; i++) { // about 2 pi of phase
        // The sway uses the phase as it was before the step advances it, so both values are kept
        // first.
        float phase = f.phase, x = f.x;
        SnowfallStep();
        EXPECT_FLOAT_EQ(f.x, x + 0.5f * (float)std::sin((double)phase));
        minX = std::min(minX, f.x);
        maxX = std::max(maxX, f.x);
    }
    EXPECT_NEAR(f.x, 400.0f, 0.1f) << "back near where it started";
    EXPECT_GT(maxX - minX, 5.0f);
}

TEST_F(Snowfall, StartUpPutsEveryFlakeAtTheTop)
{
    for (const Snowflake& f : snowflakes) {
        EXPECT_LE(f.y, 0.0f);
        EXPECT_GE(f.y, -10.0f);
    }
}
