// test_font.cpp -- text measured and drawn with the desktop's default sans font
// (FreeType and fontconfig) into 5-6-5 and 24-bit targets.
#include "helpers/fixtures.h"
#include "kit/internal/groups.h"
#include "kit/text.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks text measuring and drawing through the pixels they leave behind. A test measures a string
// for its width and line height, draws it into a buffer prefilled with a known value, then scans
// the buffer and sorts pixels by whether they lie in the box those two figures span. Pixels
// outside must keep the fill, while those inside are counted as ink, paper or blend. The counts
// are loose lower bounds because glyph shapes depend on the installed font. The tests without a
// font and with fallback characters check the font lookup itself.
#define FILL_565 0x3A6Du                 // an odd colour no drawing here produces by chance
#define WHITE 0xFFFFFFu
#define BLACK 0x000000u

// A 5-6-5 target with guard pixels before and after, to catch writes past it.
struct Target {
    // Declared before store and initialised in that order; the picture is width * height pixels,
    // row by row without padding.
    int width, height;
    std::vector<uint16_t> store;
    // Counted in pixels, not bytes: at a width of 96 it covers more than 42 rows on either side,
    // so a draw that is a few rows off still lands in the vector and is detected.
    static const int GUARD = 4096;
    Target(int w, int h) : width(w), height(h), store((size_t)w * h + 2 * GUARD, FILL_565) {}
    uint16_t* pixels() { return store.data() + GUARD; }
    // Has no range check: x equal to width reads the first pixel of the next row, so callers keep
    // to the picture.
    uint16_t at(int x, int y) const { return store[GUARD + (size_t)y * width + x]; }
    bool guardsIntact() const
    {
        // One index walks both guards, the front one upwards and the back one down from the last
        // element.
        for (int i = 0; i < GUARD; i++)
            if (store[i] != FILL_565 || store[store.size() - 1 - i] != FILL_565)
                return false;
        return true;
    }
};

// Half-open box: column x0 + w and row y0 + h are already outside. The origin may be negative, and
// a zero width or height contains nothing.
bool Inside(int x, int y, int x0, int y0, int w, int h) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; }

} // namespace

TEST(Font, LineHeightIsSaneAndGrows)
{
    int h13 = kit::FontLineHeight(13), h26 = kit::FontLineHeight(26);
    EXPECT_GE(h13, 13);
    EXPECT_LE(h13, 2 * 13);
    // Doubling the size must add more than 8 rows: a height of 15 at 13 pixels requires at least
    // 24 at 26.
    EXPECT_GT(h26, h13 + 8);
    EXPECT_EQ(kit::FontLineHeight(0), 0);
    EXPECT_EQ(kit::FontLineHeight(-4), 0);
}

TEST(Font, WidthGrowsWithTheText)
{
    const int px = FONT_DEFAULT_PIXELS;
    int previous = 0;
    // Each string extends the one before by a character. "FPS: " must be wider than "FPS:", so a
    // trailing space counts although it leaves no ink.
    for (const char* text : {"F", "FP", "FPS", "FPS:", "FPS: ", "FPS: 7", "FPS: 75"}) {
        int w = kit::FontTextWidth(text, px);
        EXPECT_GT(w, previous) << text;
        previous = w;
    }
    EXPECT_EQ(kit::FontTextWidth("", px), 0);
    EXPECT_EQ(kit::FontTextWidth(nullptr, px), 0);
    EXPECT_LT(kit::FontTextWidth("iiii", px), kit::FontTextWidth("WWWW", px));
    // The product is taken before the integer division, so a width of 45 gives 135 / 2 = 67.
    // Asking for 1.5 times rather than double leaves room for advances rounded to whole pixels.
    EXPECT_GT(kit::FontTextWidth("FPS: 75", 26), kit::FontTextWidth("FPS: 75", 13) * 3 / 2);
    // Widths add up: the pen moves by each glyph's advance.
    EXPECT_EQ(kit::FontTextWidth("FPS: 75", px), kit::FontTextWidth("FPS: ", px) + kit::FontTextWidth("75", px));
}

TEST(Font, Utf8AndLatin1ReadTheSameLetter)
{
    const int px = FONT_DEFAULT_PIXELS;
    // A lone E9 would open a three-byte UTF-8 sequence, but the text ends there, so it has to be
    // read as the Latin-1 letter instead.
    int utf8 = kit::FontTextWidth("caf\xC3\xA9", px), latin1 = kit::FontTextWidth("caf\xE9", px);
    EXPECT_EQ(utf8, latin1);
    EXPECT_GT(utf8, kit::FontTextWidth("caf", px));
    // A two-byte letter is one glyph, not two stray bytes.
    EXPECT_LT(kit::FontTextWidth("\xC3\xA9", px), kit::FontTextWidth("\xC3\xA9", px) + kit::FontTextWidth("\xA9", px));
    // Read byte by byte, the pair would measure exactly the sum of its two single bytes, so
    // inequality shows it was decoded as one letter.
    EXPECT_NE(kit::FontTextWidth("\xC3\xA9", px), kit::FontTextWidth("\xC3", px) + kit::FontTextWidth("\xA9", px));
    // Broken sequences at the very end do not read past the text.
    EXPECT_GT(kit::FontTextWidth("ab\xE2\x82", px), kit::FontTextWidth("ab", px));
}

TEST(Font, InkOverExistingPixelsOnlyInsideTheBox)
{
    Target t(96, 40);
    const char* text = "FPS: 75";
    int w = kit::FontTextWidth(text, FONT_DEFAULT_PIXELS), h = kit::FontLineHeight(FONT_DEFAULT_PIXELS);
    // Stops here if no usable font was found, since the pixel counts below mean nothing for an
    // empty box.
    ASSERT_GT(w, 20);
    int drawn = kit::FontDrawText(t.pixels(), t.width, t.height, 4, 4, text, FONT_DEFAULT_PIXELS, WHITE, BLACK, false);
    EXPECT_EQ(drawn, w);
    int white = 0, untouchedInside = 0, blended = 0;
    for (int y = 0; y < t.height; y++)
        for (int x = 0; x < t.width; x++) {
            uint16_t p = t.at(x, y);
            if (!Inside(x, y, 4, 4, w, h)) {
                ASSERT_EQ(p, FILL_565) << "outside the box at " << x << "," << y;
                continue;
            }
            // The three counters split the box between them: full ink, untouched fill, and
            // everything else as a blend.
            white += p == 0xFFFF;
            untouchedInside += p == FILL_565;
            blended += p != 0xFFFF && p != FILL_565;
        }
    EXPECT_GT(white, 15);
    EXPECT_GT(untouchedInside, w * h / 3);   // no paper when not opaque
    EXPECT_GT(blended, 5);                   // anti-aliased edges mix ink with what was there
    EXPECT_TRUE(t.guardsIntact());
}

TEST(Font, BlendMixesInkWithWhatIsBeneath)
{
    // Red ink over green: every touched pixel lies between the two colours.
    Target t(96, 40);
    // Only the picture turns green; the guards keep their fill.
    std::fill(t.store.begin() + Target::GUARD, t.store.end() - Target::GUARD, kit::Pack565(0, 255, 0));
    kit::FontDrawText(t.pixels(), t.width, t.height, 4, 4, "Wow 2006", FONT_DEFAULT_PIXELS, 0xFF0000u, BLACK, false);
    int mixed = 0, red = 0;
    for (int y = 0; y < t.height; y++)
        for (int x = 0; x < t.width; x++) {
            // Widen565 puts red in the low byte, whereas the ink colour passed above has red in
            // the high byte.
            uint32_t c = kit::Widen565(t.at(x, y));
            int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
            EXPECT_EQ(b, 0);
            // Untouched green gives 0 + 255 and full ink 255 + 0. In between, red moves in steps
            // of about 8 and green of about 4, so rounding both can shift the sum by up to about
            // 12.
            EXPECT_NEAR(r + g, 255, 12) << x << "," << y;
            red += r == 255;
            mixed += r > 20 && g > 20;
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(mixed, 5);
}

TEST(Font, OpaqueFillsTheBoxWithPaper)
{
    Target t(96, 40);
    const char* text = "FPS: 75";
    int w = kit::FontTextWidth(text, FONT_DEFAULT_PIXELS), h = kit::FontLineHeight(FONT_DEFAULT_PIXELS);
    kit::FontDrawText(t.pixels(), t.width, t.height, 4, 4, text, FONT_DEFAULT_PIXELS, WHITE, BLACK, true);
    int black = 0, white = 0;
    for (int y = 0; y < t.height; y++)
        for (int x = 0; x < t.width; x++) {
            uint16_t p = t.at(x, y);
            if (!Inside(x, y, 4, 4, w, h)) {
                ASSERT_EQ(p, FILL_565) << x << "," << y;
                continue;
            }
            uint32_t c = kit::Widen565(p);
            int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
            ASSERT_NE(p, FILL_565) << "paper missing at " << x << "," << y;
            // Red and blue keep 5 bits and green 6, so a neutral grey comes back with slightly
            // unequal channels.
            EXPECT_LE(std::abs(r - g), 8);   // white over black: greys only
            EXPECT_LE(std::abs(b - g), 8);
            black += p == 0;
            white += p == 0xFFFF;
        }
    EXPECT_GT(black, w * h / 2);
    EXPECT_GT(white, 15);
}

TEST(Font, ClippedAtEveryEdge)
{
    const char* text = "FPS: 75";
    int w = kit::FontTextWidth(text, 20), h = kit::FontLineHeight(20);
    // In order: cut at the left and top, cut at the right, wholly off the left, wholly off the
    // top, only a 5 x 5 corner left at the bottom right, then far off to the right and far below.
    // With x = -w - 5 the box ends 5 columns before the picture.
    struct Case {
        int x, y;
    } cases[] = {{-10, -6}, {30, 10}, {-w - 5, 0}, {0, -h - 5}, {45, 25}, {200, 0}, {0, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Target t(50, 30);
        // Both modes can share one target because only pixels outside the box are checked, and
        // neither mode may touch those.
        for (bool opaque : {false, true})
            kit::FontDrawText(t.pixels(), t.width, t.height, c.x, c.y, text, 20, WHITE, 0x102030u, opaque);
        EXPECT_TRUE(t.guardsIntact());
        for (int y = 0; y < t.height; y++)
            for (int x = 0; x < t.width; x++)
                if (!Inside(x, y, c.x, c.y, w, h)) {
                    ASSERT_EQ(t.at(x, y), FILL_565) << x << "," << y;
                }
    }
    // Partly visible text still draws its visible part.
    Target t(50, 30);
    kit::FontDrawText(t.pixels(), t.width, t.height, -10, -6, text, 20, WHITE, BLACK, true);
    // Pixel (0, 0) is column 10, row 6 of the text box. It must hold black paper, which also shows
    // that clipping shifted the text rather than dropping it.
    EXPECT_EQ(t.at(0, 0), 0);
}

TEST(Font, RgbTargetGetsInkOnly)
{
    const int W = 80, H = 30;
    // The picture takes 80 * 30 * 3 = 7200 bytes; the 300 after it are a tail guard longer than
    // one 240-byte row. The grey 77 lies between the ink's channel values, so blending moves red
    // up and blue down.
    std::vector<uint8_t> rgb(W * H * 3 + 300, 77);
    int w = kit::FontTextWidth("FPS: 75", FONT_DEFAULT_PIXELS), h = kit::FontLineHeight(FONT_DEFAULT_PIXELS);
    int drawn = kit::FontDrawTextRgb(rgb.data(), W, H, 3, 2, "FPS: 75", FONT_DEFAULT_PIXELS, 0xFF8000u);
    EXPECT_EQ(drawn, w);
    int ink = 0, background = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const uint8_t* p = &rgb[(y * W + x) * 3];
            if (!Inside(x, y, 3, 2, w, h)) {
                ASSERT_TRUE(p[0] == 77 && p[1] == 77 && p[2] == 77) << x << "," << y;
                continue;
            }
            // Ink 0xFF8000 is stored as the bytes red, green, blue: 255, 128, 0.
            ink += p[0] == 255 && p[1] == 128 && p[2] == 0;
            background += p[0] == 77 && p[1] == 77 && p[2] == 77;
            EXPECT_GE(p[0], 77);             // orange over grey: red up, blue down
            EXPECT_LE(p[2], 77);
        }
    EXPECT_GT(ink, 15);
    EXPECT_GT(background, w * h / 3);
    for (size_t i = W * H * 3; i < rgb.size(); i++)
        ASSERT_EQ(rgb[i], 77);
}

TEST(Font, NothingToDraw)
{
    Target t(20, 20);
    EXPECT_EQ(kit::FontDrawText(t.pixels(), t.width, t.height, 0, 0, "", 13, WHITE, BLACK, true), 0);
    EXPECT_EQ(kit::FontDrawText(t.pixels(), t.width, t.height, 0, 0, nullptr, 13, WHITE, BLACK, true), 0);
    // The text and size are valid here, so the null target alone must cause the 0.
    EXPECT_EQ(kit::FontDrawText(nullptr, 20, 20, 0, 0, "x", 13, WHITE, BLACK, true), 0);
    EXPECT_EQ(kit::FontDrawText(t.pixels(), t.width, t.height, 0, 0, "x", 0, WHITE, BLACK, true), 0);
    // Opaque was requested throughout, so an unchanged picture proves that no paper was painted
    // either.
    for (int y = 0; y < t.height; y++)
        for (int x = 0; x < t.width; x++)
            ASSERT_EQ(t.at(x, y), FILL_565);
}

// With no font to be found (fontconfig given an empty configuration, in a
// fresh process), every call measures 0 and draws nothing.
TEST(FontDeathTest, WithoutAFontNothingHappens)
{
    // This style starts the test binary again for the child, so no font loaded by an earlier test
    // is still in memory. The lines before EXPECT_EXIT therefore run in both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = MakeTempDir("font");
    std::string conf = dir + "/fonts.conf";
    // The configuration names a cache folder but no font folder, which leaves fontconfig nothing
    // to find.
    std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + dir + "</cachedir></fontconfig>\n";
    ASSERT_TRUE(WriteFileBytes(conf, std::vector<unsigned char>(xml.begin(), xml.end())));
    // The environment changes stay in the child and come before its first font call. The verdict
    // travels back as the exit code: 0 only if all measurements were 0 and the picture kept its
    // fill.
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", conf.c_str(), 1);
            setenv("FONTCONFIG_PATH", dir.c_str(), 1);
            Target t(40, 20);
            bool none = kit::FontTextWidth("FPS", 13) == 0 && kit::FontLineHeight(13) == 0 &&
                        kit::FontDrawText(t.pixels(), 40, 20, 0, 0, "FPS", 13, WHITE, BLACK, true) == 0;
            for (int y = 0; y < 20; y++)
                for (int x = 0; x < 40; x++)
                    none = none && t.at(x, y) == FILL_565;
            std::exit(none ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A character the sans font lacks is drawn from the font that has it, as the greetings'
// are: two different CJK characters give two different pictures (the missing-glyph
// box would give two alike), and the launcher's 24-bit text inks them too.
TEST(Font, CharactersTheSansFontLacksComeFromAFallback)
{
    const int px = 26;
    // Draws on a fresh target each time and returns the picture without its guards, so two results
    // differ only through their text.
    auto draw = [&](const char* text) {
        Target t(64, 40);
        kit::FontDrawText(t.pixels(), t.width, t.height, 2, 2, text, px, WHITE, BLACK, true);
        return std::vector<uint16_t>(t.pixels(), t.pixels() + (size_t)t.width * t.height);
    };
    const char* xin = "\xE6\x96\xB0", *nian = "\xE5\xB9\xB4"; // 新, 年
    ASSERT_EQ(TextMissingCharacter(xin), 0u) << "no installed font draws it";
    EXPECT_NE(draw(xin), draw(nian));
    EXPECT_NE(draw(xin), draw("\xF4\x8F\xBF\xBD"));   // U+10FFFD, which no font has
    std::vector<uint8_t> rgb(64 * 40 * 3, 255);
    EXPECT_GT(kit::FontDrawTextRgb(rgb.data(), 64, 40, 2, 2, xin, px, BLACK), 0);
    // The buffer began as all 255, so a lower count means black ink reached it; the positive width
    // checked above would not show that by itself.
    EXPECT_NE(std::count(rgb.begin(), rgb.end(), (uint8_t)255), (long)rgb.size());
}
