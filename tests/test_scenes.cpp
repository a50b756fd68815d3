// The scene sequence, run offscreen through the whole show into the fireworks:
// scene lengths, fade opacities, the bottle pictures, the pop and the flying cork.
#include "helpers/show_run.h"
#include "show/state.h"
#include <gtest/gtest.h>
#include <cmath>

// One past the four scenes before it: 1601 + 125 + 525 + 182 = 2433 passes.
static const int FIREWORKS_FIRST_PASS = 2434;
// The fireworks' fade takes passes 2434 to 3071, so 3100 leaves 29 more to show that it has
// stopped.
static const int LAST_PASS = 3100;

// One run of the show serves the whole suite: SetUpTestSuite makes it before the first test, and
// the tests read its recordings. A test that changed them would change what later ones see.
struct SceneSequence : ::testing::Test {
    static ShowRun run;
    static std::vector<float> snowLevelAfter;  // [n] = snowLevel after pass n
    static std::vector<float> fadeLevelAfter;
    static void SetUpTestSuite()
    {
        ShowRunOptions o;
        o.escapeAt = LAST_PASS;
        snowLevelAfter.assign(LAST_PASS + 2, 0.0f);
        fadeLevelAfter.assign(LAST_PASS + 2, 0.0f);
        // The levels move on after the present, so pass n sees here what pass n - 1 left. The
        // present of LAST_PASS fills entry LAST_PASS - 1, the last one worth reading; the entry
        // after it keeps its 0.
        o.atPresent = [](int pass) {
            snowLevelAfter[pass - 1] = snowLevel;
            fadeLevelAfter[pass - 1] = fadeLevel;
        };
        // Keeps what the tests below look at: the overlay (quad 0), the cork (quad 333), the
        // bottle pictures and a few rare calls. Others are dropped from run.calls, so a test on
        // them needs this filter widened first.
        o.keepCall = [](const kit::TraceEntry& e) {
            if (e.call == "QuadDraw" || e.call == "QuadSetSize")
                return e.args[0].number == 0 || e.args[0].number == 333;
            if (e.call == "SpriteDraw")
                return e.args[0].number >= 270 && e.args[0].number <= 274;
            return e.call == "SoundPlay" || e.call == "MusicPlay" || e.call == "VideoOpenScreen";
        };
        run = RunShowOffscreen(o);
    }
    // Opacities of the fade overlay (quad 0) drawn in passes first..last, in order.
    static std::vector<int> OverlayAlphas(int first, int last)
    {
        std::vector<int> alphas;
        for (const auto& c : CallsNamed(run.calls, "QuadDraw"))
            if (c.args[0].number == 0 && c.frame >= first && c.frame <= last)
                alphas.push_back((int)c.args[3].number);
        return alphas;
    }
    static std::vector<int> OverlayPasses(int first, int last)
    {
        std::vector<int> passes;
        for (const auto& c : CallsNamed(run.calls, "QuadDraw"))
            if (c.args[0].number == 0 && c.frame >= first && c.frame <= last)
                passes.push_back(c.frame);
        return passes;
    }
};
ShowRun SceneSequence::run;
std::vector<float> SceneSequence::snowLevelAfter;
std::vector<float> SceneSequence::fadeLevelAfter;

TEST_F(SceneSequence, ScenesLastTheirFrameCounts)
{
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_GE((int)run.sceneOfPass.size(), LAST_PASS + 1);
    struct {
        int scene, first, last;
    } spans[] = {{1, 1, 1601}, {2, 1602, 1726}, {3, 1727, 2251}, {4, 2252, 2433}, {18, 2434, LAST_PASS}};
    for (const auto& s : spans)
        for (int pass = s.first; pass <= s.last; pass++)
            ASSERT_EQ(run.sceneOfPass[pass], s.scene) << "pass " << pass;
}

TEST_F(SceneSequence, SceneOneFadesInOver213Frames)
{
    std::vector<int> alphas = OverlayAlphas(1, 1601);
    ASSERT_EQ(alphas.size(), 213u);
    std::vector<int> start(alphas.begin(), alphas.begin() + 5);
    // The numbers fit a step of 1.2 from 255, rounded: 253.8, 252.6, 251.4 and 250.2 give 254,
    // 253, 251 and 250. The 213th draw is at 0.6, shown as 1, and the step after it, to -0.6, ends
    // at exactly 0.
    EXPECT_EQ(start, (std::vector<int>{255, 254, 253, 251, 250}));
    EXPECT_EQ(alphas.back(), 1);
    EXPECT_EQ(OverlayPasses(1, 1601).back(), 213);
    EXPECT_EQ(fadeLevelAfter[213], 0.0f);
}

TEST_F(SceneSequence, SnowLevelReaches399Point096InFrame1327)
{
    // Still under 399 a frame earlier, so 399.096 is the first value past it, and the level stops
    // there. Scene 2 then takes off 125 x 0.5 = 62.5.
    EXPECT_LT(snowLevelAfter[1326], 399.0f);
    EXPECT_NEAR(snowLevelAfter[1327], 399.096f, 0.0005f);
    EXPECT_EQ(snowLevelAfter[1601], snowLevelAfter[1327]) << "it stays there";
    EXPECT_NEAR(snowLevelAfter[1726], 336.596f, 0.0005f) << "scene 2 thins it by 0.5 a frame";
}

TEST_F(SceneSequence, SceneTwoDrawsTheOverlayEveryFrameFromZero)
{
    std::vector<int> alphas = OverlayAlphas(1602, 1726);
    ASSERT_EQ(alphas.size(), 125u);
    for (size_t i = 0; i < alphas.size(); i++)
        EXPECT_EQ(alphas[i], (int)(2 * i)) << "frame " << i + 1 << " of scene 2";
}

TEST_F(SceneSequence, SceneThreeWaitsFortyFramesThenFadesInOver128)
{
    std::vector<int> passes = OverlayPasses(1727, 2251);
    ASSERT_EQ(passes.size(), 128u);
    // 1727 + 40. From here the opacity falls by 2 a pass, from 255 to 1 in 128 draws.
    EXPECT_EQ(passes.front(), 1767);
    std::vector<int> alphas = OverlayAlphas(1727, 2251);
    for (size_t i = 0; i < alphas.size(); i++)
        EXPECT_EQ(alphas[i], 255 - 2 * (int)i);
    // Nothing is drawn in the 40 empty frames.
    for (const auto& c : run.calls)
        if (c.call == "SpriteDraw") {
            EXPECT_FALSE(c.frame >= 1727 && c.frame < 1767) << "pass " << c.frame;
        }
}

TEST_F(SceneSequence, BottlePicturesCycleElevenFramesEach)
{
    std::vector<int> shown; // sprite drawn at the bottle per pass of scene 3
    for (const auto& c : CallsNamed(run.calls, "SpriteDraw"))
        if (c.frame >= 1727 && c.frame <= 2251) {
            EXPECT_EQ(Arg(c, 1), 592);
            EXPECT_EQ(Arg(c, 2), 254);
            shown.push_back((int)c.args[0].number);
        }
    ASSERT_EQ(shown.size(), 485u);
    // Index 10 still expects 270, 11 expects 271 and 44 is back at 270. There are 485 draws
    // because 40 of the scene's 525 passes are empty; the last, index 484, opens a new round and
    // is checked by itself below.
    for (size_t i = 0; i + 1 < shown.size(); i++)
        EXPECT_EQ(shown[i], 270 + (int)(i / 11) % 4) << "drawn frame " << i + 1;
    EXPECT_EQ(shown.back(), 270) << "the handover frame still shows picture 270";
}

TEST_F(SceneSequence, PopPlaysOnceInTheHandoverFrame)
{
    std::vector<kit::TraceEntry> pops;
    for (const auto& c : CallsNamed(run.calls, "SoundPlay"))
        if (c.args[0].number == 10)
            pops.push_back(c);
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_EQ(pops[0].frame, 2251);
}

TEST_F(SceneSequence, CorkRisesAndGrowsThenTheSceneFades)
{
    std::vector<kit::TraceEntry> sizes, draws;
    for (const auto& c : run.calls) {
        if (c.args.empty() || c.args[0].number != 333)
            continue;
        if (c.call == "QuadSetSize")
            sizes.push_back(c);
        if (c.call == "QuadDraw")
            draws.push_back(c);
    }
    ASSERT_EQ(draws.size(), 182u);
    ASSERT_EQ(sizes.size(), 182u);
    // Position and size change by fixed steps: at k = 15 the cork is at y = 1 and 154 wide, at k =
    // 181 at y = -2821 and 1150 wide, still drawn though far above the screen.
    for (int k = 0; k < 182; k++) {
        EXPECT_EQ(draws[k].frame, 2252 + k);
        EXPECT_EQ(Arg(draws[k], 1), 594);
        EXPECT_EQ(Arg(draws[k], 2), 256 - 17 * k);
        EXPECT_EQ(Arg(draws[k], 3), 255);
        EXPECT_EQ(Arg(sizes[k], 1), 64 + 6 * k);
        EXPECT_EQ(Arg(sizes[k], 2), 64 + 6 * k);
    }
    // The fade starts in the 16th frame, the one that draws the cork at y = 1.
    std::vector<int> passes = OverlayPasses(2252, 2433);
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes.front(), 2252 + 15);
    EXPECT_EQ(Arg(draws[15], 2), 1);
    std::vector<int> alphas = OverlayAlphas(2252, 2433);
    std::vector<int> start(alphas.begin(), alphas.begin() + 7);
    // Steps of 1.5: the halves 1.5, 4.5 and 7.5 go to the even 2, 4 and 8.
    EXPECT_EQ(start, (std::vector<int>{0, 2, 3, 4, 6, 8, 9})) << "ties to even";
    EXPECT_EQ(passes.back(), 2433);
}

TEST_F(SceneSequence, FireworksSceneFadesInOver638FramesAndEndsBelowZero)
{
    std::vector<int> passes = OverlayPasses(FIREWORKS_FIRST_PASS, LAST_PASS);
    ASSERT_EQ(passes.size(), 638u);
    EXPECT_EQ(passes.front(), FIREWORKS_FIRST_PASS);
    EXPECT_EQ(passes.back(), FIREWORKS_FIRST_PASS + 637);
    EXPECT_EQ(OverlayAlphas(FIREWORKS_FIRST_PASS, FIREWORKS_FIRST_PASS).front(), 255);
    // The fade fits 638 steps of 0.4, together 255.2, so the level ends near -0.2 and, unlike
    // scene 1's, is not brought back to 0.
    float end = fadeLevelAfter[LAST_PASS - 1];
    EXPECT_LT(end, 0.0f);
    EXPECT_NEAR(end, -0.198f, 0.01f);
}

TEST_F(SceneSequence, MusicStartsOnceBeforeTheFirstFrame)
{
    auto plays = CallsNamed(run.calls, "MusicPlay");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].frame, 0);
    EXPECT_EQ(CallsNamed(run.calls, "VideoOpenScreen").size(), 1u);
}

// The flying cork's edge is anti-aliased: where it passes over the room, a good share of the
// pixels on its outline are part cork, part room (20-80 % of the way from the room to the
// cork's dark rim) rather than all one or the other in steps. The room is the last frame
// before the pop; the neck's rectangle, where the pictures change, is left out.
TEST(CorkFlight, TheCorksOutlineIsAntiAliased)
{
    ShowRunOptions o;
    // 2266 is the last frame looked at. The scene's fade overlay starts in 2267, so it tints none
    // of them.
    o.escapeAt = 2267;
    o.keepFrames = {2251};
    for (int f = 2255; f <= 2266; f++)
        o.keepFrames.insert(f);
    ShowRun run = RunShowOffscreen(o);
    ASSERT_EQ(run.frames.count(2251), 1u);
    // Luminance from 0 to 255: the top bits are repeated at the bottom so that 31 and 63 both
    // widen to 255, and the weights add up to 1.
    auto lum = [](uint16_t p) {
        int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        return 0.2126 * ((r << 3) | (r >> 2)) + 0.7152 * ((g << 2) | (g >> 4)) + 0.0722 * ((b << 3) | (b >> 2));
    };
    const std::vector<uint16_t>& room = run.frames[2251];
    const double rim = 26;          // the cork's dark rim, luminance
    int outline = 0, partial = 0;
    for (int f = 2255; f <= 2266; f++) {
        ASSERT_EQ(run.frames.count(f), 1u) << f;
        const std::vector<uint16_t>& frame = run.frames[f];
        // One step of green passes as no change: green has 6 bits, so its step is about half of
        // red's or blue's.
        auto changed = [&](int x, int y) {
            uint16_t a = frame[(size_t)y * 800 + x], b = room[(size_t)y * 800 + x];
            return std::abs((a >> 11) - (b >> 11)) > 0 || std::abs(((a >> 5) & 63) - ((b >> 5) & 63)) > 1 ||
                   std::abs((a & 31) - (b & 31)) > 0;
        };
        for (int y = 1; y < 599; y++)
            for (int x = 1; x < 799; x++) {
                if (x >= 592 && x < 669 && y >= 254 && y < 342)
                    continue;
                // An outline pixel has changed while at least one of its four neighbours has not.
                if (!changed(x, y) || (changed(x - 1, y) && changed(x + 1, y) && changed(x, y - 1) && changed(x, y + 1)))
                    continue;
                double bare = lum(room[(size_t)y * 800 + x]);
                if (bare - rim < 40)
                    continue;           // too dark behind to tell cork from room
                // 0 is bare room and 1 the rim: over a room of 126, a pixel of 76 gives 50 / 100 =
                // 0.5 and counts as partial. The check above keeps the divisor at 40 or more.
                double share = (bare - lum(frame[(size_t)y * 800 + x])) / (bare - rim);
                outline++;
                partial += share >= 0.2 && share <= 0.8;
            }
    }
    ASSERT_GT(outline, 500) << "the cork flies over the room";
    EXPECT_GE((double)partial / outline, 0.25) << partial << " of " << outline << " outline pixels part cork";
}
