// The frame-rate overlay: the F key's release, the text, the 100-frame blocks and
// the rounding half up.
#include "helpers/show_run.h"
#include "kit/input.h"
#include "kit/platform.h"
#include "show/fps_overlay.h"
#include "show/state.h"
#include <gtest/gtest.h>

TEST(FpsOverlay, RoundsHalfUp)
{
    struct {
        float measured, shown;
    } cases[] = {{74.5f, 75}, {74.49f, 74}, {75.0f, 75}, {0.0f, 0}, {0.5f, 1}, {74.99f, 75}, {1000.0f, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(FpsShownOf(c.measured), c.shown) << c.measured;
}

TEST(FpsOverlay, ReleasingFShowsTheRateFromTheNextFrame)
{
    ShowRunOptions o;
    o.escapeAt = 205;
    o.keys = [](int pass, int key) { return key == KEY_F && pass >= 10 && pass <= 12; };
    o.keepCall = [](const kit::TraceEntry& e) { return e.call == "CanvasText" || e.call == "CanvasMoveTo"; };
    ShowRun run = RunShowOffscreen(o);
    ASSERT_EQ(run.exitCode, 0);
    std::map<int, std::string> textOf;
    for (const auto& c : CallsNamed(run.calls, "CanvasText"))
        textOf[c.frame] = c.args[0].text;
    // F is held in passes 10..12, seen up in pass 13, shown from pass 14 on.
    EXPECT_EQ(textOf.count(13), 0u);
    ASSERT_EQ(textOf.count(14), 1u);
    for (int pass = 14; pass < 100; pass++)
        EXPECT_EQ(textOf[pass], "FPS: 0") << "pass " << pass;
    // Offscreen, every frame takes 1/75 s: 100 frames in 1333 ms give 75.02.
    for (int pass = 100; pass <= 204; pass++)
        EXPECT_EQ(textOf[pass], "FPS: 75") << "pass " << pass;
    for (const auto& c : CallsNamed(run.calls, "CanvasMoveTo")) {
        EXPECT_EQ(Arg(c, 0), 4);
        EXPECT_EQ(Arg(c, 1), 4);
    }
}

TEST(FpsOverlay, HoldingFShowsNothing)
{
    ShowRunOptions o;
    o.escapeAt = 60;
    o.keys = [](int pass, int key) { return key == KEY_F && pass >= 5; };
    o.keepCall = [](const kit::TraceEntry& e) { return e.call == "CanvasText"; };
    ShowRun run = RunShowOffscreen(o);
    EXPECT_TRUE(run.calls.empty());
}

TEST(FpsOverlay, ABlockMeasuredAsZeroMillisecondsKeepsTheLastFigure)
{
    kit::OffscreenBegin(kit::OffscreenOptions{});
    ResetShowState();
    fpsMeasured = 50.0f;
    fpsFrameCount = 99;
    fpsIntervalStart = GetTickCount(); // the clock does not move within a pass offscreen
    FpsOverlayStep();
    EXPECT_EQ(fpsFrameCount, 0);
    EXPECT_EQ(fpsIntervalMs, 0);
    EXPECT_EQ(fpsMeasured, 50.0f);
    // A real block still measures.
    fpsFrameCount = 99;
    fpsIntervalStart = GetTickCount() - 1342;
    FpsOverlayStep();
    EXPECT_NEAR(fpsMeasured, 74.516f, 0.001f);
    EXPECT_EQ(FpsShownOf(fpsMeasured), 75.0f);
    kit::OffscreenEnd();
}
