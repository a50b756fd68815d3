// image_files.cpp -- picture files for the decoder tests, built and checked without the kit's decoders.
#include "helpers/image_files.h"
#include "helpers/fixtures.h"
#include <gtest/gtest.h>
#include <dirent.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <zlib.h>

using kit::Image;

// A missing or empty file is recorded as a test failure, yet the empty vector is still returned
// and the test runs on, so callers must cope with no bytes.
Bytes Fixture(const std::string& name)
{
    Bytes bytes = ReadFileBytes(FixturePath("images/" + name));
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_FALSE(bytes.empty()) << "missing fixture images/" << name << " (run tests/fetch-fixtures.sh)";
    return bytes;
}

bool Decode(const Bytes& bytes, Image* out)
{
    return kit::DecodeImage(bytes.data(), bytes.size(), out);
}

// ---- PNG chunks, for reading headers and building broken files ----

uint32_t Be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Highest byte first, as PNG stores its numbers: 0x01020304 is appended as 01 02 03 04.
void PutBe32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back((unsigned char)(v >> s));
}

// Walks from byte 8, just past the signature, until fewer than 12 bytes are left. CRCs are not
// compared, so chunks with a wrong one are listed too.
std::vector<Chunk> Chunks(const Bytes& png)
{
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = Be32(&png[at]);
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8), at, length});
        // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC. Without the cast the sum
        // would be made in 32 bits, where a length of 0xFFFFFFF8 plus 12 wraps to 4.
        at += 12 + (size_t)length;
    }
    return chunks;
}

void AppendChunk(Bytes& png, const char* type, const Bytes& data)
{
    PutBe32(png, (uint32_t)data.size());
    // The CRC covers type and data but not the length, so the start is taken after the length is
    // written.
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
    // Depth 8, colour type 2 (RGB), then the standard compression and filter methods and no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    AppendChunk(png, "IHDR", ihdr);
    Bytes raw;
    // Each row gets a leading filter byte 0, so a row 2 pixels wide grows from 6 bytes to 7. rgb
    // must hold whole rows, since a full row is copied at each step.
    for (size_t at = 0; at < rgb.size(); at += (size_t)width * 3) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + at, rgb.begin() + at + (size_t)width * 3);
    }
    // compressBound gives the worst case; compress then puts the real size into packedSize, and
    // the resize cuts the unused tail off.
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
    if (withPixels) {
        Bytes rgb;
        for (size_t i = 0; i < (size_t)width * height; i++)
            rgb.insert(rgb.end(), {10, 20, 30});
        return MakePng(width, height, rgb);
    }
    Bytes png = MakePng(1, 21, Bytes(3 * 21, 0));
    // The header data starts at byte 16, after 8 bytes of signature, 4 of length and 4 of type:
    // width in 16 to 19, height in 20 to 23, highest byte first.
    for (int i = 0; i < 4; i++) {
        png[16 + i] = (unsigned char)(width >> (24 - 8 * i));
        png[20 + i] = (unsigned char)(height >> (24 - 8 * i));
    }
    uint32_t crc = (uint32_t)crc32(0, &png[12], 17);   // chunk type and the 13 header bytes
    // The CRC follows the 13 header bytes, at 16 + 13 = 29. Left stale, it would let a decoder
    // reject the file for its checksum before looking at the claimed size.
    for (int i = 0; i < 4; i++)
        png[29 + i] = (unsigned char)(crc >> (24 - 8 * i));
    return png;
}

// Reads fixed offsets, so IHDR must be the first chunk. Input too short for a whole header gives
// all zeros, which ReferencePalettePng then turns down because colour type 0 is not 3.
Header PngHeader(const Bytes& png)
{
    if (png.size() < 29)
        return {0, 0, 0, 0, 0};
    return {(int)Be32(&png[16]), (int)Be32(&png[20]), png[24], png[25], png[28]};
}

// ---- Exact pixels from .sng dumps ----

namespace {

// Takes hex digits only. Setting bit 0x20 makes letters lower case, so 'B' and 'b' both give 11.
int HexDigit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

} // namespace

// Gathers the sections line by line and decodes the pixel rows only at the end, when size, depth
// and kind are known. Palette and rgb are appended to, so pass a fresh Sng; after a false return
// it may be partly filled.
bool ParseSng(const std::string& text, Sng* sng)
{
    std::istringstream in(text);
    std::string line, section;
    std::vector<std::string> rows;
    while (std::getline(in, line)) {
        // A brace closed on the same line does not open a section, so one-line chunks leave the
        // state as it was.
        if (line.find('{') != std::string::npos && line.find('}') == std::string::npos) {
            section = line.substr(0, line.find(' '));
            continue;
        }
        if (line == "}") {
            section.clear();
            continue;
        }
        if (section == "IHDR") {
            std::sscanf(line.c_str(), " width: %d; height: %d; bitdepth: %d;", &sng->width, &sng->height, &sng->depth);
            if (line.find("using") != std::string::npos) {
                // Skips "using" and its space, so "using color palette;" gives "color palette".
                size_t from = line.find("using") + 6;
                sng->kind = line.substr(from, line.find(';') - from);
            }
        } else if (section == "PLTE") {
            int r, g, b;
            if (std::sscanf(line.c_str(), " ( %d , %d , %d )", &r, &g, &b) == 3)
                sng->palette.insert(sng->palette.end(), {r, g, b});
        } else if (section == "IMAGE" && line.find("pixels") == std::string::npos) {
            // The line with "pixels" is kept out above because its letter e would pass for a hex
            // digit. Dropping spaces here makes each row one run of digits.
            std::string hex;
            for (char c : line)
                if (std::isxdigit((unsigned char)c))
                    hex += c;
            if (!hex.empty())
                rows.push_back(hex);
        }
    }
    int samples = sng->kind == "color" ? 3 : sng->kind == "color alpha" ? 4 : sng->kind == "grayscale alpha" ? 2 : 1;
    if (sng->width <= 0 || (int)rows.size() != sng->height)
        return false;
    for (const std::string& hex : rows) {
        // Each hex digit holds 4 bits: 5 one-bit pixels need two digits. Spare bits at the end of
        // a row are ignored, as the count restarts with the next row.
        if ((long)hex.size() * 4 < (long)sng->width * samples * sng->depth)
            return false;
        long bit = 0;
        auto sample = [&]() {             // the next sample, scaled to 8 bits
            int v = 0;
            // The highest bit of a digit comes first: bit 5 lies in digit 1 and is shifted down by
            // 2.
            for (int i = 0; i < sng->depth; i++, bit++)
                v = v << 1 | ((HexDigit(hex[bit / 4]) >> (3 - bit % 4)) & 1);
            if (sng->depth == 16)
                return v >> 8;
            // Depth 2 turns 0, 1, 2, 3 into 0, 85, 170, 255. Palette samples are indexes and must
            // stay unscaled.
            return sng->depth == 8 || sng->kind == "color palette" ? v : v * 255 / ((1 << sng->depth) - 1);
        };
        for (int x = 0; x < sng->width; x++) {
            int s[4] = {0, 0, 0, 0};
            for (int i = 0; i < samples; i++)
                s[i] = sample();
            if (sng->kind == "color palette") {
                if (s[0] * 3 + 2 >= (int)sng->palette.size())
                    return false;
                sng->rgb.insert(sng->rgb.end(), {(unsigned char)sng->palette[s[0] * 3], (unsigned char)sng->palette[s[0] * 3 + 1],
                                                 (unsigned char)sng->palette[s[0] * 3 + 2]});
            } else if (samples >= 3) {
                // Alpha is dropped here but had to be read above, or the next pixel would start at
                // the wrong bit.
                sng->rgb.insert(sng->rgb.end(), {(unsigned char)s[0], (unsigned char)s[1], (unsigned char)s[2]});
            } else {
                sng->rgb.insert(sng->rgb.end(), {(unsigned char)s[0], (unsigned char)s[0], (unsigned char)s[0]});
            }
        }
    }
    return true;
}

// Names come without the ending and in whatever order the folder yields them; a folder that cannot
// be opened gives an empty list.
std::vector<std::string> SngNames()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(FixturePath("images/go").c_str())) {
        while (dirent* e = readdir(dir)) {
            std::string n = e->d_name;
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
    Header h = PngHeader(png);
    if (h.colourType != 3 || h.interlace != 0)
        return false;
    Bytes packed, palette;
    // The IDAT chunks together form one zlib stream, so they are joined in file order before
    // inflating.
    for (const Chunk& c : Chunks(png)) {
        const unsigned char* data = &png[c.offset + 8];
        if (c.type == "IDAT")
            packed.insert(packed.end(), data, data + c.length);
        if (c.type == "PLTE")
            palette.assign(data, data + c.length);
    }
    // Rows are padded to whole bytes: 5 pixels of 2 bits are 10 bits, so 2 bytes. The filter byte
    // comes on top of that.
    size_t stride = ((size_t)h.width * h.depth + 7) / 8;
    uLongf rawSize = (uLongf)((stride + 1) * h.height);
    Bytes raw(rawSize);
    // rawSize goes in as the room available and comes back as the bytes written; a stream that
    // yields fewer than the header calls for is refused.
    if (uncompress(raw.data(), &rawSize, packed.data(), (uLong)packed.size()) != Z_OK || rawSize != raw.size())
        return false;
    // The row above the first one counts as zeros.
    Bytes prev(stride, 0), cur(stride);
    rgb->clear();
    for (int y = 0; y < h.height; y++) {
        const unsigned char* line = &raw[(size_t)y * (stride + 1)];
        int filter = line[0];
        for (size_t i = 0; i < stride; i++) {
            // a is the byte to the left, b the one above, c the one above left. The step is one
            // byte even at depths below 8, where a byte holds several pixels.
            int a = i >= 1 ? cur[i - 1] : 0, b = prev[i], c = i >= 1 ? prev[i - 1] : 0, x = line[1 + i];
            // Filter 4 takes the neighbour nearest to a + b - c, with ties going to a, then b. For
            // a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is
            // chosen.
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int predictor = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                          : filter == 4 ? (pa <= pb && pa <= pc ? a : pb <= pc ? b : c) : 0;
            // The cast wraps the sum modulo 256, as the filters require.
            cur[i] = (unsigned char)(x + predictor);
        }
        for (int x = 0; x < h.width; x++) {
            long bit = (long)x * h.depth;
            // Pixels are packed from the high bits down: at depth 2, pixel 3 starts at bit 6, so
            // the shift is 0 and the mask 3.
            int index = (cur[bit / 8] >> (8 - h.depth - bit % 8)) & ((1 << h.depth) - 1);
            if ((size_t)index * 3 + 2 >= palette.size())
                return false;
            rgb->insert(rgb->end(), &palette[index * 3], &palette[index * 3] + 3);
        }
        prev = cur;
    }
    return true;
}

// ---- PPM (P6) reference decodes ----

bool ReadPpm(const Bytes& ppm, Image* image)
{
    std::string head(ppm.begin(), ppm.begin() + std::min<size_t>(ppm.size(), 64));
    int w = 0, h = 0, max = 0, used = 0;
    // %n is not counted in sscanf's result, so 3 means all three numbers were read.
    if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255)
        return false;
    // One whitespace byte parts the header from the pixels. A 2 x 1 picture with the header "P6 2
    // 1 255" has used = 10, start = 11 and a total of 17 bytes.
    size_t start = (size_t)used + 1;
    if (ppm.size() != start + (size_t)w * h * 3)
        return false;
    image->width = w;
    image->height = h;
    image->rgb.assign(ppm.begin() + start, ppm.end());
    return true;
}

// Mean difference per colour sample, from 0 to 255. Pictures of unequal data size, or empty ones,
// give 1e9, far above any real result.
double MeanAbsDiff(const Image& a, const Image& b)
{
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
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < n; i++) {
        double x = a.rgb[i * 3] + a.rgb[i * 3 + 1] + a.rgb[i * 3 + 2];
        double y = b.rgb[i * 3] + b.rgb[i * 3 + 1] + b.rgb[i * 3 + 2];
        sa += x; sb += y; saa += x * x; sbb += y * y; sab += x * y;
    }
    // Covariance as the mean of the products less the product of the means; the variances below
    // are made the same way.
    double cov = sab / n - (sa / n) * (sb / n);
    double va = saa / n - (sa / n) * (sa / n), vb = sbb / n - (sb / n) * (sb / n);
    // A flat picture has no variance, so it gives 0 instead of a division by zero.
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}
