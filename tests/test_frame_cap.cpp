// The desktop frame cap: at most one present per 1/(n + 1) s, none held back when the
// frame itself took longer, and no cap at 0. These check the cap's rule (a lower bound
// on the gaps, and the wait the rule asks for), not its speed.
#include "kit/sdl/video_sdl.h"
#include <gtest/gtest.h>
#include <time.h>
#include <vector>

namespace {

double Now()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

TEST(FrameCap, PresentsAreNeverCloserThanThePeriod)
{
    for (int cap : {75, 30}) {
        kit::SdlResetFrameCap();
        // Each call ends a period after the previous call began, at the earliest.
        std::vector<double> began, ended;
        for (int i = 0; i < 25; i++) {
            began.push_back(Now());
            kit::SdlHoldFrameCap(cap);
            ended.push_back(Now());
        }
        const double period = 1.0 / (cap + 1);
        for (size_t i = 2; i < began.size(); i++)
            EXPECT_GE(ended[i] - began[i - 1], period) << "cap " << cap << ", present " << i;
    }
}

// Whether the hold waits, and how long, is asked of the rule itself: no clock reading
// bounds the test from above, so a loaded machine cannot fail it.
TEST(FrameCap, AFrameSlowerThanThePeriodWaitsNoMore)
{
    kit::SdlResetFrameCap();
    kit::SdlHoldFrameCap(75);
    long long justAfter = kit::FrameCapNowNs();
    EXPECT_GT(kit::FrameCapWaitNs(75, justAfter), 0) << "right after a present the next one waits";
    EXPECT_LE(kit::FrameCapWaitNs(75, justAfter), 1000000000LL / 76 + 1);
    struct timespec work = {0, 20 * 1000 * 1000}; // a frame of 20 ms, as under a 50 Hz vsync
    nanosleep(&work, nullptr);
    EXPECT_EQ(kit::FrameCapWaitNs(75, kit::FrameCapNowNs()), 0) << "20 ms is more than 1/76 s";
}

TEST(FrameCap, ZeroAndTheFirstPresentDoNotWait)
{
    kit::SdlResetFrameCap();
    EXPECT_EQ(kit::FrameCapWaitNs(75, kit::FrameCapNowNs()), 0) << "the first present has nothing to keep its distance from";
    kit::SdlHoldFrameCap(75);
    long long now = kit::FrameCapNowNs();
    EXPECT_GT(kit::FrameCapWaitNs(75, now), 0);
    EXPECT_EQ(kit::FrameCapWaitNs(0, now), 0) << "no cap";
    EXPECT_EQ(kit::FrameCapWaitNs(-5, now), 0) << "no cap";
    for (int i = 0; i < 50; i++)
        kit::SdlHoldFrameCap(0);
    EXPECT_EQ(kit::FrameCapWaitNs(0, kit::FrameCapNowNs()), 0);
}

} // namespace
