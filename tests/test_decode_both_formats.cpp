// test_decode_both_formats.cpp -- PNG and JPEG files alike: the signature picks the
// decoder, damage fails quietly, and decoded pictures reach a sprite's pixels.
#include "helpers/image_files.h"
#include "kit/canvas.h"
#include "kit/kit.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using kit::Image;

// ---------------------------------------------------------------- either format

TEST(DecodeImage, RandomDamageNeverCrashesOrPrints)
{
    std::mt19937 random(2006);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int decoded = 0, failed = 0;
    for (const char* name : {"go/video-001.jpeg", "go/video-001.progressive.jpeg", "go/video-001.cmyk.jpeg",
                             "games/pal2.png", "go/basn6a16.png", "go/basn3p04-31i.png"}) {
        Bytes whole = Fixture(name);
        for (int round = 0; round < 60; round++) {
            Bytes broken = whole;
            int flips = 1 + (int)(random() % 8);
            for (int f = 0; f < flips; f++)
                broken[random() % broken.size()] ^= (unsigned char)(1 + random() % 255);
            if (round % 3 == 0)
                broken.resize(broken.size() - random() % (broken.size() / 2));
            Image image;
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
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_GT(failed, 100);
}

TEST(DecodeImage, KnownFailuresAreSilent)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Image image;
    for (const char* name : {"go/invalid-crc32.png", "go/invalid-zlib.png", "go/invalid-trunc.png",
                             "go/invalid-noend.png", "go/invalid-palette.png"})
        EXPECT_FALSE(Decode(Fixture(name), &image));
    Bytes jpeg = Fixture("go/video-001.jpeg");
    EXPECT_FALSE(Decode(Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), &image));
    EXPECT_FALSE(Decode(MakeRgbPng(100000, 100000, false), &image));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DecodeImage, SignatureDecides)
{
    Bytes png = Fixture("go/basn2c08.png"), jpeg = Fixture("go/video-001.jpeg");
    Image image;
    EXPECT_FALSE(kit::DecodeImage(nullptr, 10, &image));
    EXPECT_FALSE(kit::DecodeImage(png.data(), 0, &image));
    EXPECT_FALSE(kit::DecodeImage(png.data(), png.size(), nullptr));
    EXPECT_FALSE(Decode(Bytes{'G', 'I', 'F', '8', '9', 'a'}, &image));
    EXPECT_FALSE(Decode(Bytes{0xFF, 0xD8}, &image));
    Bytes notPng = png;
    notPng[1] = 'p';
    EXPECT_FALSE(Decode(notPng, &image));
    Bytes notJpeg = jpeg;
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
    int top = v >> (8 - bits);
    return (top << (8 - bits)) | (top >> (2 * bits - 8));
}

uint32_t ReadBack(int r, int g, int b) { return (uint32_t)Cut(b, 5) << 16 | (uint32_t)Cut(g, 6) << 8 | (uint32_t)Cut(r, 5); }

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
        int wrong = 0;
        for (int y = 0; y < expected.height; y++)
            for (int x = 0; x < expected.width; x++) {
                const uint8_t* p = &expected.rgb[((size_t)y * expected.width + x) * 3];
                wrong += CanvasPixel(x, y) != ReadBack(p[0], p[1], p[2]);
            }
        CanvasEnd();
        EXPECT_EQ(wrong, 0);
    }
}
