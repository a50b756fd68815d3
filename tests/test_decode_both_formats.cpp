// test_decode_both_formats.cpp -- PNG and JPEG files alike: the signature picks the
// decoder, damage fails quietly, and decoded pictures reach a sprite's pixels.
#include "helpers/image_files.h"
#include "kit/canvas.h"
#include "kit/kit.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <filesystem>
#include <png.h>
#include <random>
#include <string>
#include <vector>

using kit::Image;

// ---------------------------------------------------------------- either format

TEST(DecodeImage, RandomDamageNeverCrashesOrPrints)
{
    // The seed is fixed and the numbers are taken straight from the engine with a modulo, so the
    // same bytes are damaged on every run and a failure can be repeated.
    std::mt19937 random(2006);
    // Both streams stay captured for the whole loop. An expectation that fails inside it prints to
    // the captured stdout too, so its text turns up again in the comparison of `out` below.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int decoded = 0, failed = 0;
    for (const char* name : {"go/video-001.jpeg", "go/video-001.progressive.jpeg", "go/video-001.cmyk.jpeg",
                             "games/pal2.png", "go/basn6a16.png", "go/basn3p04-31i.png"}) {
        Bytes whole = Fixture(name);
        for (int round = 0; round < 60; round++) {
            // Damage starts from the whole file each round, so it does not pile up from one round
            // to the next.
            Bytes broken = whole;
            int flips = 1 + (int)(random() % 8);
            // The mask is 1 to 255, never 0, so each flip changes the byte it lands on.
            for (int f = 0; f < flips; f++)
                broken[random() % broken.size()] ^= (unsigned char)(1 + random() % 255);
            // Every third round also cuts the tail, by less than half: a file of 1000 bytes loses
            // 0 to 499, so its start is still there to be recognised.
            if (round % 3 == 0)
                broken.resize(broken.size() - random() % (broken.size() / 2));
            Image image;
            // A width no decode can produce. Finding it unchanged after a failure shows that the
            // output was left alone.
            image.width = -7;
            if (Decode(broken, &image)) {
                decoded++;
                EXPECT_GT(image.width, 0);
                EXPECT_EQ(image.rgb.size(), (size_t)image.width * image.height * 3);
            } else {
                failed++;
                EXPECT_EQ(image.width, -7) << "output touched on failure";
            }
        }
    }
    // Reading the captured text also ends the capture, so both streams are released before the
    // checks that follow.
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    // Six files at 60 rounds make 360 tries, of which more than 100 must be refused.
    EXPECT_GT(failed, 100);
    // Some damage leaves a picture that still decodes (a flipped bit in JPEG data, a cut
    // after the last row): that road is walked too.
    EXPECT_GT(decoded, 0);
}

TEST(DecodeImage, KnownFailuresAreSilent)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Image image;
    for (const char* name : {"go/invalid-crc32.png", "go/invalid-zlib.png", "go/invalid-trunc.png",
                             "go/invalid-noend.png", "go/invalid-palette.png"})
        EXPECT_FALSE(Decode(Fixture(name), &image));
    // The first half of a good JPEG: a picture that breaks off midway counts as a failure, not as
    // a partial success.
    Bytes jpeg = Fixture("go/video-001.jpeg");
    EXPECT_FALSE(Decode(Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), &image));
    // At three bytes a pixel this size would need 30,000,000,000 bytes, more than 32 bits can
    // count, so it has to be refused without a word.
    EXPECT_FALSE(Decode(MakeRgbPng(100000, 100000, false), &image));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DecodeImage, SignatureDecides)
{
    Bytes png = Fixture("go/basn2c08.png"), jpeg = Fixture("go/video-001.jpeg");
    Image image;
    // A null buffer with a length, a good buffer with length 0 and a null output must each come
    // back as false.
    EXPECT_FALSE(kit::DecodeImage(nullptr, 10, &image));
    EXPECT_FALSE(kit::DecodeImage(png.data(), 0, &image));
    EXPECT_FALSE(kit::DecodeImage(png.data(), png.size(), nullptr));
    EXPECT_FALSE(Decode(Bytes{'G', 'I', 'F', '8', '9', 'a'}, &image));
    // The two bytes that open a JPEG, with nothing behind them, are not enough.
    EXPECT_FALSE(Decode(Bytes{0xFF, 0xD8}, &image));
    Bytes notPng = png;
    // The second byte of a PNG signature is a capital P. One changed letter leaves the rest of the
    // file intact, so the refusal comes from the signature alone.
    notPng[1] = 'p';
    EXPECT_FALSE(Decode(notPng, &image));
    Bytes notJpeg = jpeg;
    // In a JPEG the third byte is 0xFF, the start of the next marker. With 0x00 there the opening
    // no longer matches.
    notJpeg[2] = 0x00;
    EXPECT_FALSE(Decode(notJpeg, &image));
}

TEST(DecodeImage, BytesAfterTheEndMarkerAreIgnored)
{
    for (const char* name : {"go/basn2c08.png", "games/pal4.png", "go/video-001.jpeg", "go/video-001.progressive.jpeg"}) {
        SCOPED_TRACE(name);
        Bytes whole = Fixture(name);
        Image plain, padded;
        ASSERT_TRUE(Decode(whole, &plain));
        Bytes longer = whole;
        // 37 is odd, so the first 256 steps run through every byte value once, 0xFF included: the
        // tail holds bytes that could be taken for the start of a marker.
        for (int i = 0; i < 300; i++)
            longer.push_back((unsigned char)(i * 37));
        ASSERT_TRUE(Decode(longer, &padded));
        EXPECT_EQ(plain.width, padded.width);
        EXPECT_TRUE(plain.rgb == padded.rgb);
    }
}

// ---------------------------------------------------------------- through a sprite

// A channel cut to `bits` top bits and widened again by repeating them.
int Cut(int v, int bits)
{
    // `v` is 0 to 255 and `bits` 4 to 8; fewer than 4 would make the second shift below negative.
    // For v = 128 and bits = 6, top is 32, and the result is 128 | (32 >> 4) = 130.
    int top = v >> (8 - bits);
    return (top << (8 - bits)) | (top >> (2 * bits - 8));
}

// The colour a canvas should report for a pixel stored as 5-6-5, with blue in the high byte and
// red in the low one: (255, 128, 0) gives 0x0082FF.
uint32_t ReadBack(int r, int g, int b) { return (uint32_t)Cut(b, 5) << 16 | (uint32_t)Cut(g, 6) << 8 | (uint32_t)Cut(r, 5); }

// Gives each test its own offscreen 800 by 600 screen at 16 bits. TearDown undoes the steps in
// reverse order, and it runs even when an assertion in SetUp fails and the test body is skipped.
class DecodeThroughSprite : public testing::Test {
protected:
    void SetUp() override
    {
        kit::OffscreenBegin(kit::OffscreenOptions());
        ASSERT_TRUE(VideoInit());
        ASSERT_TRUE(VideoOpenScreen(800, 600, 16, "decode"));
    }
    void TearDown() override
    {
        KitShutdown();
        kit::OffscreenEnd();
    }
};

TEST_F(DecodeThroughSprite, ChannelsAreCutTo565AndWidenedOnReadBack)
{
    // The expected values are written out by hand, so they also hold `Cut` to account. In (7, 16,
    // 93) red drops to 0, green stays 16 and blue becomes 88 | 2 = 90, which reads 0x5A1000.
    struct Case {
        int r, g, b;
        uint32_t expected;
    } cases[] = {
        {255, 128, 0, 0x0082FF},          // green 128..131 reads 130
        {255, 124, 0, 0x007DFF},          // just below that band: another colour
        {248, 252, 248, 0xFFFFFF}, {7, 3, 7, 0x000000}, {7, 16, 93, 0x5A1000}, {0, 0, 255, 0xFF0000},
    };
    Bytes rgb;
    for (const Case& c : cases)
        rgb.insert(rgb.end(), {(unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b});
    // One row with a pixel for each case, so case i is read back at x = i.
    Bytes png = MakePng((uint32_t)(sizeof cases / sizeof cases[0]), 1, rgb);
    ASSERT_NE(SpriteLoadMemory(7, png.data(), png.size(), 0), 0);
    ASSERT_NE(CanvasBegin(CanvasOfSprite(7)), 0);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(CanvasPixel((int)i, 0), cases[i].expected) << i;
    CanvasEnd();
}

TEST_F(DecodeThroughSprite, RealPicturesReadBackAsTheirPixelsCutTo565)
{
    struct Case {
        const char* file;
        const char* reference;           // a djpeg decode, or empty for a palette lookup
    } cases[] = {{"games/pal8.png", ""}, {"games/pal2.png", ""}, {"go/video-001.progressive.jpeg", "go/video-001.progressive.ref.ppm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes file = Fixture(c.file);
        Image expected;
        // An empty reference picks the palette lookup, which fills only the RGB bytes. Width and
        // height then have to come from the PNG header.
        if (*c.reference) {
            ASSERT_TRUE(ReadPpm(Fixture(c.reference), &expected));
        } else {
            ASSERT_TRUE(ReferencePalettePng(file, &expected.rgb));
            Header h = PngHeader(file);
            expected.width = h.width;
            expected.height = h.height;
        }
        ASSERT_NE(SpriteLoadMemory(9, file.data(), file.size(), 0), 0);
        EXPECT_EQ(SpriteWidthOf(9), expected.width);
        EXPECT_EQ(SpriteHeightOf(9), expected.height);
        ASSERT_NE(CanvasBegin(CanvasOfSprite(9)), 0);
        // Wrong pixels are counted and checked once, so a bad picture gives a single failure with
        // a number instead of one for each pixel.
        int wrong = 0;
        for (int y = 0; y < expected.height; y++)
            for (int x = 0; x < expected.width; x++) {
                // Rows follow one another without padding: in a picture 10 wide, pixel (2, 1)
                // starts at byte (10 + 2) * 3 = 36.
                const uint8_t* p = &expected.rgb[((size_t)y * expected.width + x) * 3];
                wrong += CanvasPixel(x, y) != ReadBack(p[0], p[1], p[2]);
            }
        CanvasEnd();
        EXPECT_EQ(wrong, 0);
    }
}

// Sprites take decoded rows straight into 5-6-5; an interlaced PNG's later passes fetch
// their rows back widened. Every kind must come out as its RGB decode cut to 5-6-5.
TEST_F(DecodeThroughSprite, EveryKindLoadsAsItsRgbDecodeCutTo565)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(NIVA_FIXTURES) + "/images/go")) {
        std::string name = entry.path().filename().string();
        // The length test keeps `size() - 4` from wrapping round on short names. `rfind` at
        // position 0 asks whether the name begins with "invalid"; those files are meant to fail
        // and would break the assertions below.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 && name.rfind("invalid", 0) != 0)
            files.push_back("go/" + name);
    }
    // Named by hand, since the scan above takes only PNG files from the one folder.
    for (const char* name : { "games/pal4b.png", "go/video-001.jpeg",
                             "go/video-001.progressive.jpeg", "go/video-001.q50.420.jpeg", "go/video-005.gray.jpeg"})
        files.push_back(name);
    int interlaced = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        Bytes bytes = Fixture(file);
        // The header is read only for names ending in .png, as the list holds JPEG files too.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0 && PngHeader(bytes).interlace)
            interlaced++;
        Image image;
        ASSERT_TRUE(Decode(bytes, &image));
        ASSERT_EQ(SpriteLoadMemory(9, bytes.data(), bytes.size(), 0), 1);
        // The stored 5-6-5 values are compared directly here, without the widening that a canvas
        // read would add.
        const kit::Sprite* sprite = kit::SpriteSlot(9);
        ASSERT_NE(sprite, nullptr);
        ASSERT_EQ(sprite->width, image.width);
        ASSERT_EQ(sprite->height, image.height);
        int wrong = 0;
        for (size_t i = 0; i < sprite->pixels.size(); i++)
            wrong += sprite->pixels[i] != kit::Pack565(image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]);
        EXPECT_EQ(wrong, 0);
    }
    // Without this count the test would still pass if the folder held no interlaced picture, and
    // the later passes would go untried.
    EXPECT_GE(interlaced, 2) << "the suite's interlaced pictures are among them";
}

namespace {

// The write callback for libpng: the io pointer is the Bytes given to `png_set_write_fn`, and each
// chunk goes on its end.
void AppendToBytes(png_structp png, png_bytep data, size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Memory needs no flushing, but the function must be there: given null, libpng falls back to its
// own flush, which takes the io pointer for a FILE.
void FlushNothing(png_structp) {}

// An Adam7-interlaced PNG of the given colour type and depth from unpacked samples (one
// byte a sample, or two big-endian bytes at depth 16); a grey ramp palette for palette
// pictures.
Bytes InterlacedPng(int width, int height, int colourType, int depth, const Bytes& samples)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToBytes, FlushNothing);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, depth, colourType, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(256);
    // Entry i is (i, 255 - i, i * 7 modulo 256), so entry 100 is (100, 155, 188). The test below
    // works out its expected colours by the same formula, and the two must change together.
    for (int i = 0; i < 256; i++)
        palette[(size_t)i] = {(png_byte)i, (png_byte)(255 - i), (png_byte)(i * 7)};
    // The palette has as many entries as the depth can address: 4 at depth 2, 256 at depth 8.
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), 1 << std::min(depth, 8));
    png_write_info(png, info);
    // The samples come one to a byte. Below depth 8 libpng has to pack them, and it wants this
    // asked for after the header is written.
    if (depth < 8)
        png_set_packing(png);
    // The row length follows from the sample count, so `samples` must hold exactly `height` equal
    // rows. 16-bit RGB at 37 wide gives 222 bytes a row.
    size_t rowBytes = samples.size() / (size_t)height;
    std::vector<png_bytep> rows((size_t)height);
    for (int y = 0; y < height; y++)
        rows[(size_t)y] = const_cast<png_bytep>(samples.data() + (size_t)y * rowBytes);
    // Interlacing goes over the picture once for each pass, so all the rows are handed over
    // together and must stay in place until this returns.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

TEST_F(DecodeThroughSprite, InterlacedPicturesOfEveryKindLoadExactly)
{
    std::mt19937 random(15);
    // `samplesPerPixel` is used as a count of bytes: 16-bit RGB has three samples of two bytes
    // each, hence 6.
    struct Case {
        const char* what;
        int colourType, depth, samplesPerPixel;
    } cases[] = {
        {"RGB", PNG_COLOR_TYPE_RGB, 8, 3},     {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, 6},
        {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, 1}, {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, 1},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2},
    };
    const int width = 37, height = 23;    // odd sizes: every pass has a ragged edge
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes samples((size_t)width * height * c.samplesPerPixel);
        // Below depth 8 a sample must fit its bits: at depth 2 the values are 0 to 3, which also
        // keeps them inside the 4-entry palette.
        for (unsigned char& v : samples)
            v = (unsigned char)(random() % (c.depth < 8 ? 1u << c.depth : 256u));
        Bytes png = InterlacedPng(width, height, c.colourType, c.depth, samples);
        // An empty result means that libpng reported an error while writing.
        ASSERT_FALSE(png.empty());
        ASSERT_EQ(PngHeader(png).interlace, 1);
        // What each pixel must be in RGB, worked out from the samples.
        Bytes expected;
        // Alpha is dropped, not blended: grey 200 with any alpha gives (200, 200, 200). At 16 bits
        // only the high byte of each sample counts, so 0x12FF becomes 0x12, cut and not rounded.
        for (size_t i = 0; i < (size_t)width * height; i++) {
            const unsigned char* p = &samples[i * c.samplesPerPixel];
            if (c.colourType == PNG_COLOR_TYPE_PALETTE)
                expected.insert(expected.end(), {p[0], (unsigned char)(255 - p[0]), (unsigned char)(p[0] * 7)});
            else if (c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                expected.insert(expected.end(), {p[0], p[0], p[0]});
            else if (c.depth == 16)
                expected.insert(expected.end(), {p[0], p[2], p[4]});
            else
                expected.insert(expected.end(), {p[0], p[1], p[2]});
        }
        Image image;
        ASSERT_TRUE(Decode(png, &image));
        EXPECT_TRUE(image.rgb == expected);
        ASSERT_EQ(SpriteLoadMemory(9, png.data(), png.size(), 0), 1);
        const kit::Sprite* sprite = kit::SpriteSlot(9);
        ASSERT_NE(sprite, nullptr);
        int wrong = 0;
        // The sprite is held against the colours worked out from the samples, not against `image`,
        // so a mistake shared by both loading roads would still show.
        for (size_t i = 0; i < sprite->pixels.size(); i++)
            wrong += sprite->pixels[i] != kit::Pack565(expected[3 * i], expected[3 * i + 1], expected[3 * i + 2]);
        EXPECT_EQ(wrong, 0);
    }
}
