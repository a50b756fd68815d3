// The presented pictures themselves: the black first frame, the empty frames of the
// dark pause, the fireworks at full brightness over the fading cabin.
#include "helpers/show_run.h"
#include "kit/internal/groups.h"
#include <gtest/gtest.h>
#include <algorithm>

struct Frames : ::testing::Test {
    static ShowRun run;
    static void SetUpTestSuite()
    {
        ShowRunOptions o;
        o.escapeAt = 2470;
        o.keepFrames = {1, 2, 1600, 1726, 1727, 1766, 1767, 2250, 2252, 2433, 2434, 2466};
        run = RunShowOffscreen(o);
    }
    static int Brightest(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1)
    {
        int top = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                uint32_t c = kit::Widen565(frame[y * 800 + x]);
                top = std::max({top, (int)(c & 255), (int)((c >> 8) & 255), (int)(c >> 16)});
            }
        return top;
    }
};
ShowRun Frames::run;

TEST_F(Frames, TheFirstFrameOfTheSnowfallIsEntirelyBlack)
{
    const auto& f = run.frames[1];
    ASSERT_EQ(f.size(), 800u * 600u);
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](uint16_t p) { return p == 0; }));
    EXPECT_GT(Brightest(run.frames[1600], 0, 0, 800, 600), 100) << "by the end of scene 1 the cabin shows";
}

TEST_F(Frames, TheDarkPauseDrawsNothing)
{
    // The 40 empty frames show what the back buffer held at the end of scene 2.
    EXPECT_TRUE(run.frames[1727] == run.frames[1726]);
    EXPECT_TRUE(run.frames[1766] == run.frames[1726]);
    EXPECT_FALSE(run.frames[1767] == run.frames[1726]) << "the party room starts in the 41st frame";
    EXPECT_LT(Brightest(run.frames[1726], 0, 0, 800, 600), 40) << "nearly black";
}

TEST_F(Frames, TheFireworksAreNotDimmedByTheFade)
{
    // Frame 2466: the cabin is still almost black under the overlay, but the message
    // rocket climbing from the bottom centre shines at full brightness.
    const auto& f = run.frames[2466];
    ASSERT_EQ(f.size(), 800u * 600u);
    EXPECT_LT(Brightest(f, 0, 0, 200, 600), 30);
    EXPECT_GT(Brightest(f, 340, 300, 460, 600), 200);
}
