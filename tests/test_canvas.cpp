// Canvases offscreen: screen and sprite handles, read-back widening, text on
// either target, and drawing outside CanvasBegin / CanvasEnd doing nothing.
#include "kit/canvas.h"
#include "kit/internal/groups.h"
#include "kit/kit.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace {

// Checks canvas drawing by the 16-bit pixels it leaves in the screen buffer and in sprites, as
// well as by return values. A test picks a target by its handle, makes it current with
// CanvasBegin, draws or reads, and releases it with CanvasEnd; a handle or result of 0 means no
// canvas. The current target, the screen and the sprite slots are shared kit state, so the fixture
// starts the kit for each test and shuts it down afterwards. Opening the screen is left to the
// tests, because one of them looks at the time before it.
const int W = 800, H = 600;

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before VideoInit so that video starts offscreen; TearDown undoes the two in
        // reverse order.
        kit::OffscreenBegin(kit::OffscreenOptions());
        ASSERT_TRUE(VideoInit());
    }
    void TearDown() override
    {
        KitShutdown();
        kit::OffscreenEnd();
    }
    void Open() { ASSERT_TRUE(VideoOpenScreen(W, H, 16, "canvas")); }
    // Pixels of a target that differ from `background`, within a box.
    int Changed(const uint16_t* px, int width, int x0, int y0, int x1, int y1, uint16_t background)
    {
        // The box is half open, x1 and y1 excluded, and width is the row length of the whole
        // target, not of the box.
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += px[y * width + x] != background;
        return n;
    }
};

TEST_F(CanvasTest, ScreenCanvasExistsOnceTheScreenIsOpen)
{
    EXPECT_EQ(CanvasOfScreen(), 0);
    EXPECT_EQ(CanvasBegin(CanvasOfScreen()), 0);
    Open();
    int screen = CanvasOfScreen();
    EXPECT_NE(screen, 0);
    EXPECT_NE(CanvasBegin(screen), 0);
    CanvasEnd();
}

TEST_F(CanvasTest, SpriteCanvasesAreDistinctAndGoStaleWhenTheSlotEmpties)
{
    Open();
    EXPECT_EQ(CanvasOfSprite(3), 0) << "empty slot";
    EXPECT_EQ(CanvasOfSprite(-1), 0);
    EXPECT_EQ(CanvasBegin(0), 0);
    // The set starts with the screen's handle, so a sprite that shares it fails too; 1 << 30 would
    // expose a handle made by squeezing the slot number into fewer bits.
    std::set<int> handles = {CanvasOfScreen()};
    for (int n : {0, 1, 2, 1000, 1120, 1 << 30}) {
        ASSERT_NE(kit::SpriteCreate(n, 2, 2, 0), nullptr);
        int h = CanvasOfSprite(n);
        EXPECT_NE(h, 0) << n;
        EXPECT_TRUE(handles.insert(h).second) << "handle of sprite " << n << " is not distinct";
    }
    int h = CanvasOfSprite(2);
    SpriteLoadMemory(2, "junk", 4, 0); // fails: the slot empties
    EXPECT_EQ(CanvasBegin(h), 0) << "a stale handle";
    EXPECT_EQ(CanvasBegin(12345), 0) << "a handle never given";
}

TEST_F(CanvasTest, PixelsReadBackWidenedByRepeatingTopBits)
{
    Open();
    // Green 130 keeps its top six bits, 130 >> 2 = 32 or 100000, and the top two of those are
    // repeated below: 10000010 = 0x82. Red and blue keep five bits and repeat three, so 93 becomes
    // 01011 and then 01011010 = 0x5A, while 7 drops to 0.
    struct Case {
        int r, g, b;
        uint32_t expected; // 0x00BBGGRR
    } cases[] = {
        {0, 130, 0, 0x008200},     // green field 32 -> 0x82
        {255, 128, 0, 0x0082FF},   // orange of the burst patterns
        {255, 124, 0, 0x007DFF},   // cut to green 31: not that orange
        {255, 255, 255, 0xFFFFFF}, {7, 3, 7, 0x000000},  {8, 4, 8, 0x080408},
        {0, 0, 255, 0xFF0000},     {7, 16, 93, 0x5A1000}, {16, 255, 0, 0x00FF10},
    };
    kit::Sprite* s = kit::SpriteCreate(9, 9, 1, 0);
    for (int i = 0; i < 9; i++)
        s->pixels[i] = kit::Pack565(cases[i].r, cases[i].g, cases[i].b);
    ASSERT_TRUE(CanvasBegin(CanvasOfSprite(9)));
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(CanvasPixel(i, 0), cases[i].expected) << cases[i].r << "," << cases[i].g << "," << cases[i].b;
    for (auto xy : {std::pair{-1, 0}, {9, 0}, {0, 1}, {0, -1}})
        EXPECT_EQ(CanvasPixel(xy.first, xy.second), 0u) << "outside";
    CanvasEnd();
    // Pixel 1 read as orange inside the loop, so 0 here shows that the target was released.
    EXPECT_EQ(CanvasPixel(1, 0), 0u) << "after CanvasEnd";

    VideoClear(0, 130, 0);
    ASSERT_TRUE(CanvasBegin(CanvasOfScreen()));
    EXPECT_EQ(CanvasPixel(799, 599), 0x008200u);
    // One past the right edge: without a test of x, y * W + x would land on the first pixel of row
    // 1, which is green and not 0.
    EXPECT_EQ(CanvasPixel(800, 0), 0u);
    CanvasEnd();
}

TEST_F(CanvasTest, TextDrawsInkOnPaperOrInkAlone)
{
    Open();
    ASSERT_GT(kit::FontLineHeight(FONT_DEFAULT_PIXELS), 0) << "no desktop font found";
    const uint16_t sky = kit::Pack565(7, 16, 93), ink = 0xFFFF, paper = kit::Pack565(200, 0, 0);
    for (int mode : {CANVAS_MODE_OPAQUE, CANVAS_MODE_TRANSPARENT}) {
        // Cleared again for each mode, or the opaque pass's paper would still be counted in the
        // transparent one.
        VideoClear(7, 16, 93);
        ASSERT_TRUE(CanvasBegin(CanvasOfScreen()));
        CanvasSetMode(mode);
        CanvasSetPaper(200, 0, 0);
        CanvasSetInk(255, 255, 255);
        CanvasMoveTo(4, 4);
        CanvasText("FPS: 75");
        CanvasEnd();
        const uint16_t* px = kit::ScreenPixels();
        int inks = 0, papers = 0;
        for (int i = 0; i < W * H; i++) {
            inks += px[i] == ink;
            papers += px[i] == paper;
        }
        EXPECT_GT(inks, 10) << "mode " << mode;
        if (mode == CANVAS_MODE_OPAQUE)
            EXPECT_GT(papers, 50) << "an opaque paper box";
        else
            EXPECT_EQ(papers, 0) << "no box in transparent mode";
        // The text starts at (4, 4), so the four rows above and the four columns to the left must
        // still be sky.
        EXPECT_EQ(Changed(px, W, 0, 0, W, 4, sky), 0) << "nothing above the top-left corner";
        EXPECT_EQ(Changed(px, W, 0, 0, 4, H, sky), 0) << "nothing left of it";
        EXPECT_EQ(Changed(px, W, 0, 40, W, H, sky), 0) << "one line of text only";
    }
}

TEST_F(CanvasTest, TextOnASpriteStaysInsideIt)
{
    Open();
    kit::Sprite* s = kit::SpriteCreate(20, 30, 20, 0);
    VideoClear(0, 0, 0);
    ASSERT_TRUE(CanvasBegin(CanvasOfSprite(20)));
    CanvasSetMode(CANVAS_MODE_TRANSPARENT);
    CanvasSetInk(0, 255, 0);
    CanvasMoveTo(2, 2);
    CanvasText("Wide text running off the edge");
    CanvasEnd();
    EXPECT_GT(Changed(s->pixels.data(), 30, 0, 0, 30, 20, 0), 5);
    EXPECT_EQ(Changed(kit::ScreenPixels(), W, 0, 0, W, H, 0), 0) << "the screen is untouched";
}

TEST_F(CanvasTest, DrawingOutsideBeginAndEndDoesNothing)
{
    Open();
    VideoClear(10, 20, 30);
    // A copy, since ScreenPixels points at the live buffer and would otherwise be compared with
    // itself.
    std::vector<uint16_t> before(kit::ScreenPixels(), kit::ScreenPixels() + W * H);
    CanvasSetInk(255, 255, 255);
    CanvasMoveTo(10, 10);
    CanvasText("nothing");
    EXPECT_EQ(CanvasPixel(0, 0), 0u);
    ASSERT_TRUE(CanvasBegin(CanvasOfScreen()));
    // An empty begin and end pair: the text after it must be dropped just like the text before any
    // CanvasBegin.
    CanvasEnd();
    CanvasText("still nothing");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), kit::ScreenPixels()));
}

} // namespace
