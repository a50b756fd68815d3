// test_decode.cpp -- the PNG and JPEG decoders on real files from Debian
// packages (tests/fixtures/fetch-images.sh) and on broken copies made here.
#include "helpers/fixtures.h"
#include "kit/canvas.h"
#include "kit/internal.h"
#include "kit/kit.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include <gtest/gtest.h>
#include <dirent.h>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include <cstdio>
#include <jpeglib.h>
#include <zlib.h>

using kit::Image;
using Bytes = std::vector<unsigned char>;

namespace {

// An empty read marks the test as failed but is still returned, since the ASSERT macros of gtest
// can't be used in a function that returns a value.
Bytes Fixture(const std::string& name)
{
    Bytes bytes = ReadFileBytes(FixturePath("images/" + name));
    EXPECT_FALSE(bytes.empty()) << "missing fixture images/" << name << " (run tests/fetch-fixtures.sh)";
    return bytes;
}

bool Decode(const Bytes& bytes, Image* out)
{
    return kit::DecodeImage(bytes.data(), bytes.size(), out);
}

// ---- PNG chunks, for reading headers and building broken files ----

uint32_t Be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Most significant byte first, as PNG stores its integers: 8193 (0x2001) is pushed as 00 00 20 01.
void PutBe32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back((unsigned char)(v >> s));
}

// One chunk as found in the file. Its data starts at offset + 8, after the length and type fields,
// and its CRC follows the data.
struct Chunk {
    std::string type;
    size_t offset;                       // of the length field
    uint32_t length;
};

// Walks the file by the length fields alone and checks no CRC, so it also lists the chunks of
// pictures that must fail to decode.
std::vector<Chunk> Chunks(const Bytes& png)
{
    std::vector<Chunk> chunks;
    // Byte 8 is the first after the PNG signature. A chunk needs at least 12 bytes (length, type
    // and CRC at 4 each), so a shorter tail ends the walk.
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = Be32(&png[at]);
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8), at, length});
        // The cast makes the sum a size_t, so that a length near the 32-bit maximum doesn't wrap
        // where size_t is wider.
        at += 12 + (size_t)length;
    }
    return chunks;
}

void AppendChunk(Bytes& png, const char* type, const Bytes& data)
{
    PutBe32(png, (uint32_t)data.size());
    // The CRC covers the type and the data but not the length, so the start is noted after the
    // length has been written.
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBe32(png, (uint32_t)crc32(0, &png[start], (uInt)(png.size() - start)));
}

// A whole 8-bit RGB PNG with filter-0 rows of the given pixels.
Bytes MakePng(uint32_t width, uint32_t height, const Bytes& rgb)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods, all 0.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    AppendChunk(png, "IHDR", ihdr);
    Bytes raw;
    // Each row is its filter byte 0 followed by width * 3 colour bytes. For width 0 the step would
    // be 0, but rgb is then empty and the loop isn't entered.
    for (size_t at = 0; at < rgb.size(); at += (size_t)width * 3) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + at, rgb.begin() + at + (size_t)width * 3);
    }
    // packedSize goes in as the room available, the worst case for this input, and comes back from
    // compress as the bytes really used; the resize then drops the unused tail.
    uLongf packedSize = compressBound((uLong)raw.size());
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), (uLong)raw.size());
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

// One colour all over; without pixels, a real 1 x 21 picture whose header then
// claims width x height, its CRC made good again.
Bytes MakeRgbPng(uint32_t width, uint32_t height, bool withPixels)
{
    // Here the header and the pixel data agree, so a refusal can only be due to the sides
    // themselves. A side of 0 gives no pixels at all.
    if (withPixels) {
        Bytes rgb;
        for (size_t i = 0; i < (size_t)width * height; i++)
            rgb.insert(rgb.end(), {10, 20, 30});
        return MakePng(width, height, rgb);
    }
    // The pixel data stays that of 21 black pixels whatever the header says, so a claim of 100000
    // x 100000 costs no memory here, though real pixels would take 30 GB.
    Bytes png = MakePng(1, 21, Bytes(3 * 21, 0));
    for (int i = 0; i < 4; i++) {
        // Signature (8), length (4) and type (4) put the width at byte 16 and the height at byte
        // 20.
        png[16 + i] = (unsigned char)(width >> (24 - 8 * i));
        png[20 + i] = (unsigned char)(height >> (24 - 8 * i));
    }
    // Without a matching CRC the file would be refused as damaged, and the side limit would go
    // untested. The 13 header bytes end at 28, so the CRC sits at bytes 29 to 32.
    uint32_t crc = (uint32_t)crc32(0, &png[12], 17);   // chunk type and the 13 header bytes
    for (int i = 0; i < 4; i++)
        png[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
    return png;
}

// The IHDR fields the tests need, in plain ints.
struct Header {
    int width, height, depth, colourType, interlace;
};

Header PngHeader(const Bytes& png)
{
    // The interlace byte, at 28, is the last one read. A shorter file gives all zeros, which
    // ReferencePalettePng turns down because the colour type isn't 3.
    if (png.size() < 29)
        return {0, 0, 0, 0, 0};
    return {(int)Be32(&png[16]), (int)Be32(&png[20]), png[24], png[25], png[28]};
}

// ---- Exact pixels from .sng dumps ----

struct Sng {
    int width = 0, height = 0, depth = 0;
    std::string kind;                    // "color", "color alpha", "grayscale", "grayscale alpha", "color palette"
    std::vector<int> palette;            // r, g, b triples
    Bytes rgb;                           // expected 8-bit RGB
};

// Expects a character that isxdigit accepts. Setting bit 0x20 folds capitals to small letters, so
// 'B' and 'b' both give 11.
int HexDigit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// Reads the text dump of a PNG line by line, keeping the name of the open section, and collects
// the pixel rows as hex strings. They are unpacked only after the whole text is read, when size,
// kind, depth and palette are known. Returns false if rows are missing or too short, or if an
// index lies outside the palette.
bool ParseSng(const std::string& text, Sng* sng)
{
    std::istringstream in(text);
    std::string line, section;
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
        // A line that opens a brace without closing it starts a section named by its first word.
        // One with both braces is complete in itself and leaves the section as it was.
        if (line.find('{') != std::string::npos && line.find('}') == std::string::npos) {
            section = line.substr(0, line.find(' '));
            continue;
        }
        if (line == "}") {
            section.clear();
            continue;
        }
        if (section == "IHDR") {
            // The leading blank in the format matches indentation of any width. On lines of
            // another form the scan stops early and later fields keep their values.
            std::sscanf(line.c_str(), " width: %d; height: %d; bitdepth: %d;", &sng->width, &sng->height, &sng->depth);
            if (line.find("using") != std::string::npos) {
                // Skips "using" and the blank after it, then takes everything up to the semicolon,
                // so "using color palette;" gives "color palette".
                size_t from = line.find("using") + 6;
                sng->kind = line.substr(from, line.find(';') - from);
            }
        } else if (section == "PLTE") {
            int r, g, b;
            // Lines that don't hold a full triple are passed over. Entries are appended in file
            // order, which makes entry n start at palette[n * 3].
            if (std::sscanf(line.c_str(), " ( %d , %d , %d )", &r, &g, &b) == 3)
                sng->palette.insert(sng->palette.end(), {r, g, b});
        } else if (section == "IMAGE" && line.find("pixels") == std::string::npos) {
            // Keeps only the hex digits, so blanks between samples don't matter. The line with the
            // word "pixels" is kept out above, because its letter e would pass for a digit and
            // make a false row.
            std::string hex;
            for (char c : line)
                if (std::isxdigit((unsigned char)c))
                    hex += c;
            if (!hex.empty())
                rows.push_back(hex);
        }
    }
    // Samples stored per pixel. Plain grayscale and palette pictures both have one, a grey level
    // or an index.
    int samples = sng->kind == "color" ? 3 : sng->kind == "color alpha" ? 4 : sng->kind == "grayscale alpha" ? 2 : 1;
    if (sng->width <= 0 || (int)rows.size() != sng->height)
        return false;
    for (const std::string& hex : rows) {
        // Each digit carries 4 bits. A row may be longer than needed, since rows are padded to
        // whole bytes, but a shorter one would make sample() read past its end.
        if ((long)hex.size() * 4 < (long)sng->width * samples * sng->depth)
            return false;
        // Counting starts again with each row, so padding bits at the end of the row before are
        // never read as pixels.
        long bit = 0;
        auto sample = [&]() {             // the next sample, scaled to 8 bits
            int v = 0;
            // bit / 4 picks the digit and 3 - bit % 4 the bit within it, highest first, so samples
            // of 1, 2, 4, 8 and 16 bits all go through the same loop.
            for (int i = 0; i < sng->depth; i++, bit++)
                v = v << 1 | ((HexDigit(hex[bit / 4]) >> (3 - bit % 4)) & 1);
            // A 16-bit sample keeps its high byte without rounding: 0x12FF becomes 0x12. The
            // decoder has to cut the same way to match exactly.
            if (sng->depth == 16)
                return v >> 8;
            // Lower depths are stretched to the full range: a 2-bit 2 becomes 2 * 255 / 3 = 170.
            // Palette samples are indexes and must stay unscaled.
            return sng->depth == 8 || sng->kind == "color palette" ? v : v * 255 / ((1 << sng->depth) - 1);
        };
        for (int x = 0; x < sng->width; x++) {
            int s[4] = {0, 0, 0, 0};
            // All samples are read, alpha too, to move on to the next pixel; alpha is then left
            // out of the expected colours.
            for (int i = 0; i < samples; i++)
                s[i] = sample();
            if (sng->kind == "color palette") {
                // The last byte of the entry must exist: with 4 colours (12 values) index 3 needs
                // value 11 and passes, while index 4 needs 14 and fails.
                if (s[0] * 3 + 2 >= (int)sng->palette.size())
                    return false;
                sng->rgb.insert(sng->rgb.end(), {(unsigned char)sng->palette[s[0] * 3], (unsigned char)sng->palette[s[0] * 3 + 1],
                                                 (unsigned char)sng->palette[s[0] * 3 + 2]});
            } else if (samples >= 3) {
                sng->rgb.insert(sng->rgb.end(), {(unsigned char)s[0], (unsigned char)s[1], (unsigned char)s[2]});
            } else {
                sng->rgb.insert(sng->rgb.end(), {(unsigned char)s[0], (unsigned char)s[0], (unsigned char)s[0]});
            }
        }
    }
    return true;
}

std::vector<std::string> SngNames()
{
    // Base names without ".sng", in whatever order the directory gives them. A directory that
    // can't be opened yields an empty list, which the suite test catches by its minimum count.
    std::vector<std::string> names;
    if (DIR* dir = opendir(FixturePath("images/go").c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string n = e->d_name;
            // Longer than 4 characters, so a file called just ".sng" doesn't produce an empty
            // name.
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".sng") == 0)
                names.push_back(n.substr(0, n.size() - 4));
        }
        closedir(dir);
    }
    return names;
}

// ---- A plain reference for non-interlaced palette PNGs: inflate, unfilter, look up ----

bool ReferencePalettePng(const Bytes& png, Bytes* rgb)
{
    // Works from the file bytes with zlib alone and doesn't call the decoder under test, so the
    // two can be held against each other.
    Header h = PngHeader(png);
    if (h.colourType != 3 || h.interlace != 0)
        return false;
    Bytes packed, palette;
    // The IDAT chunks together form one zlib stream that may be split anywhere, so they are joined
    // in file order before inflating.
    for (const Chunk& c : Chunks(png)) {
        const unsigned char* data = &png[c.offset + 8];
        if (c.type == "IDAT")
            packed.insert(packed.end(), data, data + c.length);
        if (c.type == "PLTE")
            palette.assign(data, data + c.length);
    }
    // Bytes per row, rounded up: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. Each row in the
    // stream has one filter byte more.
    size_t stride = ((size_t)h.width * h.depth + 7) / 8;
    uLongf rawSize = (uLongf)((stride + 1) * h.height);
    Bytes raw(rawSize);
    // rawSize comes back as the bytes really produced, so a stream that ends early is refused as
    // well as one that zlib rejects.
    if (uncompress(raw.data(), &rawSize, packed.data(), (uLong)packed.size()) != Z_OK || rawSize != raw.size())
        return false;
    // PNG filters treat the row above the first one as all zeros.
    Bytes prev(stride, 0), cur(stride);
    rgb->clear();
    for (int y = 0; y < h.height; y++) {
        const unsigned char* line = &raw[(size_t)y * (stride + 1)];
        int filter = line[0];
        for (size_t i = 0; i < stride; i++) {
            // Left, above and above-left neighbours, and the stored byte. The step to the left is
            // one byte because palette pixels take 8 bits or fewer.
            int a = i >= 1 ? cur[i - 1] : 0, b = prev[i], c = i >= 1 ? prev[i - 1] : 0, x = line[1 + i];
            // The Paeth filter picks the neighbour nearest to a + b - c, ties going to a, then b.
            // With a = 10, b = 20, c = 15 the target is 15 and the distances are 5, 5 and 0, so c
            // is chosen.
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                          : filter == 4 ? (pa <= pb && pa <= pc ? a : pb <= pc ? b : c) : 0;
            // The sum wraps modulo 256, as PNG filtering requires: 250 + 10 gives 4.
            cur[i] = (unsigned char)(x + predictor);
        }
        for (int x = 0; x < h.width; x++) {
            long bit = (long)x * h.depth;
            // Pixels are packed from the high bit down. At depth 2, pixel 5 starts at bit 10, so
            // it is byte 1 shifted right by 8 - 2 - 2 = 4 and masked with 3.
            int index = (cur[bit / 8] >> (8 - h.depth - bit % 8)) & ((1 << h.depth) - 1);
            if ((size_t)index * 3 + 2 >= palette.size())
                return false;
            rgb->insert(rgb->end(), &palette[index * 3], &palette[index * 3] + 3);
        }
        // The next row's filter refers to the reconstructed bytes, not to the filtered ones in
        // raw.
        prev = cur;
    }
    return true;
}

// ---- PPM (P6) reference decodes ----

bool ReadPpm(const Bytes& ppm, Image* image)
{
    // A short copy is enough for the header and gives sscanf the terminated string it needs, which
    // the raw bytes are not.
    std::string head(ppm.begin(), ppm.begin() + std::min<size_t>(ppm.size(), 64));
    int w = 0, h = 0, max = 0, used = 0;
    // %n stores how many characters were read but doesn't count as a match, so success is 3 and
    // not 4. Only 8-bit files, with a maximum of 255, are taken.
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255)
        return false;
    // A single whitespace byte separates the maximum from the pixels. For "P6", "150 103" and
    // "255" on lines of their own, used is 14 and the pixels start at 15.
    size_t start = (size_t)used + 1;
    // The size must match to the byte, so a cut-off reference file can't pass for a smaller
    // picture.
    if (ppm.size() != start + (size_t)w * h * 3)
        return false;
    image->width = w;
    image->height = h;
    image->rgb.assign(ppm.begin() + start, ppm.end());
    return true;
}

double MeanAbsDiff(const Image& a, const Image& b)
{
    // Pictures that can't be compared get a huge difference, so that an upper bound on the result
    // fails. LightCorrelation returns 0 for the same reason, as its callers ask for a minimum.
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); i++)
        sum += std::abs((int)a.rgb[i] - (int)b.rgb[i]);
    return sum / a.rgb.size();
}

// Pearson correlation of the two pictures' per-pixel lightness (r + g + b).
double LightCorrelation(const Image& a, const Image& b)
{
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty())
        return 0;
    size_t n = a.rgb.size() / 3;
    // One pass gathers the sums, and the covariance and variances follow as the mean of the
    // products less the product of the means.
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < n; i++) {
        double x = a.rgb[i * 3] + a.rgb[i * 3 + 1] + a.rgb[i * 3 + 2];
        double y = b.rgb[i * 3] + b.rgb[i * 3 + 1] + b.rgb[i * 3 + 2];
        sa += x; sb += y; saa += x * x; sbb += y * y; sab += x * y;
    }
    double cov = sab / n - (sa / n) * (sb / n);
    double va = saa / n - (sa / n) * (sa / n), vb = sbb / n - (sb / n) * (sb / n);
    // A picture of one flat lightness has no variance, and the division would be by zero. Making a
    // picture evenly darker leaves the result unchanged, which is why it suits the CMYK
    // comparison.
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

} // namespace

// ---------------------------------------------------------------- PNG

TEST(DecodePng, SuiteMatchesSngDumpsExactly)
{
    std::vector<std::string> names = SngNames();
    // Without this the loop below would run over an empty list and the test would pass having
    // checked nothing.
    ASSERT_GE(names.size(), 30u) << "PNG suite not fetched";
    // Tallies of the kinds met, taken from the PNG headers and chunks and checked after the loop.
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
        // Bit 4 of the colour type marks an alpha channel, which holds for types 4 and 6.
        alpha += (h.colourType & 4) != 0;
        for (const Chunk& c : Chunks(png))
            transparent += c.type == "tRNS";

        Image image;
        // ParseSng leaves alpha out and never looks at transparency, so a match means the decoder
        // returns the stored colours without blending them.
        ASSERT_TRUE(Decode(png, &image));
        ASSERT_EQ(image.width, sng.width);
        ASSERT_EQ(image.height, sng.height);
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
    // Makes sure the second file really is interlaced; with two plain files the comparison would
    // prove nothing.
    ASSERT_EQ(PngHeader(b).interlace, 1);
    ASSERT_TRUE(Decode(a, &plain));
    ASSERT_TRUE(Decode(b, &interlaced));
    EXPECT_EQ(plain.width, interlaced.width);
    EXPECT_EQ(plain.rgb, interlaced.rgb);
}

// A palette picture with the depth and size it must have, so that a changed fixture is noticed.
struct GamePng {
    const char* file;
    int depth, width, height;
};

class DecodeGamePng : public testing::TestWithParam<GamePng> {};

TEST_P(DecodeGamePng, MatchesPlainPaletteLookup)
{
    const GamePng& c = GetParam();
    Bytes png = Fixture(std::string("games/") + c.file);
    Header h = PngHeader(png);
    ASSERT_EQ(h.colourType, 3);
    ASSERT_EQ(h.depth, c.depth);
    Bytes expected;
    // The reference must succeed first: it returns false for interlaced files, which would leave
    // nothing to compare with.
    ASSERT_TRUE(ReferencePalettePng(png, &expected));
    Image image;
    ASSERT_TRUE(Decode(png, &image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    ASSERT_EQ(image.rgb.size(), expected.size());
    EXPECT_TRUE(image.rgb == expected);
}

// File, depth, width and height. The depths 1, 2, 4 and 8 are all those that a palette PNG can
// have.
INSTANTIATE_TEST_SUITE_P(Games, DecodeGamePng, testing::Values(
    GamePng{"pal1.png", 1, 576, 10}, GamePng{"pal2.png", 2, 100, 100}, GamePng{"pal4.png", 4, 352, 9},
    GamePng{"pal4b.png", 4, 320, 64}, GamePng{"pal8.png", 8, 320, 240}, GamePng{"pal8b.png", 8, 199, 187}));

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
        // The cuts fall inside the signature (1, 7), right after it (8), inside the header chunk
        // (20) and right after that chunk (33). Near the end, 12 bytes are the whole empty IEND
        // chunk, so even a file with all its pixels must fail when the end chunk is missing or
        // incomplete.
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
        // First, middle and last data byte. The CRC isn't mended, so damage has to be noticed even
        // where the changed value would be a legal one.
        for (uint32_t at : {0u, c.length / 2, c.length - 1}) {
            Bytes broken = whole;
            // Offset 8 skips the length and type, so only data is changed and the chunk keeps its
            // place and kind.
            broken[c.offset + 8 + at] ^= 0x10;
            Image image;
            EXPECT_FALSE(Decode(broken, &image)) << c.type << " byte " << at;
            tried++;
        }
    }
    // Nine is one chunk of each of the three types with three bytes tried in each.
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
    // Fails the test if the fixture has no gAMA chunk, when the loop would have checked nothing.
    EXPECT_TRUE(found);
}

TEST(DecodePng, SideLimits)
{
    // The sides to ask for, whether real pixels are stored, and whether decoding must succeed. The
    // largest side allowed is 8192, tried for width and height apart, with 8193 just beyond it.
    struct Case {
        uint32_t width, height;
        bool pixels, ok;
    } cases[] = {
        {100000, 100000, false, false}, {8193, 1, true, false}, {1, 8193, true, false},
        {0, 5, true, false}, {5, 0, true, false}, {8192, 1, true, true}, {1, 8192, true, true}, {3, 2, true, true},
        {1, 21, false, true},             // the re-headed builder itself makes good files
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Image image;
        bool ok = Decode(MakeRgbPng(c.width, c.height, c.pixels), &image);
        EXPECT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(image.width, (int)c.width);
            EXPECT_EQ(image.height, (int)c.height);
            // Red and blue of the very last pixel, which shows that the picture was filled to its
            // end: 10 and 30 for the coloured kind, 0 for the black 1 x 21 one.
            EXPECT_EQ(image.rgb[image.rgb.size() - 3], c.pixels ? 10 : 0);
            EXPECT_EQ(image.rgb[image.rgb.size() - 1], c.pixels ? 30 : 0);
        }
    }
}

// ---------------------------------------------------------------- JPEG

class DecodeJpegRef : public testing::TestWithParam<const char*> {};

TEST_P(DecodeJpegRef, MatchesReferenceDecode)
{
    std::string name = GetParam();
    Image expected, image;
    ASSERT_TRUE(ReadPpm(Fixture("go/" + name + ".ref.ppm"), &expected));
    ASSERT_TRUE(Decode(Fixture("go/" + name + ".jpeg"), &image));
    EXPECT_EQ(image.width, expected.width);
    EXPECT_EQ(image.height, expected.height);
    // Exact equality, with no tolerance for rounding, so a different inverse transform or chroma
    // upsampling in the decoder shows up here.
    EXPECT_TRUE(image.rgb == expected.rgb);
}

INSTANTIATE_TEST_SUITE_P(Go, DecodeJpegRef, testing::Values(
    "video-001", "video-001.progressive", "video-001.q50.420", "video-001.q50.422.progressive",
    "video-001.q50.444", "video-001.rgb", "video-005.gray"),
    [](const testing::TestParamInfo<const char*>& info) {
        // gtest allows only letters, digits and underscores in a test name, so "video-001.q50.420"
        // becomes "video_001_q50_420". The results must stay distinct for all the files listed.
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
    // Mean difference per channel value, on the scale of 0 to 255.
    EXPECT_LT(MeanAbsDiff(baseline, progressive), 1.0);
    EXPECT_LT(MeanAbsDiff(baseline, original), 4.0);     // lossy, but the same picture
}

TEST(DecodeJpeg, GreyComesOutAsEqualChannels)
{
    Image image;
    ASSERT_TRUE(Decode(Fixture("go/video-005.gray.jpeg"), &image));
    ASSERT_EQ(image.rgb.size(), (size_t)image.width * image.height * 3);
    int distinct = 0;
    for (size_t i = 0; i < image.rgb.size(); i += 3) {
        ASSERT_EQ(image.rgb[i], image.rgb[i + 1]);
        ASSERT_EQ(image.rgb[i], image.rgb[i + 2]);
        // Counts the pixels that differ from the first one, so that a flat grey picture, which
        // also has equal channels, can't pass.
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
        // Starts with the bare first 3 bytes and goes up to a file lacking only its last 2. A
        // decoder that fills in the missing part and reports success fails here.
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
    // Starts after the two bytes of the start marker. Every hit is therefore at 2 or later, which
    // leaves 0 free to mean not found.
    for (size_t i = 2; i + 1 < jpeg.size(); i++)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code)
            return i;
    return 0;
}

TEST(DecodeJpeg, BrokenHeadersFail)
{
    Bytes whole = Fixture("go/video-001.jpeg");
    // Baseline frame header, Huffman table and start of scan. Two marker bytes and two length
    // bytes come first, so the contents of each segment begin at + 4.
    size_t sof = MarkerOffset(whole, 0xC0), dht = MarkerOffset(whole, 0xC4), sos = MarkerOffset(whole, 0xDA);
    ASSERT_TRUE(sof && dht && sos);
    // Where to damage the file and how: -1 writes a 16-bit 0, -2 writes a 16-bit 8193, and any
    // other value is a single byte. In the frame header precision is at + 4, height at + 5, width
    // at + 7 and the component count at + 9.
    struct Case {
        const char* what;
        size_t at;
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
            // High byte first: 8193 is stored as 32 and 1.
            broken[c.at] = 8193 >> 8;
            broken[c.at + 1] = 8193 & 255;
        } else {
            // 0xD9 goes one byte further on, over the marker's code, and turns FF DA (start of
            // scan) into FF D9 (end of image). Other values go to the given place.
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
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, the library allocates and grows the memory itself. The pointer
    // and size are valid for reading only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &buffer, &size);
    int components = (int)sample.size();
    c.image_width = (JDIMENSION)width;
    c.image_height = (JDIMENSION)height;
    c.input_components = components;
    c.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    // Needs the input colour space set above, and resets the other parameters, so every setting of
    // our own has to come after it.
    jpeg_set_defaults(&c);
    if (components == 4) {
        jpeg_set_colorspace(&c, JCS_CMYK);
        // jpeg_set_colorspace turns the Adobe marker on for CMYK, so the caller's choice must be
        // set after that call.
        c.write_Adobe_marker = adobe ? TRUE : FALSE;
    }
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    // Every scanline is the same, so one row is built and handed over again until the height is
    // reached.
    std::vector<JSAMPLE> row((size_t)width * components);
    for (size_t i = 0; i < row.size(); i++)
        row[i] = (JSAMPLE)sample[i % components];
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    // Copied out before the buffer is released. The buffer belongs to the caller, and
    // jpeg_destroy_compress doesn't free it.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&c);
    return out;
}

TEST(DecodeJpeg, SideLimits)
{
    // The same limit of 8192 as for PNG. The width cases are baseline files and the height cases
    // progressive ones, so both kinds meet the limit.
    struct Case {
        int width, height;
        bool progressive, ok;
    } cases[] = {
        {8192, 1, false, true}, {8193, 1, false, false}, {1, 8192, true, true}, {1, 8193, true, false}, {16, 9, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Image image;
        bool ok = Decode(EncodeFlatJpeg(c.width, c.height, {200, 100, 50}, true, c.progressive), &image);
        ASSERT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            // JPEG is lossy and goes through YCbCr, so a flat colour may come back a few steps
            // off.
            EXPECT_NEAR(image.rgb[0], 200, 3);
            EXPECT_NEAR(image.rgb[1], 100, 3);
            EXPECT_NEAR(image.rgb[2], 50, 3);
        }
    }
}

TEST(DecodeJpeg, CmykInkBecomesRgb)
{
    // Without the marker a stored 0 means no ink, so black 128 alone leaves 255 - 128 = 127. With
    // it the samples are inverted and 255 means no ink: cyan 0 and black 200 give red 0 * 200 /
    // 255 = 0 and green 255 * 200 / 255 = 200.
    struct Case {
        const char* what;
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
        // The pixel at column 8, row 8 of the 16 x 16 picture.
        const uint8_t* p = &image.rgb[(8 * 16 + 8) * 3];
        EXPECT_NEAR(p[0], c.r, 3);
        EXPECT_NEAR(p[1], c.g, 3);
        EXPECT_NEAR(p[2], c.b, 3);
    }
}

// ---------------------------------------------------------------- both

TEST(DecodeImage, RandomDamageNeverCrashesOrPrints)
{
    // A fixed seed, and a generator whose sequence the C++ standard defines, so a failing round
    // can be repeated.
    std::mt19937 random(2006);
    // Both streams are captured because image libraries tend to print their warnings. gtest's own
    // messages for failures inside the loop land in the captured stdout too, and show up when it
    // is compared with the empty string.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int decoded = 0, failed = 0;
    for (const char* name : {"go/video-001.jpeg", "go/video-001.progressive.jpeg", "go/video-001.cmyk.jpeg",
                             "games/pal2.png", "go/basn6a16.png", "go/basn3p04-31i.png"}) {
        Bytes whole = Fixture(name);
        for (int round = 0; round < 60; round++) {
            Bytes broken = whole;
            int flips = 1 + (int)(random() % 8);
            // The value XORed in runs from 1 to 255 and never 0, so each step really changes its
            // byte.
            for (int f = 0; f < flips; f++)
                broken[random() % broken.size()] ^= (unsigned char)(1 + random() % 255);
            // Every third round also cuts off the tail, by less than half of the file.
            if (round % 3 == 0)
                broken.resize(broken.size() - random() % (broken.size() / 2));
            Image image;
            // A width that no decoded picture can have. Finding it again after a failure shows
            // that the decoder fills the output only on success.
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
    // Out of 6 files with 60 rounds each, 360 in all. Damage that mostly went unnoticed would fail
    // here.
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
    // Half a JPEG and a PNG with enormous sides are added to the corrupt PNGs, since each is
    // refused for a different reason.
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
    // Null data, a size of zero and a null output must each be answered with false rather than a
    // crash.
    EXPECT_FALSE(kit::DecodeImage(nullptr, 10, &image));
    EXPECT_FALSE(kit::DecodeImage(png.data(), 0, &image));
    EXPECT_FALSE(kit::DecodeImage(png.data(), png.size(), nullptr));
    EXPECT_FALSE(Decode(Bytes{'G', 'I', 'F', '8', '9', 'a'}, &image));
    // The start marker alone isn't enough to count as a JPEG. The byte after it must be 0xFF, the
    // beginning of the next marker, which the notJpeg case below breaks.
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
        // 37 is odd, so the first 256 added bytes take every value once, 0xFF included. The tail
        // thus contains bytes that could be mistaken for the start of a marker.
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
    // For 6 bits, 128 gives top = 32 and 128 | 2 = 130, while 124 gives 31 and 124 | 1 = 125.
    // Repeating the top bits keeps 255 at 255 and 0 at 0. The second shift needs bits to be at
    // least 4.
    int top = v >> (8 - bits);
    return (top << (8 - bits)) | (top >> (2 * bits - 8));
}

// The colour as CanvasPixel returns it, with blue in the high byte and red in the low one. Green
// keeps 6 bits, red and blue 5 each.
uint32_t ReadBack(int r, int g, int b) { return (uint32_t)Cut(b, 5) << 16 | (uint32_t)Cut(g, 6) << 8 | (uint32_t)Cut(r, 5); }

// Gives each test a fresh 16-bit offscreen display, since the pictures are checked here after the
// loss of colour depth and not straight from the decoder.
class DecodeThroughSprite : public testing::Test {
protected:
    void SetUp() override
    {
        // Offscreen mode is set before video starts, and TearDown undoes the two in reverse. gtest
        // runs TearDown even if an ASSERT here fails.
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
    // Expected values are blue, green, red. For {7, 16, 93} red 7 drops to 0, green 16 stays 0x10,
    // and blue 93 has top bits 11, which widen to 88 | 2 = 90 = 0x5A, giving 0x5A1000.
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
    // All cases share one picture a single pixel high, so case i is read back at x = i.
    Bytes png = MakePng((uint32_t)(sizeof cases / sizeof cases[0]), 1, rgb);
    ASSERT_NE(SpriteLoadMemory(7, png.data(), png.size(), 0), 0);
    // The sprite's pixels are read between CanvasBegin and CanvasEnd, so the canvas is opened on
    // the sprite first.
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
            // The palette reference fills in only the pixels, so the size is taken from the PNG
            // header.
            ASSERT_TRUE(ReferencePalettePng(file, &expected.rgb));
            Header h = PngHeader(file);
            expected.width = h.width;
            expected.height = h.height;
        }
        // The same sprite number is loaded again for each file, so the size checks that follow
        // also show that the new picture has replaced the one before.
        ASSERT_NE(SpriteLoadMemory(9, file.data(), file.size(), 0), 0);
        EXPECT_EQ(SpriteWidthOf(9), expected.width);
        EXPECT_EQ(SpriteHeightOf(9), expected.height);
        ASSERT_NE(CanvasBegin(CanvasOfSprite(9)), 0);
        // Mismatches are counted and checked once, because an EXPECT per pixel could print 76800
        // messages for a 320 x 240 picture.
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
