// Quads drawn offscreen: coverage and clipping, keys, blending, stretching,
// the fade overlay, and the cached fast renderer against the plain reference.
#include "helpers/fixtures.h"
#include "helpers/reference_quad.h"
#include "kit/internal/groups.h"
#include "kit/internal/quad_blend.h"
#include "kit/kit.h"
#include "kit/quad.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

// Every screen opened here has this size. Pixel offsets are y * W + x, so the helpers and the
// loops below rely on rows of exactly W pixels with no padding.
const int W = 800, H = 600;

// Takes field values, not 8-bit channels: r and b run 0 to 31, g runs 0 to 63. Nothing is masked,
// so a larger value would spill into the next field. Rgb(31, 63, 31) is 0xFFFF, white.
uint16_t Rgb(int r, int g, int b) { return (uint16_t)(r << 11 | g << 5 | b); } // 5-6-5 fields

// Gives each test its own offscreen 16-bit screen. Tests draw through the kit's numbered sprites
// and quads, then read the result straight from the screen's pixel array.
class QuadTest : public ::testing::Test {
protected:
    // The order matters: offscreen mode comes before video starts, and the screen is open before
    // quads are set up. A failed ASSERT here makes GoogleTest skip the test body, though TearDown
    // still runs.
    void SetUp() override
    {
        kit::OffscreenBegin(kit::OffscreenOptions());
        ASSERT_TRUE(VideoInit());
        ASSERT_TRUE(VideoOpenScreen(W, H, 16, "quads"));
        ASSERT_TRUE(QuadInit());
    }
    // Undoes SetUp in reverse: the kit shuts down while offscreen mode is still on, and only then
    // does that mode end.
    void TearDown() override
    {
        KitShutdown();
        kit::OffscreenEnd();
    }
    // Looks the screen up on each call instead of keeping a pointer, so it needs an open screen.
    uint16_t* Px() { return kit::Screen()->pixels.data(); }
    // There is no range check, so callers must keep x in 0 to W - 1 and y in 0 to H - 1.
    uint16_t At(int x, int y) { return Px()[y * W + x]; }
    void Fill(uint16_t v) { std::fill(kit::Screen()->pixels.begin(), kit::Screen()->pixels.end(), v); }
    // A mode-4 sprite filled from a list of 5-6-5 texels, and quad q made from it.
    kit::Sprite* Texture(int q, int w, int h, std::vector<uint16_t> texels, uint16_t key = 0)
    {
        // The sprite slot and the quad share the number q, so calling this again with the same q
        // replaces both. That is how the loops below change texture.
        kit::Sprite* s = kit::SpriteCreate(q, w, h, SPRITE_MODE_QUAD);
        // The list must hold w * h texels, row by row. It has to be in place before QuadCreate,
        // because a quad keeps the picture it was created from.
        s->pixels = texels;
        // Widens each key field to 8 bits by shifting, leaving the low bits zero, so dropping them
        // gives back the same field: green 63 becomes 252, and 252 >> 2 is 63. The default key of
        // 0 makes black texels transparent.
        SpriteSetKeyColour(q, (key >> 11) << 3, ((key >> 5) & 63) << 2, (key & 31) << 3);
        EXPECT_TRUE(QuadCreate(q, q));
        return s;
    }
};

TEST_F(QuadTest, CoversExactlyItsRectangleClippedAtEveryEdge)
{
    // The first eight cases cross various edges or lie inside; {-5, 100, 12, 7} leaves columns 0
    // to 6 visible. The last four sit just outside, one per edge: -40 + 40 = 0, so not even column
    // 0 may be touched.
    struct Case {
        int x, y, w, h;
    } cases[] = {
        {10, 20, 30, 40},   {-5, 100, 12, 7},   {790, 100, 25, 3},  {300, -9, 4, 10},
        {300, 595, 4, 10},  {-20, -20, 25, 21}, {780, 590, 40, 40}, {-10, -10, 820, 620},
        {-40, 50, 40, 5},   {800, 50, 5, 5},    {50, -5, 5, 5},     {50, 600, 5, 5},
    };
    for (const Case& c : cases) {
        Fill(0);
        // A single white texel differs from the black key and looks the same at any stretch, so
        // only the coverage is being tested.
        Texture(1, 1, 1, {Rgb(31, 63, 31)});
        QuadBegin();
        QuadSetSize(1, c.w, c.h);
        QuadDraw(1, c.x, c.y, 255);
        QuadEnd();
        // Counts the bad pixels and checks once per case, so a broken quad gives one message and
        // not up to 480,000.
        int wrong = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                // The rectangle is half open: x + w and y + h are the first column and row not
                // drawn.
                bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                wrong += At(x, y) != (inside ? 0xFFFF : 0);
            }
        EXPECT_EQ(wrong, 0) << "quad at " << c.x << "," << c.y << " size " << c.w << "x" << c.h;
    }
}

TEST_F(QuadTest, BlendsEachChannelByItsFactors)
{
    // dest = min(max, (src * Fs + dest * Fd + 127) / 255), per 5-6-5 field.
    struct Case {
        // Worked through for alpha 384, which acts as 128: red is (10 * 128 + 30 * 127 + 127) /
        // 255 = 5217 / 255, so 20. Green gives 9037 / 255, so 35, and blue 4348 / 255, so 17.
        uint16_t src, dst;
        int source, dest, alpha;
        uint16_t expected;
    } cases[] = {
        {Rgb(31, 63, 31), Rgb(0, 0, 0), 5, 6, 255, Rgb(31, 63, 31)},   // opaque
        {Rgb(31, 63, 31), Rgb(3, 7, 9), 5, 6, 0, Rgb(3, 7, 9)},       // invisible
        {Rgb(31, 63, 31), Rgb(0, 0, 0), 5, 6, 128, Rgb(16, 32, 16)},  // half: 31*128/255 = 15.6
        {Rgb(0, 0, 0), Rgb(31, 63, 31), 5, 6, 128, Rgb(15, 31, 15)},  // the fade: 31*127/255 = 15.4
        {Rgb(10, 20, 30), Rgb(30, 50, 3), 5, 6, 384, Rgb(20, 35, 17)}, // alpha & 255 = 128
        {Rgb(20, 40, 10), Rgb(15, 30, 25), 2, 2, 255, Rgb(31, 63, 31)}, // additive saturates
        {Rgb(5, 6, 7), Rgb(8, 9, 10), 2, 2, 0, Rgb(13, 15, 17)},      // additive ignores alpha
        {Rgb(20, 40, 10), Rgb(15, 30, 25), 2, 2, 248, Rgb(31, 63, 31)},
        {Rgb(31, 63, 31), Rgb(10, 10, 10), 5, 2, 51, Rgb(16, 23, 16)}, // 31*51/255 = 6.2 + dest
        {Rgb(31, 63, 31), Rgb(10, 10, 10), 2, 6, 255, Rgb(31, 63, 31)},
        {Rgb(4, 4, 4), Rgb(10, 10, 10), 2, 1, 99, Rgb(4, 4, 4)},      // dest factor zero
    };
    for (const Case& c : cases) {
        Fill(c.dst);
        // The key is a colour that no case uses as its source. With the default black key the fade
        // case's black texel would not be drawn at all.
        Texture(2, 1, 1, {c.src}, Rgb(1, 1, 1));
        QuadBegin();
        // Must come after QuadBegin, which resets the blend.
        QuadSetBlend(c.source, c.dest);
        QuadSetSize(2, 20, 3); // 16 + 4 pixels: the vector body and the scalar tail
        QuadDraw(2, 100, 100, c.alpha);
        QuadEnd();
        // Reads row 101, the middle of the three drawn rows, across all 20 columns so that both
        // the vector part and the tail are checked.
        for (int x = 100; x < 120; x++)
            ASSERT_EQ(At(x, 101), c.expected) << "src " << c.src << " dst " << c.dst << " blend " << c.source
                                              << "," << c.dest << " alpha " << c.alpha << " x " << x;
        // The neighbours on both sides must keep the old colour, which catches a row that writes
        // past its ends.
        EXPECT_EQ(At(99, 101), c.dst);
        EXPECT_EQ(At(120, 101), c.dst);
    }
}

TEST_F(QuadTest, QuadBeginResetsTheBlendToAlphaOverInverse)
{
    Texture(3, 1, 1, {Rgb(10, 10, 10)}, Rgb(1, 1, 1));
    Fill(Rgb(10, 10, 10));
    QuadBegin();
    // Adding the texel to an equal background doubles each field, 10 + 10 = 20, while a plain
    // replace would leave 10. The two blends can therefore be told apart.
    QuadSetBlend(BLEND_ONE, BLEND_ONE);
    QuadDraw(3, 0, 0, 255);
    QuadEnd();
    EXPECT_EQ(At(0, 0), Rgb(20, 20, 20));
    QuadBegin();
    QuadDraw(3, 0, 0, 255);
    QuadEnd();
    EXPECT_EQ(At(0, 0), Rgb(10, 10, 10)) << "after QuadBegin an opaque draw replaces";
    // Factors the renderer does not know leave the blend as it was.
    QuadSetBlend(BLEND_ONE, BLEND_ONE);
    QuadSetBlend(3, 9);
    // Drawn without a new QuadBegin, which would reset the blend. The screen holds 10 per field at
    // this point, so 20 proves that the adding blend survived the unknown factors.
    QuadDraw(3, 0, 0, 255);
    EXPECT_EQ(At(0, 0), Rgb(20, 20, 20));
}

TEST_F(QuadTest, EveryOperationIsTracedOnceWithItsArguments)
{
    std::vector<std::string> calls;
    kit::OffscreenOptions o;
    // The hook holds a reference to the local list, so it must be replaced before this test
    // returns.
    o.onTrace = [&](const kit::TraceEntry& e) { calls.push_back(e.Json()); };
    kit::OffscreenBegin(o); // the screen stays open
    // This call has no entry in the expected list: creating a sprite through the kit namespace is
    // not traced.
    kit::SpriteCreate(40, 2, 2, SPRITE_MODE_QUAD);
    QuadCreate(1, 40);
    QuadSetFiltering(1);
    QuadBegin();
    QuadSetBlend(2, 2);
    QuadSetSize(1, 24, 20);
    // The negative x checks that arguments are written with their sign and are not clipped first.
    QuadDraw(1, -3, 7, 248);
    QuadEnd();
    SpriteSetKeyColour(40, 255, 255, 255);
    SpriteDraw(40, 1, 2);
    SpriteDrawKeyed(40, 3, 4);
    SpriteWidthOf(40);
    SpriteHeightOf(40);
    // Fresh options take the hook away, so the shutdown calls in TearDown cannot write to a list
    // that no longer exists.
    kit::OffscreenBegin(kit::OffscreenOptions());
    const std::vector<std::string> expected = {
        R"({"frame": 0, "call": "QuadCreate", "args": [1, 40]})",
        R"({"frame": 0, "call": "QuadSetFiltering", "args": [1]})",
        R"({"frame": 0, "call": "QuadBegin", "args": []})",
        R"({"frame": 0, "call": "QuadSetBlend", "args": [2, 2]})",
        R"({"frame": 0, "call": "QuadSetSize", "args": [1, 24, 20]})",
        R"({"frame": 0, "call": "QuadDraw", "args": [1, -3, 7, 248]})",
        R"({"frame": 0, "call": "QuadEnd", "args": []})",
        R"({"frame": 0, "call": "SpriteSetKeyColour", "args": [40, 255, 255, 255]})",
        R"({"frame": 0, "call": "SpriteDraw", "args": [40, 1, 2]})",
        R"({"frame": 0, "call": "SpriteDrawKeyed", "args": [40, 3, 4]})",
        R"({"frame": 0, "call": "SpriteWidthOf", "args": [40]})",
        R"({"frame": 0, "call": "SpriteHeightOf", "args": [40]})",
    };
    // Comparing whole lists checks the number of entries, their order and their exact text, so an
    // extra nested call would fail too.
    EXPECT_EQ(calls, expected);
}

TEST_F(QuadTest, KeyTexelsAreTransparentNearestAndBilinear)
{
    const uint16_t K = Rgb(31, 0, 31), A = Rgb(5, 50, 5);
    // Both filters must give the same hard-edged picture here, since the only visible colour is A.
    for (int filtering : {0, 1}) {
        Fill(Rgb(1, 2, 3));
        Texture(4, 2, 2, {A, K, K, A}, K);
        QuadSetFiltering(filtering);
        QuadBegin();
        QuadSetSize(4, 40, 40);
        QuadDraw(4, 0, 0, 255);
        QuadEnd();
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++) {
                // Each texel fills a 20 by 20 quarter. The key texels are top right and bottom
                // left, which is where exactly one of x < 20 and y < 20 holds.
                bool keyQuarter = (x < 20) != (y < 20);
                // the key's colour never bleeds into the picture
                uint16_t expected = keyQuarter ? Rgb(1, 2, 3) : A;
                ASSERT_EQ(At(x, y), expected) << x << "," << y << " filtering " << filtering;
            }
    }
}

TEST_F(QuadTest, BlackSquareWithWhiteKeyBlacksOutTheScreen)
{
    std::vector<uint16_t> black(128 * 128, 0);
    QuadSetFiltering(1);
    Fill(Rgb(20, 40, 20));
    // The white key matters: it leaves the black texels opaque, so they cover the screen.
    Texture(0, 128, 128, black, 0xFFFF);
    QuadBegin();
    QuadSetSize(0, 800, 600);
    QuadDraw(0, 0, 0, 255);
    QuadEnd();
    EXPECT_EQ(std::count(Px(), Px() + W * H, 0), W * H);

    // With the black key it would be invisible.
    Fill(Rgb(20, 40, 20));
    // Only the key changes and the quad is not created again, so the next draw has to pick up the
    // new key from the sprite.
    SpriteSetKeyColour(0, 0, 0, 0);
    QuadBegin();
    QuadSetSize(0, 800, 600);
    QuadDraw(0, 0, 0, 255);
    QuadEnd();
    EXPECT_EQ(std::count(Px(), Px() + W * H, Rgb(20, 40, 20)), W * H);
}

// The show's own pictures, decoded from their files: the fade square, the cork,
// the flash and a spark, drawn the way the show draws them and at random sizes.
TEST_F(QuadTest, TheShowsPicturesMatchTheReference)
{
    struct Picture {
        const char* file;
        int r, g, b; // key colour
        int source, dest;
    } pictures[] = {
        {"assets/images/sprite-11.png", 255, 255, 255, 5, 6},
        {"assets/images/sprite-275.png", 0, 0, 0, 5, 6},
        {"assets/images/sprite-39.jpg", 0, 0, 0, 2, 2},
        {"assets/images/sprite-15.jpg", 0, 0, 0, 2, 2},
    };
    // The fixed seed repeats the same sequence of draws on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(75);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<uint16_t> expected(W * H);
    for (auto& p : expected)
        p = (uint16_t)pick(0, 65535);
    // The screen and the reference buffer start out identical, and each draw is then applied to
    // both. Blending reads what is already there, so they must stay in step.
    std::copy(expected.begin(), expected.end(), Px());
    QuadSetFiltering(1);
    for (const Picture& pic : pictures) {
        std::string path = SourcePath(pic.file);
        ASSERT_TRUE(SpriteLoadFile(20, path.c_str(), SPRITE_MODE_QUAD)) << path;
        SpriteSetKeyColour(20, pic.r, pic.g, pic.b);
        ASSERT_TRUE(QuadCreate(20, 20));
        // The reference uses the texels and key as the kit holds them after loading. It only
        // borrows the pixel pointer, so slot 20 must not be reloaded until the inner loop has
        // finished.
        const kit::Sprite& t = *kit::SpriteSlot(20);
        ReferenceTexture ref{t.width, t.height, t.pixels.data(), t.key};
        for (int n = 0; n < 40; n++) {
            // The first draw of each picture fills the screen like the show's fade; the rest are
            // random and may hang over any edge.
            int w = n == 0 ? 800 : pick(1, 500), h = n == 0 ? 600 : pick(1, 500);
            int x = n == 0 ? 0 : pick(-300, 700), y = n == 0 ? 0 : pick(-300, 500), alpha = pick(0, 255);
            QuadBegin();
            QuadSetBlend(pic.source, pic.dest);
            QuadSetSize(20, w, h);
            QuadDraw(20, x, y, alpha);
            QuadEnd();
            ReferenceQuadDraw(expected.data(), W, H, ref, x, y, w, h, alpha, pic.source, pic.dest, true);
            // Stops at the first difference, because later draws would blend onto two different
            // backgrounds and tell nothing new.
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), Px()))
                << pic.file << " at " << x << "," << y << " size " << w << "x" << h << " alpha " << alpha;
        }
    }
}

TEST_F(QuadTest, TheShowsFadeSquareBlacksOutTheScreen)
{
    std::string path = SourcePath("assets/images/sprite-11.png");
    ASSERT_TRUE(SpriteLoadFile(11, path.c_str(), SPRITE_MODE_QUAD)) << path;
    SpriteSetKeyColour(11, 255, 255, 255);
    // Here the quad and sprite numbers differ, 0 and 11, so mixing them up would show.
    ASSERT_TRUE(QuadCreate(0, 11));
    QuadSetFiltering(1);
    // The two ends of the fade under the default blend: 255 must leave pure black everywhere, and
    // 0 must leave the screen exactly as it was.
    for (int alpha : {255, 0}) {
        Fill(Rgb(25, 50, 25));
        QuadBegin();
        QuadSetSize(0, 800, 600);
        QuadDraw(0, 0, 0, alpha);
        QuadEnd();
        EXPECT_EQ(std::count(Px(), Px() + W * H, alpha ? 0 : Rgb(25, 50, 25)), W * H) << "alpha " << alpha;
    }
}

TEST_F(QuadTest, BilinearStretchOfBlackAndWhiteIsAGradient)
{
    // The key matches neither texel, so both black and white are drawn.
    Texture(5, 2, 1, {0, 0xFFFF}, Rgb(3, 3, 3));
    Fill(Rgb(3, 3, 3));
    QuadSetFiltering(0);
    QuadBegin();
    QuadSetSize(5, 64, 1);
    QuadDraw(5, 0, 0, 255);
    // The filter changes between two draws of the same quad at the same size, so samples made for
    // the nearest filter must not be reused for the second row.
    QuadSetFiltering(1);
    QuadSetSize(5, 64, 1);
    QuadDraw(5, 0, 1, 255);
    QuadEnd();
    for (int x = 0; x < 64; x++)
        EXPECT_EQ(At(x, 0), x < 32 ? 0 : 0xFFFF) << "nearest, x " << x;
    // Green has 64 levels against 32 for red and blue, so it shows the ramp in the finest steps. A
    // hard step would give just 2 different values.
    std::set<int> greens;
    for (int x = 0; x < 64; x++) {
        int g = (At(x, 1) >> 5) & 63;
        greens.insert(g);
        if (x) {
            EXPECT_GE(g, (At(x - 1, 1) >> 5) & 63) << "x " << x;
        }
    }
    // The gradient must still reach the pure texel colours at both ends.
    EXPECT_EQ(At(0, 1), 0);
    EXPECT_EQ(At(63, 1), 0xFFFF);
    EXPECT_GE(greens.size(), 30u) << "a smooth ramp, not a step";
}

TEST_F(QuadTest, EmptyAndInvalidQuadsAreIgnored)
{
    Fill(Rgb(7, 7, 7));
    kit::SpriteCreate(6, 4, 4, SPRITE_MODE_PLAIN);
    EXPECT_FALSE(QuadCreate(6, 6)) << "a plain sprite is no texture";
    EXPECT_FALSE(QuadCreate(7, 77)) << "empty sprite slot";
    EXPECT_FALSE(QuadCreate(-1, 6));
    // Quad 8 is valid and white, so if one of the empty sizes below drew anything it would show
    // against the grey.
    Texture(8, 1, 1, {0xFFFF}, 0);
    QuadBegin();
    QuadDraw(6, 0, 0, 255);
    QuadDraw(7, 0, 0, 255);
    QuadDraw(-3, 0, 0, 255);
    // A zero width, and below it a negative height, must draw nothing.
    QuadSetSize(8, 0, 10);
    QuadDraw(8, 0, 0, 255);
    QuadSetSize(8, 10, -1);
    QuadDraw(8, 0, 0, 255);
    QuadEnd();
    EXPECT_EQ(std::count(Px(), Px() + W * H, Rgb(7, 7, 7)), W * H);
    // A failed create empties a used quad number.
    EXPECT_FALSE(QuadCreate(8, 6));
    QuadDraw(8, 0, 0, 255);
    EXPECT_EQ(At(0, 0), Rgb(7, 7, 7));
}

TEST_F(QuadTest, TakesTheSpritesSizeAndKeepsItsPictureWhenTheSlotIsReloaded)
{
    Fill(0);
    // No QuadSetSize follows, so the quad must take its 3 by 2 size from the sprite.
    Texture(9, 3, 2, std::vector<uint16_t>(6, Rgb(9, 9, 9)), 1);
    kit::SpriteCreate(9, 5, 5, SPRITE_MODE_QUAD); // slot reused: a new black picture
    QuadDraw(9, 10, 10, 255);
    // The loop takes in a one-pixel border around the quad, so drawing at the new sprite's 5 by 5
    // size would be caught.
    for (int y = 9; y <= 12; y++)
        for (int x = 9; x <= 13; x++) {
            bool inside = x >= 10 && x < 13 && y >= 10 && y < 12;
            EXPECT_EQ(At(x, y), inside ? Rgb(9, 9, 9) : 0) << x << "," << y;
        }
}

TEST_F(QuadTest, AKeyChangedAfterDrawingIsHonouredByLaterDraws)
{
    const uint16_t A = Rgb(20, 20, 20), B = Rgb(10, 10, 10);
    // The key starts as A, so the left 8 of the 16 drawn pixels stay empty and the right 8 show B.
    Texture(10, 2, 1, {A, B}, A);
    Fill(0);
    QuadSetSize(10, 16, 1);
    QuadDraw(10, 0, 0, 255);
    EXPECT_EQ(At(0, 0), 0);
    EXPECT_EQ(At(15, 0), B);
    // Moves the key to B, whose field value 10 widens to 80, 40, 80. The two halves must now swap
    // roles.
    SpriteSetKeyColour(10, 10 << 3, 10 << 2, 10 << 3);
    Fill(0);
    QuadDraw(10, 0, 0, 255);
    EXPECT_EQ(At(0, 0), A) << "the cached samples must follow the new key";
    EXPECT_EQ(At(15, 0), 0);
}

// The fast renderer (cached samples, vector rows) against the plain reference,
// on random screens, textures, keys, sizes, positions, alphas, blends and
// filters; once with the widest vectors the processor has, once with SSE2.
class QuadRandomTest : public QuadTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        // The switch is not part of the screen state, so it is set back here to keep the SSE2 run
        // from affecting later tests.
        kit::BlendAllowAvx2(true);
        QuadTest::TearDown();
    }
};

TEST_P(QuadRandomTest, FastRendererMatchesTheReferenceOnRandomQuads)
{
    kit::BlendAllowAvx2(GetParam());
    std::mt19937 rng(20061231);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<uint16_t> expected(W * H);
    for (auto& p : expected)
        p = (uint16_t)pick(0, 65535);
    std::copy(expected.begin(), expected.end(), Px());
    const int factors[] = {1, 2, 5, 6};
    int mismatchedDraws = 0;
    for (int n = 0; n < 1500; n++) {
        int tw = pick(1, 40), th = pick(1, 40);
        std::vector<uint16_t> texels(tw * th);
        // Few colours on up to 1600 texels means many repeats, so a key taken from the palette
        // makes holes in many places.
        int palette = pick(1, 6);
        std::vector<uint16_t> colours(palette);
        for (auto& c : colours)
            c = (uint16_t)pick(0, 65535);
        for (auto& t : texels)
            t = colours[pick(0, palette - 1)];
        // Three times in four the key is a colour of the palette; otherwise it is random and will
        // seldom match a texel.
        uint16_t key = pick(0, 3) ? colours[0] : (uint16_t)pick(0, 65535);
        // Only six quad numbers serve 1500 draws, so they are reused with new textures and sizes,
        // and samples left from an earlier texture would show up.
        int q = pick(0, 5);
        Texture(q, tw, th, texels, key);
        bool bilinear = pick(0, 1);
        int source = factors[pick(0, 3)], dest = factors[pick(0, 3)];
        // Sizes from -2 to 0 must draw nothing. Every 50th draw may be as large as 900 by 700,
        // more than the screen; the others stay small to keep the run short.
        int w = pick(-2, n % 50 == 0 ? 900 : 120), h = pick(-2, n % 50 == 0 ? 700 : 120);
        // Alpha goes beyond 0 to 255 on purpose, because only its low byte counts.
        int x = pick(-150, 850), y = pick(-150, 650), alpha = pick(-300, 600);
        QuadSetFiltering(bilinear);
        QuadBegin();
        QuadSetBlend(source, dest);
        QuadSetSize(q, w, h);
        QuadDraw(q, x, y, alpha);
        QuadEnd();
        ReferenceTexture ref{tw, th, texels.data(), key};
        ReferenceQuadDraw(expected.data(), W, H, ref, x, y, w, h, alpha, source, dest, bilinear);
        if (!std::equal(expected.begin(), expected.end(), Px())) {
            if (++mismatchedDraws <= 5)
                ADD_FAILURE() << "draw " << n << ": texture " << tw << "x" << th << " key " << key << " at " << x
                              << "," << y << " size " << w << "x" << h << " alpha " << alpha << " blend "
                              << source << "," << dest << " bilinear " << bilinear;
            // After a mismatch the reference takes over the real screen, so one bad draw is not
            // counted again in all the draws that follow.
            std::copy(Px(), Px() + W * H, expected.begin());
        }
    }
    EXPECT_EQ(mismatchedDraws, 0);
}

// An opaque black texture (the show's fade overlay) only scales the screen: every
// opacity and every pair of factors, at the full screen and at odd sizes and places.
TEST_P(QuadRandomTest, AnOpaqueBlackQuadMatchesTheReferenceAtEveryAlpha)
{
    kit::BlendAllowAvx2(GetParam());
    std::mt19937 rng(7);
    std::vector<uint16_t> expected(W * H);
    for (auto& p : expected)
        p = (uint16_t)rng();
    std::copy(expected.begin(), expected.end(), Px());
    std::vector<uint16_t> black(4, 0);
    // The white key keeps all four black texels opaque.
    Texture(4, 2, 2, black, Rgb(31, 63, 31));
    ReferenceTexture ref{2, 2, black.data(), Rgb(31, 63, 31)};
    const int factors[] = {1, 2, 5, 6};
    struct Place {
        int x, y, w, h;
    } places[] = {{0, 0, 800, 600}, {-3, 5, 37, 11}, {790, 590, 23, 17}, {100, 200, 7, 3}, {13, 1, 501, 2}};
    int mismatched = 0;
    for (int alpha = 0; alpha < 256; alpha++) {
        // The different steps mix places, factors and filters. Alpha 7 gives place 2, source
        // factors[3] = 6 and dest factors[1] = 2. Sixteen alphas in a row run through all 16
        // pairs, before every third is switched to the show's blend.
        const Place& p = places[alpha % 5];
        int source = factors[alpha % 4], dest = factors[(alpha / 4) % 4];
        if (alpha % 3 == 0)
            source = 5, dest = 6; // the show's own blend
        // Odd alphas use the bilinear filter and even ones the nearest; the reference call gets
        // the same bit.
        QuadSetFiltering(alpha & 1);
        QuadBegin();
        QuadSetBlend(source, dest);
        QuadSetSize(4, p.w, p.h);
        QuadDraw(4, p.x, p.y, alpha);
        QuadEnd();
        ReferenceQuadDraw(expected.data(), W, H, ref, p.x, p.y, p.w, p.h, alpha, source, dest, alpha & 1);
        if (!std::equal(expected.begin(), expected.end(), Px())) {
            if (++mismatched <= 5)
                ADD_FAILURE() << "alpha " << alpha << " blend " << source << "," << dest << " at " << p.x << ","
                              << p.y << " size " << p.w << "x" << p.h;
            std::copy(Px(), Px() + W * H, expected.begin());
        }
    }
    EXPECT_EQ(mismatched, 0);
}

// Runs both random tests twice, with true and false passed to BlendAllowAvx2. The lambda gives the
// runs readable names instead of index numbers.
INSTANTIATE_TEST_SUITE_P(VectorWidths, QuadRandomTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Widest" : "Sse2"; });

TEST_F(QuadTest, QuadsTooLargeToCacheMatchTheReference)
{
    std::vector<uint16_t> texels = {Rgb(31, 0, 0), Rgb(0, 63, 0), Rgb(0, 0, 31), 0, Rgb(9, 9, 9), Rgb(31, 63, 31)};
    // The fourth texel equals the key 0, so these large quads also have a transparent part.
    Texture(11, 3, 2, texels, 0);
    std::vector<uint16_t> expected(W * H, Rgb(4, 8, 4));
    std::copy(expected.begin(), expected.end(), Px());
    // Each quad reaches far past the screen. The third spans x from -3000 to 999, so it fills all
    // columns from row 100 down, and sampling must start deep inside the picture.
    struct Case {
        int x, y, w, h, source, dest, alpha;
        bool bilinear;
    } cases[] = {
        {-600, -700, 2000, 1800, 5, 6, 200, true},
        {-1, -2, 1600, 1400, 2, 2, 255, false},
        {-3000, 100, 4000, 700, 5, 2, 90, true},
    };
    for (const Case& c : cases) {
        QuadSetFiltering(c.bilinear);
        QuadBegin();
        QuadSetBlend(c.source, c.dest);
        QuadSetSize(11, c.w, c.h);
        QuadDraw(11, c.x, c.y, c.alpha);
        ReferenceTexture ref{3, 2, texels.data(), 0};
        // The buffer is carried over from case to case, so each quad blends onto the result of the
        // one before.
        ReferenceQuadDraw(expected.data(), W, H, ref, c.x, c.y, c.w, c.h, c.alpha, c.source, c.dest, c.bilinear);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Px())) << c.w << "x" << c.h;
    }
}

TEST_F(QuadTest, DrawsNothingWithoutAScreen)
{
    Texture(12, 1, 1, {0xFFFF}, 0);
    // The quad is made first, while video is still up, so the draw below has a real texture and
    // lacks only the screen. TearDown still calls KitShutdown after this, so that must cope with
    // video already closed.
    kit::VideoShutdown();
    QuadDraw(12, 0, 0, 255); // no screen: must not touch anything
    EXPECT_EQ(kit::ScreenPixels(), nullptr);
}

} // namespace
