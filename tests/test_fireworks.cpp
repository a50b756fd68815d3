// The fireworks, driven frame by frame: arming, the whistle, trails, the flash, the
// burst lengths, the bang's pan and rate, the message sequence by year.
#include "effects/burst_patterns.h"
#include "effects/fireworks.h"
#include "kit/kit.h"
#include "kit/offscreen.h"
#include "show/state.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>

// Runs the show offscreen with three armed rockets and records the kit calls made, so that tests
// can check what one FireworksStep drew and played. The record grows until a test clears it; SetUp
// does not empty it.
struct Fireworks : ::testing::Test {
    std::vector<kit::TraceEntry> calls;
    void SetUp() override
    {
        kit::OffscreenOptions o;
        // The callback holds a pointer to this fixture, so the offscreen session has to end in
        // TearDown, before the fixture is destroyed. Random draws are left out of the record.
        o.onTrace = [this](const kit::TraceEntry& e) {
            if (e.call != "RandomUpTo")
                calls.push_back(e);
        };
        kit::OffscreenBegin(o);
        ResetShowState();
        sparkBlendSource = sparkBlendDest = 2;
        yearText = "2007";
        // Seeding comes before arming so that the values drawn for the rockets repeat from run to
        // run.
        RandomReseed(0);
        for (int i = 0; i < ROCKET_COUNT; i++) {
            RocketAppend();
            RocketArm();
        }
    }
    void TearDown() override { kit::OffscreenEnd(); }
    std::vector<kit::TraceEntry> Named(const std::string& name)
    {
        return CallsNamedIn(calls, name);
    }
    static std::vector<kit::TraceEntry> CallsNamedIn(const std::vector<kit::TraceEntry>& all, const std::string& name)
    {
        std::vector<kit::TraceEntry> out;
        for (const auto& c : all)
            if (c.call == name)
                out.push_back(c);
        return out;
    }
    // Leaves only rocket 0 in play, the others waiting for ever.
    void OnlyFirstRocket()
    {
        // StepUntilBurst gives up after 1000 steps by default, far short of this delay, so the
        // other two add no sounds or quads to the record.
        rockets[1].launchDelay = rockets[2].launchDelay = 30000;
    }
    // Steps until rocket 0 bursts; the number of steps taken.
    int StepUntilBurst(int limit = 1000)
    {
        // The state is looked at after each step, so a rocket that is already bursting would
        // answer at once. Let an earlier burst end before calling this again. A result of -1 means
        // the limit ran out, which is why callers assert more than 0.
        for (int i = 1; i <= limit; i++) {
            FireworksStep();
            if (rockets[0].state == ROCKET_BURST)
                return i;
        }
        return -1;
    }
};

// SetUp arms the rockets in order, and the first one takes the message role: it flies straight and
// launches after one frame. The others are armed with the role already taken and may drift
// sideways.
TEST_F(Fireworks, TheFirstRocketTakesTheMessageRole)
{
    EXPECT_EQ(rockets[0].isMessageRocket, 1);
    EXPECT_EQ(rockets[0].launchDelay, 1);
    EXPECT_EQ(rockets[0].sideSpeed, 0.0f);
    EXPECT_EQ(messageRocketArmed, 1);
    for (int i = 1; i < 3; i++) {
        EXPECT_EQ(rockets[i].isMessageRocket, 0);
        // The small allowance covers float rounding at the very edge of the range.
        EXPECT_LE(std::fabs(rockets[i].sideSpeed), 3.7f + 1e-5f);
    }
    for (const Rocket& r : rockets) {
        EXPECT_EQ(r.x[0], 384.0f);
        EXPECT_EQ(r.y[0], 600.0f);
        EXPECT_GE(r.pointCount, 5);
        EXPECT_LE(r.pointCount, 9);
        EXPECT_GE(r.speed, 5.0f);
        EXPECT_LE(r.speed, 8.0f);
        EXPECT_FLOAT_EQ(r.deceleration, r.speed / 100.0f);
        EXPECT_EQ(r.state, ROCKET_CLIMB);
    }
}

// The whistle's rate: 32,600 Hz at speed 5 up to 52,100 Hz at speed 8, and between them
// (s - 4) * 6500 + 26100 worked by hand.
TEST_F(Fireworks, TheWhistleRisesWithTheRocketsSpeed)
{
    struct {
        float speed;
        int rate;
    } cases[] = {{5.0f, 32600}, {6.5f, 42350}, {7.25f, 47225}, {8.0f, 52100}};
    for (const auto& c : cases) {
        // SetUp is run again so that each speed starts from a newly armed rocket still waiting to
        // launch. The record is cleared after it because earlier calls would otherwise be counted
        // too.
        SetUp();
        OnlyFirstRocket();
        rockets[0].speed = c.speed;
        calls.clear();
        FireworksStep();
        auto rates = Named("SoundSetFrequency");
        ASSERT_EQ(rates.size(), 1u);
        EXPECT_EQ(rates[0].args[0].number, 3);
        EXPECT_EQ(rates[0].args[1].number, c.rate) << "speed " << c.speed;
        TearDown();
    }
}

TEST_F(Fireworks, MessageRocketWhistlesInTheFirstFrameAndFliesFromTheSecond)
{
    OnlyFirstRocket();
    FireworksStep();
    auto rates = Named("SoundSetFrequency");
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(rates[0].args[0].number, 3);
    ASSERT_EQ(Named("SoundPlay").size(), 1u);
    EXPECT_EQ(Named("SoundPlay")[0].args[0].number, 3);
    EXPECT_TRUE(Named("QuadDraw").empty()) << "not drawn in the frame it launches";
    // The whistle marks channel 3 as busy here; the burst clears the mark again when it stops the
    // sound.
    EXPECT_EQ(ChannelBusyTable[3][1], 1);

    calls.clear();
    FireworksStep();
    auto draws = Named("QuadDraw");
    ASSERT_FALSE(draws.empty());
    // The head is the last quad drawn, after any trail points. In this second frame it is still
    // shown at the launch point, 384, 600.
    const auto& head = draws.back();
    EXPECT_EQ(head.args[0].number, rockets[0].sprite[0]);
    EXPECT_EQ(head.args[1].number, 384);
    EXPECT_EQ(head.args[2].number, 600);
    EXPECT_EQ(head.args[3].number, 255);
    EXPECT_EQ(Named("QuadBegin").size(), 1u);
    auto blend = Named("QuadSetBlend");
    ASSERT_EQ(blend.size(), 1u);
    EXPECT_EQ(blend[0].args[0].number, 2);
    EXPECT_EQ(blend[0].args[1].number, 2);
}

// The expected sizes fit 24 - i * (24 / pointCount) in whole numbers. For 7 points the step is 24
// / 7 = 3, giving 21 down to 3; for 9 it is 2, giving 22 down to 6. Point counts that divide 24
// evenly, 6 and 8, end at size 0.
TEST_F(Fireworks, TrailSizesFollowThePointCount)
{
    struct {
        int pointCount;
        std::vector<int> sizes; // from point 1 to the last
    } cases[] = {
        {5, {20, 16, 12, 8, 4}},
        {6, {20, 16, 12, 8, 4, 0}},
        {7, {21, 18, 15, 12, 9, 6, 3}},
        {8, {21, 18, 15, 12, 9, 6, 3, 0}},
        {9, {22, 20, 18, 16, 14, 12, 10, 8, 6}},
    };
    OnlyFirstRocket();
    for (const auto& c : cases) {
        // The same rocket serves every case, so it is put back into its climb with no delay left
        // and the next step draws its trail at once.
        rockets[0].launchDelay = 0;
        rockets[0].state = ROCKET_CLIMB;
        rockets[0].pointCount = (int16_t)c.pointCount;
        calls.clear();
        FireworksStep();
        std::vector<int> sizes;
        // Trail points use the quad after sprite[1]. The same quad can also be set to 32, which is
        // no trail size in the table, so those calls are dropped.
        for (const auto& s : Named("QuadSetSize"))
            if (s.args[0].number == rockets[0].sprite[1] + 1 && s.args[1].number != 32)
                sizes.push_back((int)s.args[1].number);
        std::reverse(sizes.begin(), sizes.end()); // drawn from the last point to the first
        EXPECT_EQ(sizes, c.sizes) << "pointCount " << c.pointCount;
        for (const auto& d : Named("QuadDraw"))
            if (d.args[0].number == rockets[0].sprite[1] + 1) {
                // Trail points are drawn with 248 here, where the head has 255.
                EXPECT_EQ(d.args[3].number, 248);
            }
    }
}

TEST_F(Fireworks, TheFlashShrinksOver17FramesAndFreesTheBangSlot)
{
    OnlyFirstRocket();
    ASSERT_GT(StepUntilBurst(), 0);
    int slot = rockets[0].bangSlot;
    EXPECT_EQ(ChannelBusyTable[slot][0], 1);
    std::vector<int> sizes;
    // Three frames more than the flash lasts, so an eighteenth size would show up in the count
    // below, and the slot is seen to stay free once released.
    for (int frame = 1; frame <= 20; frame++) {
        calls.clear();
        FireworksStep();
        for (const auto& s : Named("QuadSetSize"))
            if (s.args[0].number == FLASH_QUAD)
                sizes.push_back((int)s.args[1].number);
        EXPECT_EQ(ChannelBusyTable[slot][0], frame < 17 ? 1 : 0) << "frame " << frame;
    }
    ASSERT_EQ(sizes.size(), 17u);
    // A burst starts with size 512 and the first frame already draws 482. The seventeenth draws
    // 482 - 30 * 16 = 2; one more step would go below zero.
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(sizes[i], 482 - 30 * i);
}

// A straight flight bursts where it started across: the pan is (x - 400) / 4, rounded
// half to even, worked by hand for each start.
TEST_F(Fireworks, BangRatesAndPansFollowTheBurstPoint)
{
    // Speed decides the height of the burst and the height decides the bang's rate, so the two
    // speeds give two rates whatever x is. The halves show the rounding: 402 gives 0.5 and pans 0,
    // while 406 gives 1.5 and pans 2. At x 1000 the pan is 150, so it is not held to 100.
    struct {
        float speed;
        int rate;
        float burstY;
        float x;
        int pan;
    } cases[] = {
        {8.0f, 20429, -2.8f, 384.0f, -4},   {5.0f, 24067, 149.75f, 384.0f, -4}, {8.0f, 20429, -2.8f, 402.0f, 0},
        {5.0f, 24067, 149.75f, 406.0f, 2},  {8.0f, 20429, -2.8f, 410.0f, 2},    {5.0f, 24067, 149.75f, 394.0f, -2},
        {8.0f, 20429, -2.8f, 800.0f, 100},  {5.0f, 24067, 149.75f, 0.0f, -100}, {8.0f, 20429, -2.8f, 1000.0f, 150},
    };
    for (const auto& c : cases) {
        SetUp();
        OnlyFirstRocket();
        // The reference is taken after SetUp, which fills the rockets anew.
        Rocket& r = rockets[0];
        // With no delay left the rocket is already in flight and does not whistle, so the one
        // SoundSetFrequency call found below belongs to the bang.
        r.launchDelay = 0;
        r.x[0] = c.x;
        r.speed = c.speed;
        r.deceleration = c.speed / 100.0f;
        r.sideSpeed = 0.0f;
        r.swayAmplitude = 0.0f;
        calls.clear();
        ASSERT_GT(StepUntilBurst(), 0);
        EXPECT_NEAR(r.y[0], c.burstY, 0.1f);
        auto rates = Named("SoundSetFrequency");
        ASSERT_EQ(rates.size(), 1u);
        EXPECT_EQ(rates[0].args[0].number, r.bangSlot);
        EXPECT_EQ(rates[0].args[1].number, c.rate) << "speed " << c.speed;
        auto pans = Named("SoundSetPan");
        ASSERT_EQ(pans.size(), 1u);
        EXPECT_EQ(r.x[0], c.x) << "no drift, no sway";
        EXPECT_EQ(pans[0].args[1].number, c.pan) << "burst at x " << c.x;
        TearDown();
    }
}

// The expected rates fit 24000 + 10000 / y, rounded, with 0 for a result outside 100 to 100000.
// For y 0.14 that is 24000 + 71429 = 95429; for 0.13 it would be 100923, so 0. Infinity adds
// nothing and gives 24000, while zero and NaN have no usable rate and give 0.
TEST(BangRate, OutOfRangeRatesAreRefusedBeforeConverting)
{
    struct {
        float y;
        int rate;
    } cases[] = {
        {0.0f, 0},        {-0.0f, 0},      {0.1f, 0},      {0.13f, 0},          {0.14f, 95429},
        {-0.41f, 0},      {-0.42f, 190},   {-2.8f, 20429}, {149.75f, 24067},    {1e-30f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},      {600.0f, 24017},
        // rates that round onto the ends of the range are asked for
        {-0.418410003f, 100},  {0.131578088f, 100000},   {-0.4184f, 0},   {0.1315f, 0},
        {std::numeric_limits<float>::infinity(), 24000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BangRate(c.y), c.rate) << "y " << c.y;
}

// Patterns 82 and 83 sit on either side of the split: up to 82 a burst lasts 120 frames with two
// quads per particle, from 83 on 67 frames with four.
TEST_F(Fireworks, BurstsLastByTheirPatternGroup)
{
    struct {
        int pattern, frames, quadsPerParticle;
    } cases[] = {{82, 120, 2}, {83, 67, 4}, {40, 120, 2}, {120, 67, 4}};
    for (const auto& c : cases) {
        SetUp();
        OnlyFirstRocket();
        Rocket& r = rockets[0];
        r.isMessageRocket = 0;
        r.launchDelay = 0;
        // The burst is set up by hand rather than flown to, so the fields a real burst would fill
        // are filled here. While bursting, swayAmplitude holds the pattern number, point 0 carries
        // the flash size, and the particles start at point 1.
        r.state = ROCKET_BURST;
        r.swayAmplitude = (float)c.pattern;
        r.spread = 0.0f;
        r.size[0] = 512.0f;
        r.pointCount = 3; // two particles
        for (int i = 1; i < 3; i++) {
            r.x[i] = (float)i;
            r.y[i] = 0.0f;
            r.sprite[i] = 18;
            r.size[i] = 24.0f;
        }
        int frames = 0;
        // The step that leaves the burst state is counted too. The cap only keeps a burst that
        // never ends from hanging the test.
        while (r.state == ROCKET_BURST && frames < 1000) {
            calls.clear();
            FireworksStep();
            frames++;
            if (frames == 20) { // past the flash
                int particleQuads = 0;
                for (const auto& d : Named("QuadDraw"))
                    particleQuads += d.args[0].number == 18;
                // Two particles make 4 quads in the small group and 8 in the big one.
                EXPECT_EQ(particleQuads, 2 * c.quadsPerParticle) << "pattern " << c.pattern;
            }
        }
        EXPECT_EQ(frames, c.frames) << "pattern " << c.pattern;
        TearDown();
    }
}

TEST_F(Fireworks, ParticlesComeFromThePatternInScanOrderAndStopAt511)
{
    // The table is indexed by column, row and pattern, and the value is the particle's sprite. It
    // is filled after arming because the burst reads it only when it happens. Scanning goes row by
    // row, so column 10 of row 2 comes before column 5 of row 3.
    BurstPatternTable[10][2][0] = 18;
    BurstPatternTable[5][3][0] = 36;
    BurstPatternTable[127][47][0] = 24;
    OnlyFirstRocket();
    ASSERT_GT(StepUntilBurst(), 0);
    Rocket& r = rockets[0];
    EXPECT_EQ(r.swayAmplitude, 0.0f) << "the first message pattern";
    ASSERT_EQ(r.pointCount, 4);
    // Cells are placed around the middle of the 128 by 48 field, so this one lands at -53.5,
    // -21.5.
    EXPECT_EQ(r.x[1], 10 - 63.5f);
    EXPECT_EQ(r.y[1], 2 - 23.5f);
    EXPECT_EQ(r.sprite[1], 18);
    EXPECT_EQ(r.x[2], 5 - 63.5f);
    EXPECT_EQ(r.sprite[2], 36);
    EXPECT_EQ(r.x[3], 127 - 63.5f);
    EXPECT_EQ(r.y[3], 47 - 23.5f);
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(r.size[i], 24.0f);
    EXPECT_EQ(r.size[0], 512.0f);
    EXPECT_EQ(r.spread, 0.0f);

    // A full field holds 6,144 cells: the burst keeps the first 511.
    for (int c = 0; c < 128; c++)
        for (int row = 0; row < 48; row++)
            BurstPatternTable[c][row][1] = 30;
    // The first message burst has to finish before messageCounter moves to 1 and the rocket flies
    // again, this time with pattern 1.
    while (r.state == ROCKET_BURST) {
        calls.clear();
        FireworksStep();
    }
    ASSERT_EQ(messageCounter, 1);
    ASSERT_GT(StepUntilBurst(), 0);
    EXPECT_EQ(r.swayAmplitude, 1.0f);
    // Point 0 is not a particle, so 511 particles make 512 points.
    EXPECT_EQ(r.pointCount, 512);
    // particle 511 is the 511th cell in scan order, cell index 510
    EXPECT_EQ(r.x[511], (float)(510 % 128) - 63.5f);
    // Index 510 is column 126 of row 3, which gives 62.5 and -20.5.
    EXPECT_EQ(r.y[511], (float)(510 / 128) - 23.5f);
}

TEST_F(Fireworks, AnEmptyPatternStillFlashesAndBangs)
{
    OnlyFirstRocket();
    calls.clear();
    ASSERT_GT(StepUntilBurst(), 0);
    // No cells were found, so only point 0, the flash, is left. This relies on pattern 0 being
    // empty after SetUp.
    EXPECT_EQ(rockets[0].pointCount, 1);
    ASSERT_EQ(Named("SoundPlay").size(), 2u); // the whistle and the bang
    EXPECT_EQ(Named("SoundPlay")[1].args[0].number, rockets[0].bangSlot);
    EXPECT_EQ(Named("SoundStop").size(), 1u);
    EXPECT_EQ(Named("SoundStop")[0].args[0].number, 3) << "its whistle is cut off";
    EXPECT_EQ(ChannelBusyTable[3][1], 0);
    calls.clear();
    FireworksStep();
    EXPECT_EQ(Named("QuadDraw").size(), 1u) << "only the flash";
}

// Plays the whole show for one year text in its own offscreen session and returns the patterns
// rocket 0 burst into while it had the message role. The other rockets fly as well but are not
// looked at.
static std::vector<int> MessageSequence(const char* year)
{
    kit::OffscreenBegin(kit::OffscreenOptions{});
    ResetShowState();
    sparkBlendSource = sparkBlendDest = 2;
    yearText = year;
    RandomReseed(0);
    for (int i = 0; i < ROCKET_COUNT; i++) {
        RocketAppend();
        RocketArm();
    }
    std::vector<int> patterns;
    int16_t lastState = rockets[0].state;
    for (int frame = 0; frame < 40000 && messageCounter < MESSAGE_PATTERNS + 1; frame++) {
        // Read before the step, because the step can change both the role and the counter.
        bool wasMessage = rockets[0].isMessageRocket == 1 && messageCounter < MESSAGE_PATTERNS;
        FireworksStep();
        // Comparing with the state of the previous frame records a burst once, in the frame it
        // begins, and not in each frame it lasts.
        if (rockets[0].state == ROCKET_BURST && lastState != ROCKET_BURST && wasMessage)
            patterns.push_back((int)rockets[0].swayAmplitude);
        lastState = rockets[0].state;
        if (messageCounter >= MESSAGE_PATTERNS && rockets[0].state != ROCKET_BURST)
            break;
    }
    kit::OffscreenEnd();
    return patterns;
}

TEST(MessageRocket, ShowsTheMessageInOrderWithTheYearsLineLeftOut)
{
    std::vector<int> all;
    for (int p = 0; p < 40; p++)
        all.push_back(p);
    std::vector<int> without1 = all, without2 = all;
    // Each value equals its index here, so erasing position 1 removes pattern 1. The 2006 text is
    // thus expected to skip pattern 1, and 2005 pattern 2, leaving 39 each.
    without1.erase(without1.begin() + 1);
    without2.erase(without2.begin() + 2);
    EXPECT_EQ(MessageSequence("2007"), all);
    EXPECT_EQ(MessageSequence("2006"), without1);
    EXPECT_EQ(MessageSequence("2005"), without2);
}

TEST_F(Fireworks, OtherRocketsTakeSmallPatternsInRotationAndBigOnesAtRandom)
{
    // Rocket 0 was given the message role in SetUp, yet with the counter at its end even its first
    // burst must show pattern 40 or higher.
    messageCounter = MESSAGE_PATTERNS; // the message is over
    std::vector<int> small;
    int big = 0;
    int16_t last[3] = {rockets[0].state, rockets[1].state, rockets[2].state};
    for (int frame = 0; frame < 60000; frame++) {
        // Nothing here reads the record; clearing it keeps it from growing over 60000 frames.
        calls.clear();
        FireworksStep();
        for (int k = 0; k < 3; k++) {
            if (rockets[k].state == ROCKET_BURST && last[k] != ROCKET_BURST) {
                int p = (int)rockets[k].swayAmplitude;
                ASSERT_GE(p, 40);
                ASSERT_LE(p, 120);
                if (p <= 82)
                    small.push_back(p);
                else
                    big++;
            }
            last[k] = rockets[k].state;
        }
    }
    ASSERT_GT(small.size(), 50u);
    // The three rockets share one rotation over the 43 patterns 40 to 82, so burst 42 shows 82 and
    // burst 43 starts again at 40. Requiring more than 50 bursts makes sure the wrap is seen.
    for (size_t i = 0; i < small.size(); i++)
        EXPECT_EQ(small[i], 40 + (int)(i % 43));
    double bigShare = (double)big / (double)(big + small.size());
    // Five bursts in seven are expected to be big, about 0.714, and the tolerance accepts roughly
    // 0.654 to 0.774.
    EXPECT_NEAR(bigShare, 5.0 / 7.0, 0.06);
}
