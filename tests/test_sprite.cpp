// Sprites offscreen: loading real PNG files into 5-6-5, failures that empty the
// slot, plain and keyed blits clipped at every edge, and empty slots ignored.
#include "helpers/fixtures.h"
#include "kit/canvas.h"
#include "kit/internal/groups.h"
#include "kit/kit.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include <algorithm>
#include <gtest/gtest.h>
#include "kit/png_write.h"
#include <cstdio>

namespace {

// W is both the width SetUp opens and the row stride used by At, so the tests hold only while a
// screen row is exactly W pixels long.
const int W = 800, H = 600;

// rgb must hold w * h * 3 bytes, row by row from the top. Only its pointer is passed on, so a
// short vector would be read past its end.
bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb)
{
    return kit::WritePngRgb(path, rgb.data(), w, h);
}

class SpriteTest : public ::testing::Test {
protected:
    // Offscreen mode has to begin before VideoInit. A failed ASSERT here skips the test body, but
    // TearDown still runs.
    void SetUp() override
    {
        kit::OffscreenBegin(kit::OffscreenOptions());
        ASSERT_TRUE(VideoInit());
        ASSERT_TRUE(VideoOpenScreen(W, H, 16, "sprites"));
    }
    void TearDown() override
    {
        // The kit shuts down while offscreen mode is still on, the reverse of the order in SetUp.
        KitShutdown();
        kit::OffscreenEnd();
    }
    // Needs an open screen and a point inside it; neither is checked.
    uint16_t At(int x, int y) { return kit::ScreenPixels()[y * W + x]; }
    // A sprite whose every pixel is distinct, so a misplaced copy shows.
    void Numbered(int n, int w, int h)
    {
        // Values count up from 1000 in row order, so none equals the 0 of a black screen. The
        // largest sprite made here, 37 x 23, ends at 1850; beyond 64536 pixels the 16-bit values
        // would wrap and repeat.
        kit::Sprite* s = kit::SpriteCreate(n, w, h, SPRITE_MODE_PLAIN);
        for (int i = 0; i < w * h; i++)
            s->pixels[i] = (uint16_t)(1000 + i);
    }
};

TEST_F(SpriteTest, LoadsAPngFileCutTo565)
{
    // Channels cut to their top 5, 6, 5 bits: 255,128,0 -> 31,32,0; 255,124,0 -> 31,31,0.
    std::vector<uint8_t> rgb = {255, 128, 0, 255, 124, 0, 0, 131, 0, 7, 3, 7, 8, 4, 8, 255, 255, 255};
    std::string path = MakeTempDir("sprite_png") + "/six.png";
    ASSERT_TRUE(WritePng(path, 3, 2, rgb));
    ASSERT_TRUE(SpriteLoadFile(5, path.c_str(), SPRITE_MODE_PLAIN));
    EXPECT_EQ(SpriteWidthOf(5), 3);
    EXPECT_EQ(SpriteHeightOf(5), 2);
    // The third pixel is 131 >> 2 = 32 in green. The fourth, 7,3,7, is below the first step of
    // every channel and becomes 0; the fifth, 8,4,8, is exactly one step in each.
    const uint16_t expected[] = {31 << 11 | 32 << 5, 31 << 11 | 31 << 5, 32 << 5, 0, 1 << 11 | 1 << 5 | 1, 0xFFFF};
    kit::Sprite* s = kit::SpriteSlot(5);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(s->pixels[i], expected[i]) << "pixel " << i;
    ASSERT_TRUE(CanvasBegin(CanvasOfSprite(5)));
    // Canvas colours have red in the low byte. Red 31 widens to 0xFF and green 32 to 0x82, giving
    // 0x0082FF; green 31 in the next pixel widens to 0x7D, so the two stay apart.
    EXPECT_EQ(CanvasPixel(0, 0), 0x0082FFu) << "orange reads back as the pattern class colour";
    EXPECT_NE(CanvasPixel(1, 0), 0x0082FFu);
    EXPECT_EQ(CanvasPixel(2, 0), 0x008200u) << "green field 32 widens to 0x82";
    CanvasEnd();

    // The same bytes from memory.
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    ASSERT_TRUE(SpriteLoadMemory(6, bytes.data(), bytes.size(), SPRITE_MODE_QUAD));
    // s still points at slot 5, so filling slot 6 must not move or free another slot's sprite. The
    // mode changes nothing in the decoded pixels.
    EXPECT_EQ(kit::SpriteSlot(6)->pixels, s->pixels);
    EXPECT_EQ(kit::SpriteSlot(6)->mode, SPRITE_MODE_QUAD);
    EXPECT_EQ(kit::SpriteSlot(6)->key, 0) << "every sprite starts with a black key";
}

TEST_F(SpriteTest, AFailedLoadEmptiesTheSlot)
{
    std::string dir = MakeTempDir("sprite_bad");
    std::vector<unsigned char> junk(300, 0x5A);
    ASSERT_TRUE(WriteFileBytes(dir + "/junk.png", junk));
    // The lambdas hold dir and junk by reference and run in the loop below, while both are still
    // alive.
    struct Case {
        const char* what;
        std::function<int()> load;
    } cases[] = {
        {"missing file", [&] { return SpriteLoadFile(7, (dir + "/none.png").c_str(), 0); }},
        {"not an image", [&] { return SpriteLoadFile(7, (dir + "/junk.png").c_str(), 0); }},
        {"a directory", [&] { return SpriteLoadFile(7, dir.c_str(), 0); }},
        {"null path", [&] { return SpriteLoadFile(7, nullptr, 0); }},
        {"junk in memory", [&] { return SpriteLoadMemory(7, junk.data(), junk.size(), 0); }},
        {"empty memory", [&] { return SpriteLoadMemory(7, junk.data(), 0, 0); }},
    };
    for (const Case& c : cases) {
        // The slot is filled again before each case, so finding it empty afterwards is the work of
        // that load and not left over from the case before.
        Numbered(7, 4, 4);
        EXPECT_EQ(c.load(), 0) << c.what;
        EXPECT_EQ(kit::SpriteSlot(7), nullptr) << c.what;
        EXPECT_EQ(SpriteWidthOf(7), 0) << c.what;
        EXPECT_EQ(CanvasOfSprite(7), 0) << c.what;
    }
}

TEST_F(SpriteTest, AllSpritesTogetherStayWithinTheirPixelBudget)
{
    // A folder of valid, huge pictures must not exhaust memory: the first one of
    // the largest size loads, a second cannot while the first is held.
    std::string path = MakeTempDir("sprite_budget") + "/big.png";
    std::vector<uint8_t> rgb((size_t)8192 * 8192 * 3, 0);
    rgb[0] = 255;
    ASSERT_TRUE(WritePng(path, 8192, 8192, rgb));
    rgb = {};
    EXPECT_EQ(SpriteLoadFile(1000, path.c_str(), 0), 1);
    EXPECT_EQ(SpriteWidthOf(1000), 8192);
    // Each big picture is 8192 * 8192 = 67,108,864 pixels, so two would need 134,217,728. The
    // refused load must leave slot 1000 as it is.
    EXPECT_EQ(SpriteLoadFile(1001, path.c_str(), 0), 0);
    EXPECT_EQ(SpriteWidthOf(1001), 0);
    // With this one the total is 67,108,864 + 480,000 pixels, which has to fit in the budget.
    EXPECT_NE(kit::SpriteCreate(1002, 800, 600, 0), nullptr) << "small pictures still fit";
    // Reloading the same slot replaces its picture rather than adding to it.
    EXPECT_EQ(SpriteLoadFile(1000, path.c_str(), 0), 1);
    // Freeing the big one makes room again.
    EXPECT_EQ(SpriteLoadMemory(1000, nullptr, 0, 0), 0);
    // The null load above failed and so emptied slot 1000, giving back its share. The same file
    // that was refused for slot 1001 now fits, with the small sprite still held.
    EXPECT_EQ(SpriteLoadFile(1001, path.c_str(), 0), 1);
}

TEST_F(SpriteTest, PlainDrawCopiesEveryPixelClippedAtEachEdge)
{
    const int w = 37, h = 23;
    // Placements come in kinds: fully inside, cut by one edge, a single pixel left, just outside,
    // and far away. At -36,-22 only the sprite's last pixel shows, 1000 + 22 * 37 + 36 = 1850, at
    // the screen's 0,0; at -37,0 nothing does.
    struct Case {
        int x, y;
    } cases[] = {{0, 0}, {100, 200}, {-10, 50}, {780, 50}, {300, -7}, {300, 590}, {-36, -22}, {799, 599},
                 {-37, 0}, {800, 0}, {0, -23}, {0, 600}, {-100000, 5}, {2000000000, 2000000000}};
    for (const Case& c : cases) {
        VideoClear(0, 0, 0);
        Numbered(3, w, h);
        SpriteDraw(3, c.x, c.y);
        int wrong = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                // dx and dy are the screen point in the sprite's own coordinates. Every screen
                // pixel is compared, so a write outside the clipped rectangle counts as wrong just
                // as a missing one does.
                long dx = (long)x - c.x, dy = (long)y - c.y;
                bool inside = dx >= 0 && dx < w && dy >= 0 && dy < h;
                wrong += At(x, y) != (inside ? 1000 + dy * w + dx : 0);
            }
        EXPECT_EQ(wrong, 0) << "at " << c.x << "," << c.y;
    }
}

TEST_F(SpriteTest, KeyedDrawSkipsKeyPixelsPlainDrawDoesNot)
{
    kit::Sprite* s = kit::SpriteCreate(4, 3, 1, SPRITE_MODE_PLAIN);
    // Black, white and a third value in one row. Each draw below goes to its own screen row, 10 to
    // 13, so no result covers another.
    s->pixels = {0, 0xFFFF, 0x1234};
    VideoClear(0, 255, 0);
    const uint16_t green = 63 << 5;
    SpriteDrawKeyed(4, 10, 10);
    EXPECT_EQ(At(10, 10), green) << "black is the initial key";
    EXPECT_EQ(At(11, 10), 0xFFFF);
    EXPECT_EQ(At(12, 10), 0x1234);
    SpriteDraw(4, 10, 11);
    EXPECT_EQ(At(10, 11), 0) << "plain drawing ignores the key";
    // A key compares 5-6-5 values: 250,253,250 cuts to white.
    SpriteSetKeyColour(4, 250, 253, 250);
    // White is now the key, as 250 >> 3 = 31 and 253 >> 2 = 63. Black is therefore copied and the
    // white pixel leaves the green ground, the opposite of row 10.
    SpriteDrawKeyed(4, 10, 12);
    EXPECT_EQ(At(10, 12), 0);
    EXPECT_EQ(At(11, 12), green);
    // Clipped keyed draw at the left edge.
    SpriteDrawKeyed(4, -2, 13);
    // Drawn from x = -2, sprite column 2 lands on screen column 0, and column 1 is already past
    // the sprite's end.
    EXPECT_EQ(At(0, 13), 0x1234);
    EXPECT_EQ(At(1, 13), green);
}

TEST_F(SpriteTest, EmptySlotsAreIgnored)
{
    VideoClear(1, 2, 3);
    std::vector<uint16_t> before(kit::ScreenPixels(), kit::ScreenPixels() + W * H);
    // A negative number, two slots never filled in this test, and a number far too large to be an
    // index.
    for (int n : {-1, 0, 99, 1 << 30}) {
        SpriteDraw(n, 0, 0);
        SpriteDrawKeyed(n, 0, 0);
        SpriteSetKeyColour(n, 1, 1, 1);
        EXPECT_EQ(SpriteWidthOf(n), 0);
        EXPECT_EQ(SpriteHeightOf(n), 0);
        EXPECT_EQ(kit::SpriteSlot(n), nullptr);
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), kit::ScreenPixels()));
    EXPECT_EQ(kit::SpriteCreate(-5, 2, 2, 0), nullptr);
    EXPECT_EQ(kit::SpriteCreate(5, 0, 2, 0), nullptr);
}

TEST_F(SpriteTest, SpritesNeedAnOpenScreenAndGoAtShutdown)
{
    Numbered(1, 2, 2);
    // Only the video part is shut down here; TearDown's KitShutdown follows later and has to cope
    // with a screen already closed.
    kit::VideoShutdown();
    EXPECT_EQ(kit::SpriteSlot(1), nullptr) << "the screen's shutdown releases the sprites";
    // Numbered writes through the pointer from SpriteCreate without a check, so a sprite must
    // still be created while no screen is open.
    Numbered(1, 2, 2);
    SpriteDraw(1, 0, 0); // no screen: nothing to draw on, nothing to crash
    SpriteDrawKeyed(1, 0, 0);
    EXPECT_EQ(kit::ScreenPixels(), nullptr);
}

} // namespace
