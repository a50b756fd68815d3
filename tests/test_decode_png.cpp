// test_decode_png.cpp -- the PNG decoder on real files from Debian packages
// (tests/fixtures/fetch-images.sh) and on broken copies made here.
#include "helpers/image_files.h"
#include "helpers/case_name.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using kit::Image;

// Each PNG is decoded and compared byte for byte with the pixels parsed from the .sng dump of the
// same name. The header fields are tallied on the way, so the checks at the end fail if the
// fixtures stop covering a kind of file.
TEST(DecodePng, SuiteMatchesSngDumpsExactly)
{
    std::vector<std::string> names = SngNames();
    // Stopping here tells unfetched fixtures apart from a decoder fault: with an empty list the
    // loop would compare nothing and only the tallies at the end would fail.
    ASSERT_GE(names.size(), 30u) << "PNG suite not fetched";
    int interlaced = 0, palettes = 0, sixteen = 0, alpha = 0, transparent = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Bytes png = Fixture("go/" + name + ".png");
        std::string sngText;
        for (unsigned char c : Fixture("go/" + name + ".sng"))
            sngText += (char)c;
        Sng sng;
        ASSERT_TRUE(ParseSng(sngText, &sng));
        Header h = PngHeader(png);
        interlaced += h.interlace == 1;
        palettes += h.colourType == 3;
        sixteen += h.depth == 16;
        // Bit 4 of the colour type marks an alpha channel, so types 4 and 6 count and palette type
        // 3 does not; transparency given by a tRNS chunk is tallied separately.
        alpha += (h.colourType & 4) != 0;
        for (const Chunk& c : Chunks(png))
            transparent += c.type == "tRNS";

        Image image;
        ASSERT_TRUE(Decode(png, &image));
        ASSERT_EQ(image.width, sng.width);
        ASSERT_EQ(image.height, sng.height);
        // The sizes must match before the loop indexes both buffers with one counter. In its
        // message, index 7 reads as pixel 2, channel 1.
        ASSERT_EQ(image.rgb.size(), sng.rgb.size());
        for (size_t i = 0; i < sng.rgb.size(); i++)
            ASSERT_EQ((int)image.rgb[i], (int)sng.rgb[i]) << "pixel " << i / 3 << " channel " << i % 3;
    }
    // The suite must really have covered the kinds that matter.
    EXPECT_GE(interlaced, 1);
    EXPECT_GE(palettes, 5);
    EXPECT_GE(sixteen, 3);
    EXPECT_GE(alpha, 3);
    EXPECT_GE(transparent, 5);
}

TEST(DecodePng, InterlacedEqualsPlain)
{
    Image plain, interlaced;
    Bytes a = Fixture("go/benchRGB.png"), b = Fixture("go/benchRGB-interlace.png");
    // Without this check the test could end up comparing two plain files and prove nothing about
    // interlacing.
    ASSERT_EQ(PngHeader(b).interlace, 1);
    ASSERT_TRUE(Decode(a, &plain));
    ASSERT_TRUE(Decode(b, &interlaced));
    EXPECT_EQ(plain.width, interlaced.width);
    EXPECT_EQ(plain.rgb, interlaced.rgb);
}

struct GamePng {
    const char* file;
    int depth, width, height;
};

class DecodeGamePng : public testing::TestWithParam<GamePng> {};

// The expected pixels come from a second reader, ReferencePalettePng, so the decoder is not
// measured against itself. Colour type and depth are asserted first, which keeps the table honest
// about the bit depth each row exercises.
TEST_P(DecodeGamePng, MatchesPlainPaletteLookup)
{
    const GamePng& c = GetParam();
    Bytes png = Fixture(std::string("games/") + c.file);
    Header h = PngHeader(png);
    ASSERT_EQ(h.colourType, 3);
    ASSERT_EQ(h.depth, c.depth);
    Bytes expected;
    ASSERT_TRUE(ReferencePalettePng(png, &expected));
    Image image;
    ASSERT_TRUE(Decode(png, &image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    ASSERT_EQ(image.rgb.size(), expected.size());
    EXPECT_TRUE(image.rgb == expected);
}

// The rows cover the four palette depths, 1, 2, 4 and 8 bits. CaseWords turns the file name into
// the case name, which googletest requires to be unique, so a file may be listed once only.
INSTANTIATE_TEST_SUITE_P(Games, DecodeGamePng, testing::Values(
    GamePng{"pal1.png", 1, 48, 48}, GamePng{"pal2.png", 2, 48, 48}, GamePng{"pal4.png", 4, 352, 9},
    GamePng{"pal4b.png", 4, 320, 64}, GamePng{"pal8.png", 8, 320, 240}, GamePng{"pal8b.png", 8, 64, 564}),
    [](const testing::TestParamInfo<GamePng>& p) { return CaseWords(p.param.file); });

TEST(DecodePng, CorruptFilesFail)
{
    for (const char* name : {"invalid-crc32.png", "invalid-zlib.png", "invalid-trunc.png", "invalid-noend.png",
                             "invalid-palette.png"}) {
        SCOPED_TRACE(name);
        Image image;
        EXPECT_FALSE(Decode(Fixture(std::string("go/") + name), &image));
    }
}

TEST(DecodePng, TruncatedCopiesFail)
{
    for (const char* name : {"games/pal8.png", "games/pal1.png", "go/basn2c08.png", "go/basn3p04-31i.png"}) {
        Bytes whole = Fixture(name);
        // Cut 8 leaves just the signature and 33 ends right after IHDR (8 + 4 + 4 + 13 + 4).
        // Taking 12 bytes off the end removes a closing IEND chunk whole, and 1 byte breaks only
        // its CRC. The casts give the list a single element type, and a file must be longer than
        // 40 bytes or the subtraction wraps.
        for (size_t cut : {(size_t)1, (size_t)7, (size_t)8, (size_t)20, (size_t)33, whole.size() / 4, whole.size() / 2,
                           whole.size() - 40, whole.size() - 13, whole.size() - 12, whole.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(cut));
            Bytes part(whole.begin(), whole.begin() + cut);
            Image image;
            EXPECT_FALSE(Decode(part, &image));
        }
    }
}

TEST(DecodePng, FlippedByteInCriticalChunkFails)
{
    Bytes whole = Fixture("games/pal4b.png");
    int tried = 0;
    for (const Chunk& c : Chunks(whole)) {
        if (c.type != "IHDR" && c.type != "PLTE" && c.type != "IDAT")
            continue;
        // First, middle and last data byte: for the 13 bytes of IHDR these are 0, 6 and 12. An
        // empty chunk would make length - 1 wrap.
        for (uint32_t at : {0u, c.length / 2, c.length - 1}) {
            Bytes broken = whole;
            // The 8 skips the chunk's length and type fields. The stored CRC is left as it was, so
            // it no longer matches the data.
            broken[c.offset + 8 + at] ^= 0x10;
            Image image;
            EXPECT_FALSE(Decode(broken, &image)) << c.type << " byte " << at;
            tried++;
        }
    }
    // Three bytes in each of at least three chunks, one per critical type; more IDAT chunks only
    // raise the count.
    EXPECT_GE(tried, 9);
}

TEST(DecodePng, DamagedAncillaryChunkIsSkipped)
{
    // basn2c08 carries a gAMA chunk; a bad CRC there only drops that chunk.
    Bytes whole = Fixture("go/basn2c08.png");
    Image good;
    ASSERT_TRUE(Decode(whole, &good));
    bool found = false;
    for (const Chunk& c : Chunks(whole)) {
        if (c.type != "gAMA")
            continue;
        found = true;
        Bytes broken = whole;
        broken[c.offset + 8] ^= 0x01;
        Image image;
        ASSERT_TRUE(Decode(broken, &image));
        EXPECT_EQ(image.rgb, good.rgb);
    }
    // Fails if the fixture has no gAMA chunk, in which case the loop would have tested nothing.
    EXPECT_TRUE(found);
}

TEST(DecodePng, SideLimits)
{
    struct Case {
        uint32_t width, height;
        bool pixels, ok;
    } cases[] = {
        // A side is capped only for the row buffers; pictures wider or taller than 8192
        // load as long as their pixels fit the budget.
        {100000, 100000, false, false}, {65536, 1, true, false}, {1, 65536, true, false},
        {0, 5, true, false}, {5, 0, true, false}, {8192, 1, true, true}, {1, 8192, true, true}, {3, 2, true, true},
        {8193, 1, true, true}, {1, 8193, true, true}, {65535, 3, true, true}, {2, 65535, true, true},
        {1, 21, false, true},             // the re-headed builder itself makes good files
    };
    // The table brackets the side limit: 65535 loads and 65536 does not, in either direction,
    // while a zero side is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Image image;
        bool ok = Decode(MakeRgbPng(c.width, c.height, c.pixels), &image);
        EXPECT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(image.width, (int)c.width);
            EXPECT_EQ(image.height, (int)c.height);
            // The last pixel's first and third channels are read, so the decoder must have filled
            // the picture to its end. The subtraction needs a non-empty buffer, hence only after a
            // successful decode.
            EXPECT_EQ(image.rgb[image.rgb.size() - 3], c.pixels ? 10 : 0);
            EXPECT_EQ(image.rgb[image.rgb.size() - 1], c.pixels ? 30 : 0);
        }
    }
}
