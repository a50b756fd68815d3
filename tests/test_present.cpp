// The present path's conversion: 5-6-5 frames widened and scaled (nearest, or smooth) into 32-bit
// window pixels with the aspect kept, against a plain per-pixel reference, on both
// vector builds; the letterbox; a target that changes size; and the desktop screen on
// SDL's offscreen video driver through each path.
#include "kit/internal/groups.h"
#include "kit/kit.h"
#include "kit/sdl/present_convert.h"
#include "kit/sdl/present_sdl.h"
#include "kit/video.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The rule written out pixel by pixel: the picture in the centred rectangle of its
// aspect, each drawn pixel the source pixel under its centre, black elsewhere.
std::vector<uint32_t> Reference(const std::vector<uint16_t>& src, int sw, int sh, int tw, int th,
                                const kit::PixelLayout& l)
{
    int bw, bh;
    // Compares tw / sw with th / sh by cross-multiplying in 64 bits, so no fraction is lost. For
    // 800x600 into 1920x1080 it is 1152000 against 864000: the height limits, and the width
    // becomes 1080 * 800 / 600 = 1440.
    if ((long long)tw * sh <= (long long)th * sw) {
        bw = tw;
        // A very small target could round to no rows at all: 5x3 into 1x1 gives 3 / 5 = 0, which
        // is raised to 1.
        bh = std::max(1, (int)((long long)tw * sh / sw));
    } else {
        bh = th;
        bw = std::max(1, (int)((long long)th * sw / sh));
    }
    // Halves are rounded down, so an odd remainder leaves the wider bar at the right or the
    // bottom. A picture 798 wide in 801 starts at 1 and leaves 2 after it.
    int bx = (tw - bw) / 2, by = (th - bh) / 2;
    std::vector<uint32_t> out((size_t)tw * th, l.fill);
    for (int y = 0; y < bh; y++)
        for (int x = 0; x < bw; x++) {
            // The pixel centre (x + 0.5) * sw / bw, with both sides doubled to stay in whole
            // numbers. From 800 to 1440, x = 1 gives 2400 / 2880 = 0 and x = 2 gives 4000 / 2880 =
            // 1. The result stays below sw because x is below bw.
            int sx = (int)((2LL * x + 1) * sw / (2LL * bw)), sy = (int)((2LL * y + 1) * sh / (2LL * bh));
            uint16_t p = src[(size_t)sy * sw + sx];
            uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            // The top bits are repeated at the bottom so that the full range is reached: 31
            // becomes 248 | 7 = 255 and 0 stays 0. A bare shift would leave white at 248.
            r = (r << 3) | (r >> 2);
            g = (g << 2) | (g >> 4);
            b = (b << 3) | (b >> 2);
            out[(size_t)(by + y) * tw + bx + x] = (r << l.redShift) | (g << l.greenShift) | (b << l.blueShift) | l.fill;
        }
    return out;
}

std::vector<uint16_t> RandomFrame(int w, int h, unsigned seed)
{
    // The generator's sequence is fixed by the standard, so a failing frame comes back the same
    // from its seed.
    std::mt19937 rng(seed);
    std::vector<uint16_t> f((size_t)w * h);
    for (auto& p : f)
        p = (uint16_t)rng();
    f[0] = 0xFFFF; // the extremes of every channel
    f[f.size() - 1] = 0;
    return f;
}

kit::PixelLayout Layout(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    kit::PixelLayout l;
    // An EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(kit::LayoutOfMasks(r, g, b, a, &l));
    return l;
}

// The parameter says whether the AVX2 rows may be used. The setting outlives a test, so TearDown
// allows them again; otherwise later tests would run with the choice of the last case.
struct PresentConvert : ::testing::TestWithParam<bool> {
    void SetUp() override { kit::WidenAllowAvx2(GetParam()); }
    void TearDown() override { kit::WidenAllowAvx2(true); }
};

TEST_P(PresentConvert, ScaledFramesMatchThePlainRuleBitForBit)
{
    // Equal size, enlarging, shrinking and near misses such as 801x599, then extremes: 5x3 into a
    // single pixel, and a square in a tall target with 12 black rows above and below.
    struct Size {
        int sw, sh, tw, th;
    } sizes[] = {
        {800, 600, 800, 600},   {800, 600, 1280, 1024}, {800, 600, 1920, 1080}, {800, 600, 1024, 768},
        {800, 600, 640, 480},   {800, 600, 1366, 768},  {800, 600, 801, 599},   {800, 600, 3840, 2160},
        {37, 23, 100, 7},       {5, 3, 1, 1},           {16, 16, 16, 40},
    };
    const kit::PixelLayout layouts[] = {
        Layout(0x00FF0000, 0x0000FF00, 0x000000FF, 0),          // XRGB8888, X11's usual
        Layout(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000), // ARGB8888
        Layout(0x000000FF, 0x0000FF00, 0x00FF0000, 0),          // XBGR8888
        Layout(0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF), // RGBA8888: pixel by pixel
    };
    unsigned seed = 1;
    for (const Size& s : sizes)
        for (const kit::PixelLayout& l : layouts) {
            std::vector<uint16_t> frame = RandomFrame(s.sw, s.sh, seed++);
            const int pitch = s.tw * 4 + 12; // rows that do not follow on at once
            // The whole buffer starts with a marker byte, so both an unpainted pixel and a write
            // into the padding show up.
            std::vector<uint8_t> target((size_t)pitch * s.th, 0xAB);
            kit::ScaledPresent present;
            present.Draw(frame.data(), s.sw, s.sh, target.data(), pitch, s.tw, s.th, l, true);
            std::vector<uint32_t> want = Reference(frame, s.sw, s.sh, s.tw, s.th, l);
            // Mismatches are counted and reported once for each picture, as a failure for every
            // pixel could run to millions of lines.
            int wrong = 0;
            for (int y = 0; y < s.th; y++)
                for (int x = 0; x < s.tw; x++)
                    wrong += ((const uint32_t*)(target.data() + (size_t)y * pitch))[x] != want[(size_t)y * s.tw + x];
            EXPECT_EQ(wrong, 0) << s.sw << "x" << s.sh << " into " << s.tw << "x" << s.th << " red at "
                                << l.redShift;
            // The padding after each row is left alone.
            EXPECT_EQ(target[(size_t)s.tw * 4], 0xAB);
        }
}

// Smooth scaling: bilinear where the scale is not whole (against the filter written
// out in reals, within the rounding of 1/128 weights), the exact nearest picture where
// it is, flat colour kept flat, and an edge that blends instead of stepping.
static double Channel(uint16_t p, int shift)
{
    // The same widening as in Reference, but returning one channel. The shift names the channel by
    // its place in the layout these tests use: 16 red, 8 green, otherwise blue.
    uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return shift == 16 ? r : shift == 8 ? g : b;
}

static void Tap(int i, int samples, int drawn, int* left, double* weight)
{
    // Sample centres lie at halves, so 0.5 is added before scaling and taken off after. From 800
    // to 1440, pixel 1 lands at 1.5 / 1.8 - 0.5 = 0.33: left sample 0, a third of the way to
    // sample 1. Positions before the first centre are held at 0, and the last sample has no right
    // neighbour, so its weight is 0.
    double at = (i + 0.5) * samples / drawn - 0.5;
    at = std::max(0.0, at);
    *left = std::min((int)at, samples - 1);
    *weight = *left == samples - 1 ? 0.0 : at - *left;
}

TEST_P(PresentConvert, SmoothScalingFiltersWhereTheScaleIsNotWhole)
{
    const kit::PixelLayout l = Layout(0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    struct Size {
        int sw, sh, tw, th;
    } sizes[] = {{800, 600, 1920, 1080}, {800, 600, 1366, 768}, {37, 23, 100, 71}, {800, 600, 3840, 2160}};
    unsigned seed = 7;
    for (const Size& s : sizes) {
        // Noise is the hardest input for the filter: neighbours differ widely, so a wrong weight
        // or a shifted sample gives a large error.
        std::vector<uint16_t> frame = RandomFrame(s.sw, s.sh, seed++);
        std::vector<uint32_t> target((size_t)s.tw * s.th, 0xABABABAB);
        kit::ScaledPresent present;
        present.SetSmooth(true);
        present.Draw(frame.data(), s.sw, s.sh, target.data(), s.tw * 4, s.tw, s.th, l, true);
        kit::Letterbox box = kit::LetterboxOf(s.sw, s.sh, s.tw, s.th);
        int worst = 0;
        // Checks every third row and every fifth column, one pixel in fifteen, since the filter in
        // reals is slow. The steps share no factor with the 8 or 16 pixels of a vector, so all
        // positions in it are visited.
        for (int y = 0; y < box.height; y += 3)
            for (int x = 0; x < box.width; x += 5) {
                int x0, y0;
                double wx, wy;
                Tap(x, s.sw, box.width, &x0, &wx);
                Tap(y, s.sh, box.height, &y0, &wy);
                // At the right and bottom edges the neighbour is the sample itself, which keeps
                // the lookup inside the frame; its weight is 0 there.
                int x1 = std::min(x0 + 1, s.sw - 1), y1 = std::min(y0 + 1, s.sh - 1);
                uint32_t got = target[(size_t)(box.y + y) * s.tw + box.x + x];
                for (int shift : {0, 8, 16}) {
                    auto at = [&](int sx, int sy) { return Channel(frame[(size_t)sy * s.sw + sx], shift); };
                    double want = (at(x0, y0) * (1 - wx) + at(x1, y0) * wx) * (1 - wy) +
                                  (at(x0, y1) * (1 - wx) + at(x1, y1) * wx) * wy;
                    worst = std::max(worst, (int)std::lround(std::abs(((got >> shift) & 255) - want)));
                }
            }
        // Weights in steps of 1/128 can move a value by up to about 255 / 128, or 2, on each axis,
        // hence 4 for both.
        EXPECT_LE(worst, 4) << s.tw << "x" << s.th;
        // Each size in the list leaves bars, so the first pixel of the target lies in one.
        EXPECT_EQ(target[0], 0u) << "the bars are black";
    }
    // A whole scale is the nearest picture, bit for bit.
    std::vector<uint16_t> frame = RandomFrame(400, 300, 99);
    std::vector<uint32_t> target(1600 * 1200);
    kit::ScaledPresent present;
    present.SetSmooth(true);
    // Four times in both directions, and the aspect is equal, so the picture fills the target
    // without bars.
    present.Draw(frame.data(), 400, 300, target.data(), 1600 * 4, 1600, 1200, l, true);
    EXPECT_EQ(target, Reference(frame, 400, 300, 1600, 1200, l));
    // Flat stays flat; a black-white edge at x 1.8 has grey in between, and only one step of it.
    std::vector<uint16_t> edge(800 * 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            edge[(size_t)y * 800 + x] = x < 400 ? 0 : 0xFFFF;
    std::vector<uint32_t> wide(1920 * 1080);
    // The same object now gets another source size and another target size, so anything it worked
    // out for the previous draw must be worked out again.
    present.Draw(edge.data(), 800, 600, wide.data(), 1920 * 4, 1920, 1080, l, true);
    kit::Letterbox box = kit::LetterboxOf(800, 600, 1920, 1080);
    const uint32_t* row = wide.data() + (size_t)(box.y + 500) * 1920 + box.x;
    int greys = 0;
    for (int x = 0; x < box.width; x++) {
        uint32_t v = row[x] & 0xFFFFFF;
        // The edge falls at drawn column 720. Columns 719 and 720 land at source positions 399.22
        // and 399.78, between the last black and the first white sample, so two greys are expected
        // here.
        greys += v != 0 && v != 0xFFFFFF;
        if (x < box.width / 2 - 3) {
            EXPECT_EQ(v, 0u) << x;
        }
        if (x > box.width / 2 + 3) {
            EXPECT_EQ(v, 0xFFFFFFu) << x;
        }
    }
    EXPECT_GE(greys, 1);
    EXPECT_LE(greys, 3);
}

// The picture sent in bands of rows (the X11 surface path) is the whole picture's
// letterbox bit for bit, nearest and smooth, whatever the band height, frame after frame.
TEST_P(PresentConvert, BandsOfRowsMakeTheWholePicture)
{
    const kit::PixelLayout l = Layout(0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    // Covers a scale of 1.8 with bars at the sides, a whole scale of 2, no scaling at all, and a
    // small odd size with bars above and below.
    struct Size {
        int sw, sh, tw, th;
    } sizes[] = {{800, 600, 1920, 1080}, {800, 600, 1600, 1200}, {800, 600, 800, 600}, {37, 23, 100, 71}};
    unsigned seed = 21;
    for (bool smooth : {false, true})
        for (const Size& s : sizes)
            for (int bandRows : {1, 7, 64, 5000}) {
                // Separate objects, so the banded picture cannot borrow rows that the whole one
                // has prepared.
                kit::ScaledPresent whole, banded;
                whole.SetSmooth(smooth);
                banded.SetSmooth(smooth);
                // A second, different frame through the same objects would reveal rows kept over
                // from the first.
                for (int frameNo = 0; frameNo < 2; frameNo++) {
                    std::vector<uint16_t> frame = RandomFrame(s.sw, s.sh, seed++);
                    std::vector<uint32_t> want((size_t)s.tw * s.th);
                    whole.Draw(frame.data(), s.sw, s.sh, want.data(), s.tw * 4, s.tw, s.th, l, true);
                    kit::Letterbox box = kit::LetterboxOf(s.sw, s.sh, s.tw, s.th);
                    // A band holds only the picture's own columns, without the bars, plus 8 bytes
                    // of padding in each row.
                    const int pitch = box.width * 4 + 8;
                    std::vector<uint8_t> band((size_t)pitch * bandRows, 0xAB);
                    int wrong = 0;
                    for (int y = 0; y < box.height; y += bandRows) {
                        // The row number counts from the top of the picture, not of the target,
                        // while the full target size is still passed in because the scale depends
                        // on it.
                        banded.DrawRows(frame.data(), s.sw, s.sh, s.tw, s.th, y, bandRows, band.data(), pitch, l);
                        // The last band may reach past the picture: 1080 rows in bands of 7 leave
                        // 2 for the last one, and a band of 5000 holds the whole picture. Rows
                        // beyond the end are not compared.
                        for (int r = 0; r < bandRows && y + r < box.height; r++)
                            for (int x = 0; x < box.width; x++)
                                wrong += ((const uint32_t*)(band.data() + (size_t)r * pitch))[x] !=
                                         want[(size_t)(box.y + y + r) * s.tw + box.x + x];
                    }
                    EXPECT_EQ(wrong, 0) << s.tw << "x" << s.th << (smooth ? " smooth" : " nearest") << " in bands of "
                                        << bandRows << ", frame " << frameNo;
                    EXPECT_EQ(band[(size_t)box.width * 4], 0xAB) << "the padding after a row is left alone";
                }
            }
}

TEST_P(PresentConvert, RowsOfEveryLengthWidenLikeThePixelRule)
{
    kit::PixelLayout l = Layout(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    // Every possible 16-bit pixel once, so the row conversion is checked against the single-pixel
    // rule for all inputs.
    std::vector<uint16_t> all(65536);
    for (int i = 0; i < 65536; i++)
        all[i] = (uint16_t)i;
    // One extra element after the row serves as a guard against writing too far.
    std::vector<uint32_t> out(65536 + 1, 0x12345678);
    kit::WidenRow(all.data(), 65536, out.data(), l);
    for (int i = 0; i < 65536; i++)
        ASSERT_EQ(out[i], kit::WidenPixel((uint16_t)i, l)) << "pixel " << i;
    EXPECT_EQ(out[65536], 0x12345678u) << "nothing written past the row";
    // Short rows exercise the pixels left over after the last full vector, and a length of 0 must
    // write nothing.
    for (int n = 0; n <= 40; n++) { // each length around the vector widths
        std::vector<uint32_t> row(n + 1, 7);
        kit::WidenRow(all.data() + 1000, n, row.data(), l);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(row[i], kit::WidenPixel((uint16_t)(1000 + i), l)) << n << " pixels, pixel " << i;
        EXPECT_EQ(row[n], 7u) << n << " pixels";
    }
}

TEST_P(PresentConvert, ANewTargetSizeRepaintsTheBars)
{
    kit::PixelLayout l = Layout(0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    std::vector<uint16_t> frame = RandomFrame(800, 600, 99);
    kit::ScaledPresent present;
    // 1920x1080 comes up twice with another size between, so having seen a size before is not
    // enough to skip the bars.
    struct Step {
        int w, h;
    } steps[] = {{1280, 1024}, {1920, 1080}, {800, 600}, {1920, 1080}};
    for (const Step& s : steps) {
        std::vector<uint32_t> target((size_t)s.w * s.h, 0xDEADBEEF); // a fresh surface, unpainted
        // Bars are not asked for here, yet they must be painted because the size differs from the
        // previous draw.
        present.Draw(frame.data(), 800, 600, target.data(), s.w * 4, s.w, s.h, l, false);
        EXPECT_EQ(target, Reference(frame, 800, 600, s.w, s.h, l)) << s.w << "x" << s.h;
        kit::Letterbox box = present.Box();
        // Cross-multiplied, this holds exactly, since none of these sizes needs rounding: 1440 *
        // 600 and 1080 * 800 are both 864000.
        EXPECT_EQ(box.width * 600, box.height * 800) << "the aspect is kept at " << s.w << "x" << s.h;
    }
    // The same size again without bars asked: only the picture is written.
    std::vector<uint32_t> target((size_t)1920 * 1080, 0xDEADBEEF);
    // The object cannot tell that this buffer is new. A caller that brings a fresh surface of the
    // same size has to ask for the bars itself.
    present.Draw(frame.data(), 800, 600, target.data(), 1920 * 4, 1920, 1080, l, false);
    EXPECT_EQ(target[0], 0xDEADBEEFu);
    EXPECT_EQ(target[(size_t)540 * 1920 + 960], Reference(frame, 800, 600, 1920, 1080, l)[(size_t)540 * 1920 + 960]);
}

// Runs every case of the suite twice and names each run after the vector path it uses.
INSTANTIATE_TEST_SUITE_P(VectorWidths, PresentConvert, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Avx2" : "Sse2"; });

TEST(PresentLetterbox, CentredLargestRectangleOfTheAspect)
{
    // The target's size, then the expected box. In 600x800 the width limits, so the height is 450
    // and the bars are (800 - 450) / 2 = 175. A target without width gives an empty box, not the
    // one-pixel minimum.
    struct Case {
        int w, h, x, y, bw, bh;
    } cases[] = {
        {800, 600, 0, 0, 800, 600},      {1280, 1024, 0, 32, 1280, 960}, {1920, 1080, 240, 0, 1440, 1080},
        {1024, 768, 0, 0, 1024, 768},    {1366, 768, 171, 0, 1024, 768}, {600, 800, 0, 175, 600, 450},
        {0, 600, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        kit::Letterbox b = kit::LetterboxOf(800, 600, c.w, c.h);
        EXPECT_EQ(b.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(b.y, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(b.width, c.bw) << c.w << "x" << c.h;
        EXPECT_EQ(b.height, c.bh) << c.w << "x" << c.h;
    }
}

TEST(PresentLayout, OnlyWholeByteChannelsAreTaken)
{
    kit::PixelLayout l;
    EXPECT_FALSE(kit::LayoutOfMasks(0xF800, 0x07E0, 0x001F, 0, &l)) << "5-6-5";
    EXPECT_FALSE(kit::LayoutOfMasks(0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, &l)) << "10-bit";
    EXPECT_FALSE(kit::LayoutOfMasks(0x00FF0000, 0x00FF0000, 0x000000FF, 0, &l)) << "overlapping";
    // The alpha mask becomes the fill, which is put into every pixel to make it opaque; each shift
    // is the position of the channel's lowest bit.
    ASSERT_TRUE(kit::LayoutOfMasks(0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, &l));
    EXPECT_EQ(l.redShift, 0);
    EXPECT_EQ(l.blueShift, 16);
    EXPECT_EQ(l.fill, 0xFF000000u);
}

// ---- The desktop screen on SDL's offscreen driver, each path forced ----
// (Named Video.Desktop... like the other cases that bring up a real SDL video driver,
// which the sanitizer run takes apart from the rest.)

void ShowsQuartersLetterboxed(const std::string& path)
{
    // A failed ASSERT leaves only this helper, so the calling test still reaches its KitShutdown.
    ASSERT_NE(VideoInit(), 0) << SDL_GetError();
    ASSERT_NE(VideoOpenScreen(800, 600, 16, "Nivaflare 2oo6"), 0) << SDL_GetError();
    // Makes sure that the forced path is really in use, because the read-back below differs
    // between the two.
    EXPECT_EQ(std::string(kit::PresentPath()), path);
    SDL_Window* window = nullptr;
    // The kit's window is not handed out here, so it is looked up by trying SDL's small ids, which
    // count up from 1.
    for (Uint32 id = 1; id < 64 && !window; id++)
        window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    VideoSetFrameCap(0);
    // A frame of four coloured quarters: each shows in its quarter of the letterbox.
    uint16_t* p = kit::Screen()->pixels.data();
    const uint16_t quarter[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            p[y * 800 + x] = quarter[(y >= 300) * 2 + (x >= 400)];
    VideoPresent();
    int w = 0, h = 0;
    std::vector<uint32_t> shown;
    if (path == "surface") {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        ASSERT_NE(s, nullptr);
        w = s->w;
        h = s->h;
        shown.resize((size_t)w * h);
        // Converts from whatever format and row length the window surface has, so the comparison
        // below needs one layout only.
        SDL_ConvertPixels(w, h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888, shown.data(), w * 4);
    } else {
        SDL_Renderer* r = SDL_GetRenderer(window);
        ASSERT_NE(r, nullptr);
        SDL_GetRendererOutputSize(r, &w, &h);
        shown.resize((size_t)w * h);
        // What the last present drew is still the back buffer of the offscreen renderer.
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, shown.data(), w * 4), 0) << SDL_GetError();
    }
    kit::Letterbox box = kit::LetterboxOf(800, 600, w, h);
    // An empty box would send the corner lookups outside the picture.
    ASSERT_GT(box.width, 0);
    // The top byte of this format carries no colour and is masked off before comparing.
    auto at = [&](int x, int y) { return shown[(size_t)y * w + x] & 0xFFFFFF; };
    const uint32_t rgb[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int q = 0; q < 4; q++) {
        // The middle of each quarter, far from the edges between colours, so smooth scaling cannot
        // change the value there. In a box 1440 wide the columns are 360 and 1080 from its left
        // side.
        int x = box.x + box.width / 4 + (q & 1) * box.width / 2, y = box.y + box.height / 4 + (q >> 1) * box.height / 2;
        EXPECT_EQ(at(x, y), rgb[q]) << path << ": quarter " << q << " at " << x << "," << y << " of " << w << "x" << h;
    }
    // The first and last pixels of the picture catch a box that is off by one, which the quarter
    // centres would miss.
    EXPECT_EQ(at(box.x, box.y), rgb[0]) << path;
    EXPECT_EQ(at(box.x + box.width - 1, box.y + box.height - 1), rgb[3]) << path;
    // Bars exist only if the window's aspect differs from 4:3, so each pair is checked only when
    // there is room for it.
    if (box.x > 0) {
        EXPECT_EQ(at(box.x - 1, h / 2), 0u) << path << ": a black bar at the left";
        EXPECT_EQ(at(box.x + box.width, h / 2), 0u) << path << ": a black bar at the right";
    }
    if (box.y > 0) {
        EXPECT_EQ(at(w / 2, box.y - 1), 0u) << path << ": a black bar above";
        EXPECT_EQ(at(w / 2, box.y + box.height), 0u) << path << ": a black bar below";
    }
}

TEST(Video, DesktopScreenShowsTheFrameLetterboxedOnEachPath)
{
    // Set before VideoInit, as SDL reads the driver name when its video part starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    for (const char* path : {"surface", "texture"}) {
        setenv("NIVAFLARE_PRESENT", path, 1);
        ShowsQuartersLetterboxed(path);
        // Closes the screen before the next round, so that the other path is chosen by a fresh
        // start.
        KitShutdown();
    }
    unsetenv("NIVAFLARE_PRESENT");
    unsetenv("SDL_VIDEODRIVER");
}

} // namespace
