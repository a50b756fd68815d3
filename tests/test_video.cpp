// The screen offscreen: start-up failures, the opened back buffer, clears in
// 5-6-5, presents handing frames and sound to the callbacks, the call trace.
#include "kit/internal/groups.h"
#include "kit/kit.h"
#include "kit/sdl/present_sdl.h"
#include "kit/video.h"
#include <SDL.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// Keeps offscreen mode on for one scope. The destructor also runs when a failed ASSERT returns
// early, so the next test starts from a closed kit. Objects that the option callbacks refer to
// must be declared before it, so that they outlive the shutdown.
struct Offscreen {
    explicit Offscreen(const kit::OffscreenOptions& o = kit::OffscreenOptions()) { kit::OffscreenBegin(o); }
    ~Offscreen()
    {
        KitShutdown();
        kit::OffscreenEnd();
    }
};

// Each inner block ends its own offscreen session, so a failure asked for in one does not carry
// into the next.
TEST(Video, FailuresAskedForAndBadDepthsAreRefused)
{
    {
        kit::OffscreenOptions o;
        o.fail = kit::FAIL_VIDEO_INIT;
        Offscreen off(o);
        EXPECT_EQ(VideoInit(), 0);
        EXPECT_EQ(VideoOpenScreen(800, 600, 16, "x"), 0) << "no screen without the service";
    }
    {
        kit::OffscreenOptions o;
        o.fail = kit::FAIL_OPEN_SCREEN;
        Offscreen off(o);
        // The service itself starts here; only opening the screen fails, and no back buffer may be
        // left behind.
        EXPECT_NE(VideoInit(), 0);
        EXPECT_EQ(VideoOpenScreen(800, 600, 16, "x"), 0);
        EXPECT_EQ(kit::ScreenPixels(), nullptr);
    }
    Offscreen off;
    ASSERT_NE(VideoInit(), 0);
    for (int depth : {0, 8, 15, 24, 32})
        EXPECT_EQ(VideoOpenScreen(800, 600, depth, "x"), 0) << "depth " << depth;
    // A zero width is refused even at the accepted depth, and after all these refusals the
    // reported width is still 0.
    EXPECT_EQ(VideoOpenScreen(0, 600, 16, "x"), 0);
    EXPECT_EQ(kit::ScreenPixels(), nullptr);
    EXPECT_EQ(kit::ScreenWidth(), 0);
}

TEST(Video, OpensAnAllBlackBackBuffer)
{
    Offscreen off;
    ASSERT_NE(VideoInit(), 0);
    ASSERT_NE(VideoOpenScreen(800, 600, 16, "Nivaflare 2oo6"), 0);
    ASSERT_NE(kit::ScreenPixels(), nullptr);
    EXPECT_EQ(kit::ScreenWidth(), 800);
    EXPECT_EQ(kit::ScreenHeight(), 600);
    const uint16_t* p = kit::ScreenPixels();
    // The count covers all 480,000 pixels, so one that is not black fails the test.
    EXPECT_EQ(std::count(p, p + 800 * 600, 0), 800 * 600);
}

TEST(Video, ClearFillsWithTheColourCutTo565)
{
    Offscreen off;
    ASSERT_NE(VideoInit(), 0);
    ASSERT_NE(VideoOpenScreen(800, 600, 16, "x"), 0);
    // Each channel is taken & 255 before it is cut. In the last case 300 becomes 44 and then 5, -1
    // becomes 255 and then 63, and 256 becomes 0: 5 << 11 | 63 << 5 = 0x2FE0.
    struct Case {
        int r, g, b;
        uint16_t expected;
    } cases[] = {
        {7, 16, 93, 0x008B},   // the night sky: 0, 4, 11
        {255, 255, 255, 0xFFFF}, {255, 128, 0, 0xFC00}, {7, 3, 7, 0x0000},
        {8, 4, 8, 0x0821},     {0, 0, 255, 0x001F},    {300, -1, 256, 0x2FE0}, // bytes: & 255
    };
    for (const Case& c : cases) {
        VideoClear(c.r, c.g, c.b);
        const uint16_t* p = kit::ScreenPixels();
        EXPECT_EQ(std::count(p, p + 800 * 600, c.expected), 800 * 600) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(Video, PresentHandsEachFrameAndItsSoundToTheCallbacks)
{
    std::vector<int> framePasses, audioPasses;
    std::vector<uint16_t> firstPixel;
    kit::OffscreenOptions o;
    // Only the first pixel is copied out; VideoClear gives the whole frame one colour, so it
    // stands for the frame.
    o.onPresent = [&](int pass, const uint16_t* px) {
        framePasses.push_back(pass);
        firstPixel.push_back(px[0]);
    };
    o.onAudio = [&](int pass, const int16_t*, int frames) {
        audioPasses.push_back(pass);
        // Holds for the present made before VideoSetFrameCap as well as for the two after it.
        EXPECT_EQ(frames, 588);
    };
    Offscreen off(o);
    VideoPresent(); // before the screen: sound only
    ASSERT_NE(VideoInit(), 0);
    ASSERT_NE(VideoOpenScreen(800, 600, 16, "x"), 0);
    VideoSetFrameCap(75);
    VideoClear(255, 0, 0);
    VideoPresent();
    VideoClear(0, 0, 255);
    VideoPresent();
    // The present without a screen used up pass 0, so the first picture is pass 1. Sound arrives
    // for all three, and the counter ends one above the last pass handed out.
    EXPECT_EQ(framePasses, (std::vector<int>{1, 2}));
    EXPECT_EQ(firstPixel, (std::vector<uint16_t>{0xF800, 0x001F}));
    EXPECT_EQ(audioPasses, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(kit::FrameNumber(), 3);
}

TEST(Video, EveryCallIsTracedWithItsArguments)
{
    std::vector<std::string> calls;
    kit::OffscreenOptions o;
    o.onTrace = [&](const kit::TraceEntry& e) { calls.push_back(e.Json()); };
    Offscreen off(o);
    VideoInit();
    VideoOpenScreen(800, 600, 16, "t");
    VideoSetFrameCap(75);
    VideoClear(7, 16, 93);
    VideoPresent();
    VideoClear(1, 2, 3);
    // The exact count guards the indexing below. It is taken while off is alive, before its
    // destructor shuts the kit down.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], R"({"frame": 0, "call": "VideoInit", "args": []})");
    EXPECT_EQ(calls[1], R"({"frame": 0, "call": "VideoOpenScreen", "args": [800, 600, 16, "t"]})");
    EXPECT_EQ(calls[2], R"({"frame": 0, "call": "VideoSetFrameCap", "args": [75]})");
    EXPECT_EQ(calls[3], R"({"frame": 0, "call": "VideoClear", "args": [7, 16, 93]})");
    // The counter has already moved on when the present is recorded, so the trace says 1 where the
    // callbacks, as the test above shows, are given 0 for a first present.
    EXPECT_EQ(calls[4], R"({"frame": 1, "call": "VideoPresent", "args": []})") << "the present begins pass 1";
    EXPECT_EQ(calls[5], R"({"frame": 1, "call": "VideoClear", "args": [1, 2, 3]})");
}

// The desktop back end on SDL's offscreen video driver, which needs no display.
TEST(Video, DesktopScreenIsAFullScreenWindowWithoutCursor)
{
    // SDL reads this when its video part starts, so it must be set before VideoInit. No Offscreen
    // object is used here, which makes the test run the real SDL path and shut the kit down by
    // hand.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_NE(VideoInit(), 0) << SDL_GetError();
    EXPECT_EQ(VideoOpenScreen(800, 600, 24, "x"), 0) << "16 bits only";
    ASSERT_NE(VideoOpenScreen(800, 600, 16, "Nivaflare 2oo6"), 0) << SDL_GetError();
    SDL_Window* window = nullptr;
    // SDL gives null for an id not in use, so the loop stops at the first window it finds.
    for (Uint32 id = 1; id < 64 && !window; id++)
        window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    // SDL_WINDOW_FULLSCREEN_DESKTOP is made of more than one bit and includes
    // SDL_WINDOW_FULLSCREEN. Comparing the masked value with the whole flag keeps a plain
    // full-screen window from passing.
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, (Uint32)SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Nivaflare 2oo6");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // A driver without a display has no GPU: the frame goes to the window surface,
    // with no renderer made (test_present.cpp shows what each path puts on the screen).
    EXPECT_STREQ(kit::PresentPath(), "surface");
    EXPECT_EQ(SDL_GetRenderer(window), nullptr);
    ASSERT_NE(kit::ScreenPixels(), nullptr);
    const uint16_t* p = kit::ScreenPixels();
    EXPECT_EQ(std::count(p, p + 800 * 600, 0), 800 * 600) << "cleared black";
    VideoSetFrameCap(0);
    VideoClear(7, 16, 93);
    // The test measures the advance from here, so it does not depend on where the counter stood.
    int before = kit::FrameNumber();
    VideoPresent();
    VideoPresent();
    EXPECT_EQ(kit::FrameNumber(), before + 2);
    KitShutdown();
    EXPECT_EQ(kit::ScreenPixels(), nullptr);
    // The variable belongs to the whole process, so it is removed before other tests start SDL.
    unsetenv("SDL_VIDEODRIVER");
}

TEST(Video, ShutdownClosesTheScreen)
{
    Offscreen off;
    ASSERT_NE(VideoInit(), 0);
    ASSERT_NE(VideoOpenScreen(800, 600, 16, "x"), 0);
    // Offscreen's destructor calls KitShutdown once more at the end of the test, so a second call
    // must do no harm.
    KitShutdown();
    EXPECT_EQ(kit::ScreenPixels(), nullptr);
    VideoClear(255, 255, 255); // nothing to clear, nothing to crash
    EXPECT_EQ(kit::ScreenPixels(), nullptr);
}

} // namespace
