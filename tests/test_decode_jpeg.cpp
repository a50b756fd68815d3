// test_decode_jpeg.cpp -- the JPEG decoder on real files from Debian packages
// (tests/fixtures/fetch-images.sh), on broken copies and on files made here.
#include "helpers/image_files.h"
#include <gtest/gtest.h>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>
#include <cstdio>
#include <jpeglib.h>

using kit::Image;

// The parameter is a file name without folder or ending. The test adds .jpeg for the picture and
// .ref.ppm for the decode it is compared with, so a new entry needs both files.
class DecodeJpegRef : public testing::TestWithParam<const char*> {};

TEST_P(DecodeJpegRef, MatchesReferenceDecode)
{
    std::string name = GetParam();
    Image expected, image;
    ASSERT_TRUE(ReadPpm(Fixture("go/" + name + ".ref.ppm"), &expected));
    ASSERT_TRUE(Decode(Fixture("go/" + name + ".jpeg"), &image));
    EXPECT_EQ(image.width, expected.width);
    EXPECT_EQ(image.height, expected.height);
    // The match is exact to the byte, so a decoder setting that shifts some value by one fails
    // here. Comparing inside EXPECT_TRUE also keeps a mismatch from printing both pictures.
    EXPECT_TRUE(image.rgb == expected.rgb);
}

INSTANTIATE_TEST_SUITE_P(Go, DecodeJpegRef, testing::Values(
    "video-001", "video-001.progressive", "video-001.q50.420", "video-001.q50.422.progressive",
    "video-001.q50.444", "video-001.rgb", "video-005.gray"),
    [](const testing::TestParamInfo<const char*>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so
        // video-001.q50.420 becomes video_001_q50_420. Names must stay different after this, and
        // the cast is needed because isalnum is undefined for negative values.
        std::string n = info.param;
        for (char& c : n)
            if (!std::isalnum((unsigned char)c))
                c = '_';
        return n;
    });

TEST(DecodeJpeg, BaselineAndProgressiveAgree)
{
    Image baseline, progressive, original;
    ASSERT_TRUE(Decode(Fixture("go/video-001.jpeg"), &baseline));
    ASSERT_TRUE(Decode(Fixture("go/video-001.progressive.jpeg"), &progressive));
    ASSERT_TRUE(Decode(Fixture("go/video-001.png"), &original));
    ASSERT_EQ(baseline.width, 150);
    ASSERT_EQ(baseline.height, 103);
    // Two files of the same scene compressed differently can't match to the byte, so the mean
    // difference is bounded. The comparison with the PNG gets a wider bound, as it takes in the
    // whole compression loss.
    EXPECT_LT(MeanAbsDiff(baseline, progressive), 1.0);
    EXPECT_LT(MeanAbsDiff(baseline, original), 4.0);     // lossy, but the same picture
}

TEST(DecodeJpeg, GreyComesOutAsEqualChannels)
{
    Image image;
    ASSERT_TRUE(Decode(Fixture("go/video-005.gray.jpeg"), &image));
    // A size of three bytes a pixel keeps i + 1 and i + 2 inside the buffer in the loop.
    ASSERT_EQ(image.rgb.size(), (size_t)image.width * image.height * 3);
    int distinct = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3) {
        ASSERT_EQ(image.rgb[i], image.rgb[i + 1]);
        ASSERT_EQ(image.rgb[i], image.rgb[i + 2]);
        // Counts the pixels that differ from the first one, not the number of grey levels. It
        // rules out a blank picture, which would pass the equal-channel checks.
        distinct += image.rgb[i] != image.rgb[0];
    }
    EXPECT_GT(distinct, 1000);
}

TEST(DecodeJpeg, CmykMatchesTheColourPicture)
{
    Image cmyk, reference, colour;
    Bytes file = Fixture("go/video-001.cmyk.jpeg");
    ASSERT_TRUE(Decode(file, &cmyk));
    ASSERT_TRUE(Decode(Fixture("go/video-001.cmyk.png"), &reference));
    ASSERT_TRUE(Decode(Fixture("go/video-001.jpeg"), &colour));
    EXPECT_EQ(cmyk.width, 150);
    EXPECT_EQ(cmyk.height, 103);
    // Another decoder's reading of the same file, and the same scene as the
    // colour picture (printed darker, so only the light pattern must agree).
    EXPECT_LT(MeanAbsDiff(cmyk, reference), 2.0);
    EXPECT_GT(LightCorrelation(cmyk, colour), 0.9);
}

TEST(DecodeJpeg, TruncatedCopiesFail)
{
    for (const char* name : {"go/video-001.jpeg", "go/video-001.progressive.jpeg", "go/video-005.gray.jpeg"}) {
        Bytes whole = Fixture(name);
        // The cuts run from the bare three-byte opening through the headers and the scan data. The
        // last one removes two bytes, the length of an end marker, so a nearly whole picture must
        // fail too.
        for (size_t cut : {(size_t)3, (size_t)40, whole.size() / 3, whole.size() / 2, whole.size() * 9 / 10,
                           whole.size() - 2}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(cut));
            Image image;
            EXPECT_FALSE(Decode(Bytes(whole.begin(), whole.begin() + cut), &image));
        }
    }
}

// Offset of the first marker FF `code` in a JPEG's header part.
size_t MarkerOffset(const Bytes& jpeg, unsigned char code)
{
    // The search starts after the two-byte start marker, so 0 can stand for not found. It is a
    // plain byte search that doesn't step over segments, so the same pair inside an earlier
    // segment would be taken for the marker.
    for (size_t i = 2; i + 1 < jpeg.size(); i++)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code)
            return i;
    return 0;
}

TEST(DecodeJpeg, BrokenHeadersFail)
{
    Bytes whole = Fixture("go/video-001.jpeg");
    // C0 is the frame header of a baseline JPEG. A progressive file uses C2, so the ASSERT below
    // would stop the test if the fixture were replaced by one.
    size_t sof = MarkerOffset(whole, 0xC0), dht = MarkerOffset(whole, 0xC4), sos = MarkerOffset(whole, 0xDA);
    ASSERT_TRUE(sof && dht && sos);
    struct Case {
        const char* what;
        // Offsets count from the FF of the marker: two bytes of marker and two of length come
        // first, so the frame header has precision at 4, height at 5, width at 7 and the component
        // count at 9. In the Huffman segment, 5 is the count of one-bit codes, of which 255 can't
        // exist. In the scan header, 5 is the first component's id.
        size_t at;
        // Normally the byte to write, but -1 and -2 stand for the two-byte numbers 0 and 8193, and
        // 0xD9 replaces the marker code.
        int value;
    } cases[] = {
        {"precision 12", sof + 4, 12},
        {"height 0 is not a defined height", sof + 5, -1},
        {"height 8193", sof + 5, -2},
        {"width 8193", sof + 7, -2},
        {"no components", sof + 9, 0},
        {"huffman counts overflow", dht + 5, 0xFF},
        {"scan names an unknown component", sos + 5, 0x77},
        {"end of image right after the header", sos, 0xD9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes broken = whole;
        if (c.value == -1) {
            broken[c.at] = 0;
            broken[c.at + 1] = 0;
        } else if (c.value == -2) {
            // Big-endian, so 8193 is written as 0x20, 0x01. SideLimits accepts that side in a
            // well-made file; here the header claims far more than the scan data of a 150 by 103
            // picture holds.
            broken[c.at] = 8193 >> 8;
            broken[c.at + 1] = 8193 & 255;
        } else {
            // For 0xD9 the write lands one byte later, on the marker code, which turns FF DA into
            // FF D9 and ends the file before any scan.
            broken[c.at + (c.value == 0xD9 ? 1 : 0)] = (unsigned char)c.value;
        }
        Image image;
        EXPECT_FALSE(Decode(broken, &image));
    }
}

// A JPEG of one flat colour made here with the library's compressor: 3
// components (RGB in, YCbCr stored) or 4 (CMYK samples stored as given, with
// or without the Adobe marker that tells readers they are inverted).
Bytes EncodeFlatJpeg(int width, int height, const std::vector<int>& sample, bool adobe = true, bool progressive = false)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors. The standard one ends the process on a fatal error, so callers must pass sizes the
    // library can write.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // Starting from null and 0 makes jpeg_mem_dest allocate the buffer itself. It then belongs to
    // this function and is released with free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    int components = (int)sample.size();
    c.image_width = (JDIMENSION)width;
    c.image_height = (JDIMENSION)height;
    c.input_components = components;
    // Any count other than 4 is taken as RGB, so sample must have 3 or 4 entries. The input colour
    // space has to be set before jpeg_set_defaults, which chooses the stored one from it.
    c.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    if (components == 4) {
        jpeg_set_colorspace(&c, JCS_CMYK);
        // jpeg_set_colorspace sets this flag itself, so the caller's choice has to come after it.
        c.write_Adobe_marker = adobe ? TRUE : FALSE;
    }
    // The scan script depends on the components and their colour space, so it is built once those
    // are settled.
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row((size_t)width * components);
    for (size_t i = 0; i < row.size(); i++)
        row[i] = (JSAMPLE)sample[i % components];
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    // The pointer and size are final only after jpeg_finish_compress, as the library may have
    // moved the buffer while it grew.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&c);
    return out;
}

TEST(DecodeJpeg, SideLimits)
{
    struct Case {
        int width, height;
        bool progressive, ok;
    } cases[] = {
        // The library's own limit, 65500 a side, is the only one left.
        {8192, 1, false, true}, {8193, 1, false, true}, {1, 8192, true, true}, {1, 8193, true, true}, {16, 9, true, true},
        {20000, 16, true, true}, {65500, 8, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Image image;
        bool ok = Decode(EncodeFlatJpeg(c.width, c.height, {200, 100, 50}, true, c.progressive), &image);
        // An ASSERT, because the checks below read pixels that exist only after a successful
        // decode.
        ASSERT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            // The colour goes through YCbCr and quantising, so it may come back a few levels off
            // even at quality 95.
            EXPECT_NEAR(image.rgb[0], 200, 3);
            EXPECT_NEAR(image.rgb[1], 100, 3);
            EXPECT_NEAR(image.rgb[2], 50, 3);
        }
    }
}

TEST(DecodeJpeg, CmykInkBecomesRgb)
{
    struct Case {
        const char* what;
        // Plain values are ink, and red is (255 - c) * (255 - k) / 255: k of 128 with no other ink
        // gives 127. Inverted values are light, and red is c * k / 255: m of 255 with k of 200
        // gives a green of 200.
        std::vector<int> stored;          // c, m, y, k as written to the file
        bool adobe;
        int r, g, b;
    } cases[] = {
        {"no ink, plain", {0, 0, 0, 0}, false, 255, 255, 255},
        {"magenta and yellow, plain", {0, 255, 255, 0}, false, 255, 0, 0},
        {"half black, plain", {0, 0, 0, 128}, false, 127, 127, 127},
        {"full black, plain", {0, 0, 0, 255}, false, 0, 0, 0},
        {"no ink, inverted", {255, 255, 255, 255}, true, 255, 255, 255},
        {"magenta and yellow, inverted", {255, 0, 0, 255}, true, 255, 0, 0},
        {"cyan with some black, inverted", {0, 255, 255, 200}, true, 0, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        ASSERT_TRUE(Decode(EncodeFlatJpeg(16, 16, c.stored, c.adobe), &image));
        // The pixel at row 8, column 8 of the 16 by 16 picture, which starts at byte 408.
        const uint8_t* p = &image.rgb[(8 * 16 + 8) * 3];
        EXPECT_NEAR(p[0], c.r, 3);
        EXPECT_NEAR(p[1], c.g, 3);
        EXPECT_NEAR(p[2], c.b, 3);
    }
}

TEST(DecodeJpeg, AProgressivePictureWithinTheBudgetGetsTheMemoryItNeeds)
{
    // A progressive file keeps every coefficient until its last scan: 8 bytes a pixel for
    // CMYK, here 151 MB, more than any fixed cap of 128 MB would allow.
    const int width = 4608, height = 4096;
    Bytes jpeg = EncodeFlatJpeg(width, height, {10, 200, 30, 40}, true, true);
    Image image;
    // Must stop the test on failure: with an empty buffer, size() - 3 below would wrap round to a
    // huge index.
    ASSERT_TRUE(Decode(jpeg, &image));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    // One flat colour: the last pixel decodes as the first.
    size_t last = image.rgb.size() - 3;
    EXPECT_EQ(image.rgb[0], image.rgb[last]);
    EXPECT_EQ(image.rgb[1], image.rgb[last + 1]);
    EXPECT_EQ(image.rgb[2], image.rgb[last + 2]);
}
