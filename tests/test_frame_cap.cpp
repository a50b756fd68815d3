// The desktop frame cap: at most one present per 1/(n + 1) s, none held back when the
// frame itself took longer, and no cap at 0. These check the cap's rule (a lower bound
// on the gaps), not its speed.
#include "kit/video_sdl.h"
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

TEST(FrameCap, AFrameSlowerThanThePeriodWaitsNoMore)
{
    kit::SdlResetFrameCap();
    kit::SdlHoldFrameCap(75);
    struct timespec work = {0, 20 * 1000 * 1000}; // a frame of 20 ms, as under a 50 Hz vsync
    nanosleep(&work, nullptr);
    double before = Now();
    kit::SdlHoldFrameCap(75);
    EXPECT_LT(Now() - before, 0.005);
}

TEST(FrameCap, ZeroAndTheFirstPresentDoNotWait)
{
    kit::SdlResetFrameCap();
    double before = Now();
    kit::SdlHoldFrameCap(75); // the first present has nothing to keep its distance from
    for (int i = 0; i < 50; i++)
        kit::SdlHoldFrameCap(0);
    EXPECT_LT(Now() - before, 0.1) << "50 presents with no cap";
}

} // namespace
