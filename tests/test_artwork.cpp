// The pictures compiled into the program, read from assets/images and decoded by the
// kit's own decoder: sizes and file kinds, the snowflake maps, the sky that must meet
// the cleared screen, the joins between cut pieces, the cork's box and the glows.
#include "helpers/fixtures.h"
#include "kit/internal/groups.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <string>
#include <vector>

namespace {

enum Kind { JPEG_BASELINE, JPEG_PROGRESSIVE, PNG_RGB, PNG_PALETTE };

struct Expected {
    std::string name;
    int width, height;
    Kind kind;
};

std::vector<Expected> AllImages()
{
    std::vector<Expected> all = {
        {"sprite-0.jpg", 800, 510, JPEG_BASELINE},   {"sprite-2.jpg", 800, 600, JPEG_PROGRESSIVE},
        {"sprite-11.png", 128, 128, PNG_RGB},        {"sprite-39.jpg", 512, 512, JPEG_BASELINE},
        {"sprite-100.jpg", 800, 386, JPEG_PROGRESSIVE}, {"sprite-101.jpg", 120, 144, JPEG_BASELINE},
        {"sprite-102.jpg", 299, 97, JPEG_BASELINE},  {"sprite-103.jpg", 123, 136, JPEG_BASELINE},
        {"sprite-274.png", 77, 88, PNG_RGB},         {"sprite-275.png", 64, 64, PNG_RGB},
        {"icon.png", 32, 32, PNG_RGB},
        {"sprite-3.png", 48, 48, PNG_RGB},           {"sprite-4.png", 8, 8, PNG_RGB},
    };
    auto add = [&](const std::string& name, int w, int h, Kind kind) { all.push_back({name, w, h, kind}); };
    for (int n = 15; n <= 38; n++)
        add("sprite-" + std::to_string(n) + ".jpg", 32, 32, JPEG_BASELINE);
    for (int n = 256; n <= 267; n++) {
        int side = n <= 258 ? 2 : n <= 262 ? 4 : 6;
        add("sprite-" + std::to_string(n) + ".png", side, side, PNG_PALETTE);
    }
    for (int n = 270; n <= 273; n++)
        add("sprite-" + std::to_string(n) + ".png", 77, 88, PNG_PALETTE);
    for (int n = 40; n <= 44; n++)
        add("sprite-" + std::to_string(n) + ".png", 390, 370, PNG_PALETTE);
    return all;
}

std::vector<unsigned char> Bytes(const std::string& name)
{
    return ReadFileBytes(SourcePath("assets/images/" + name));
}

kit::Image Decode(const std::string& name)
{
    std::vector<unsigned char> bytes = Bytes(name);
    kit::Image image;
    EXPECT_TRUE(kit::DecodeImage(bytes.data(), bytes.size(), &image)) << name;
    return image;
}

struct Rgb { int r, g, b; };

Rgb At(const kit::Image& image, int x, int y)
{
    const uint8_t* p = &image.rgb[(size_t)(y * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

uint16_t At565(const kit::Image& image, int x, int y)
{
    Rgb p = At(image, x, y);
    return kit::Pack565(p.r, p.g, p.b);
}

const uint16_t kSky565 = kit::Pack565(7, 16, 93);

// The first frame header of a JPEG, walking the marker segments: its marker and component count.
bool JpegFrame(const std::vector<unsigned char>& d, int* marker, int* components)
{
    size_t i = 2;
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    while (i + 4 <= d.size()) {
        if (d[i] != 0xFF)
            return false;
        int m = d[i + 1];
        size_t len = (size_t)d[i + 2] << 8 | d[i + 3];
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            if (i + 2 + len > d.size() || len < 8)
                return false;
            *marker = m;
            *components = d[i + 9];
            return true;
        }
        i += 2 + len;
    }
    return false;
}

struct PngHeader {
    int depth = 0, colourType = -1, interlace = -1;
    std::vector<std::string> chunks;
    std::vector<Rgb> palette;
};

PngHeader ReadPngHeader(const std::vector<unsigned char>& d)
{
    PngHeader h;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    if (d.size() < 8 || !std::equal(sig, sig + 8, d.begin()))
        return h;
    size_t i = 8;
    while (i + 12 <= d.size()) {
        size_t len = (size_t)d[i] << 24 | d[i + 1] << 16 | d[i + 2] << 8 | d[i + 3];
        std::string type(d.begin() + i + 4, d.begin() + i + 8);
        const unsigned char* body = &d[i + 8];
        if (i + 12 + len > d.size())
            break;
        h.chunks.push_back(type);
        if (type == "IHDR") {
            h.depth = body[8];
            h.colourType = body[9];
            h.interlace = body[12];
        } else if (type == "PLTE") {
            for (size_t k = 0; k + 2 < len; k += 3)
                h.palette.push_back({body[k], body[k + 1], body[k + 2]});
        }
        i += 12 + len;
    }
    return h;
}

TEST(Artwork, ImagesFolderHoldsExactlyTheCompiledInSet)
{
    std::set<std::string> want;
    for (const Expected& e : AllImages())
        want.insert(e.name);
    ASSERT_EQ(want.size(), 58u);
    std::set<std::string> have;
    DIR* dir = opendir(SourcePath("assets/images").c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            have.insert(entry->d_name);
    closedir(dir);
    EXPECT_EQ(have, want);
}

TEST(Artwork, EachImageDecodesToItsSizeAndIsOfItsKind)
{
    for (const Expected& e : AllImages()) {
        SCOPED_TRACE(e.name);
        std::vector<unsigned char> bytes = Bytes(e.name);
        ASSERT_FALSE(bytes.empty());
        kit::Image image = Decode(e.name);
        EXPECT_EQ(image.width, e.width);
        EXPECT_EQ(image.height, e.height);
        if (e.kind == JPEG_BASELINE || e.kind == JPEG_PROGRESSIVE) {
            int marker = 0, components = 0;
            ASSERT_TRUE(JpegFrame(bytes, &marker, &components));
            EXPECT_EQ(marker, e.kind == JPEG_BASELINE ? 0xC0 : 0xC2);
            EXPECT_EQ(components, 3);
        } else {
            PngHeader h = ReadPngHeader(bytes);
            ASSERT_FALSE(h.chunks.empty());
            EXPECT_EQ(h.chunks.front(), "IHDR");
            EXPECT_EQ(h.chunks.back(), "IEND");
            EXPECT_EQ(h.interlace, 0);
            EXPECT_EQ(std::count(h.chunks.begin(), h.chunks.end(), "tRNS"), 0);
            if (e.kind == PNG_RGB) {
                EXPECT_EQ(h.colourType, 2);
                EXPECT_EQ(h.depth, 8);
            } else {
                EXPECT_EQ(h.colourType, 3);
                EXPECT_TRUE(h.depth == 2 || h.depth == 4 || h.depth == 8) << h.depth;
                EXPECT_LE(h.palette.size(), 1u << h.depth);
            }
        }
    }
}

TEST(Artwork, BottleFramesUseEightBitPalettes)
{
    for (int n = 270; n <= 273; n++)
        EXPECT_EQ(ReadPngHeader(Bytes("sprite-" + std::to_string(n) + ".png")).depth, 8) << n;
}

TEST(Artwork, SnowflakesAreTheirPixelMaps)
{
    struct Flake { int sprite; std::vector<std::string> rows; };
    const std::vector<Flake> flakes = {
        {256, {".b", "bb"}}, {257, {"b.", "bb"}}, {258, {"bb", "b."}},
        {259, {".bb.", "bccb", "bccb", ".bbb"}}, {260, {"bbb.", "bccb", "bccb", ".bb."}},
        {261, {"....", "bbb.", "bccb", ".bbb"}}, {262, {"bb..", "bcb.", "bcb.", ".bb."}},
        {263, {".bddb.", "bdeedb", "deeeed", "deeeed", "bdeedb", ".bddba"}},
        {264, {".bdd..", "bdeed.", "deeeed", "deeeed", "bdeedb", ".bddb."}},
        {265, {".adda.", "adeeda", "deeeed", "deeeed", "adeeda", ".adda."}},
        {266, {".bddb.", "bdeedb", "deeeed", "deeeed", ".dee..", "......"}},
        {267, {".bdd..", "bdeed.", "deeee.", "deeee.", ".deed.", "..ddb."}},
    };
    auto grey = [](char c) {
        switch (c) {
        case 'a': return 220;
        case 'b': return 240;
        case 'c': return 245;
        case 'd': return 248;
        case 'e': return 255;
        default: return 0;
        }
    };
    for (const Flake& f : flakes) {
        kit::Image image = Decode("sprite-" + std::to_string(f.sprite) + ".png");
        ASSERT_EQ(image.height, (int)f.rows.size()) << f.sprite;
        ASSERT_EQ(image.width, (int)f.rows[0].size()) << f.sprite;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                Rgb p = At(image, x, y);
                int want = grey(f.rows[y][x]);
                EXPECT_TRUE(p.r == want && p.g == want && p.b == want)
                    << "sprite " << f.sprite << " at (" << x << ", " << y << ") is " << p.r << "," << p.g
                    << "," << p.b << ", want grey " << want;
            }
    }
}

TEST(Artwork, BlackSquareIsAllBlack)
{
    kit::Image image = Decode("sprite-11.png");
    ASSERT_EQ(image.rgb.size(), 128u * 128u * 3u);
    EXPECT_TRUE(std::all_of(image.rgb.begin(), image.rgb.end(), [](uint8_t v) { return v == 0; }));
}

// Where the cleared sky shows next to a picture, the picture's own sky must have the same
// 5-6-5 value. Each case lists the edges of one picture that meet the cleared screen.
struct SkyEdge {
    const char* name;
    bool top, left, right;
    std::vector<std::pair<int, int>> topSpansJoined;  // columns of the top row covered by other pieces
};

TEST(Artwork, SkyAtThePictureEdgesMatchesTheClearedScreen)
{
    const std::vector<SkyEdge> cases = {
        {"sprite-0.jpg", true, false, false, {}},
        {"sprite-100.jpg", true, false, false, {{55, 175}, {322, 621}, {677, 800}}},
        {"sprite-101.jpg", true, true, true, {}},
        {"sprite-102.jpg", true, true, true, {}},
        {"sprite-103.jpg", true, true, false, {}},  // its right edge is the screen's edge
    };
    for (const SkyEdge& c : cases) {
        SCOPED_TRACE(c.name);
        kit::Image image = Decode(c.name);
        ASSERT_GT(image.width, 0);
        int bad = 0, checked = 0;
        auto check = [&](int x, int y) {
            checked++;
            if (At565(image, x, y) != kSky565 && bad++ < 5) {
                Rgb p = At(image, x, y);
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << p.r << "," << p.g << "," << p.b;
            }
        };
        if (c.top)
            for (int x = 0; x < image.width; x++) {
                bool joined = false;
                for (auto span : c.topSpansJoined)
                    joined |= x >= span.first && x < span.second;
                if (!joined)
                    check(x, 0);
            }
        for (int y = 0; y < image.height; y++) {
            if (c.left)
                check(0, y);
            if (c.right)
                check(image.width - 1, y);
        }
        EXPECT_GT(checked, 0);
        EXPECT_EQ(bad, 0);
    }
}

// Bands that show only sky: every pixel of them, not just the edge, must be the cleared sky,
// or the flat sky shows blotches where the screen around it is even.
TEST(Artwork, SkyBandsAreEvenlyTheClearedSky)
{
    struct Band { const char* name; int rows; std::vector<std::pair<int, int>> columns; };
    const std::vector<Band> bands = {
        {"sprite-0.jpg", 30, {{0, 800}}},
        {"sprite-100.jpg", 40, {{0, 50}, {185, 330}, {650, 680}}},  // between the firs and the roof
    };
    for (const Band& band : bands) {
        SCOPED_TRACE(band.name);
        kit::Image image = Decode(band.name);
        ASSERT_GT(image.height, band.rows);
        int bad = 0;
        for (int y = 0; y < band.rows; y++)
            for (auto span : band.columns)
                for (int x = span.first; x < span.second; x++)
                    bad += At565(image, x, y) != kSky565;
        EXPECT_EQ(bad, 0);
    }
}

// Mean and worst channel difference between a row of one picture and a row of another.
void RowDifference(const kit::Image& a, int ax, int ay, const kit::Image& b, int bx, int by, int count,
                   double* mean, int* worst)
{
    long sum = 0;
    *worst = 0;
    for (int i = 0; i < count; i++) {
        Rgb p = At(a, ax + i, ay), q = At(b, bx + i, by);
        int d[3] = {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)};
        for (int v : d) {
            sum += v;
            *worst = std::max(*worst, v);
        }
    }
    *mean = (double)sum / (count * 3);
}

TEST(Artwork, PiecesAboveTheBackdropContinueItAcrossTheJoin)
{
    kit::Image backdrop = Decode("sprite-100.jpg");
    struct Piece { const char* name; int x; };
    for (Piece piece : {Piece{"sprite-101.jpg", 55}, Piece{"sprite-102.jpg", 322}, Piece{"sprite-103.jpg", 677}}) {
        SCOPED_TRACE(piece.name);
        kit::Image image = Decode(piece.name);
        // Across the join the picture changes no more than it does from row to row on either side.
        double join, insidePiece, insideBackdrop;
        int worst;
        RowDifference(image, 0, image.height - 1, backdrop, piece.x, 0, image.width, &join, &worst);
        RowDifference(image, 0, image.height - 2, image, 0, image.height - 1, image.width, &insidePiece, &worst);
        RowDifference(backdrop, piece.x, 0, backdrop, piece.x, 1, image.width, &insideBackdrop, &worst);
        EXPECT_LT(join, 1.5 * std::max(insidePiece, insideBackdrop) + 2.0)
            << "inside the piece " << insidePiece << ", inside the backdrop " << insideBackdrop;
        // The joined rows must carry the picture, not just sky on both sides.
        int painted = 0;
        for (int x = 0; x < image.width; x++)
            painted += At565(image, x, image.height - 1) != kSky565;
        EXPECT_GT(painted, image.width / 8);
        // And the join is only this good in the right place: a few pixels off it is worse.
        double shiftedMean;
        int shiftedWorst;
        RowDifference(image, 0, image.height - 1, backdrop, piece.x + 6, 0, image.width - 6, &shiftedMean,
                      &shiftedWorst);
        EXPECT_GT(shiftedMean, join + 2.0);
    }
}

// Mean difference of two pictures over a list of points, in steps of the screen's 5-6-5
// channels: what the screen can show of a seam.
double ScreenDifference(const kit::Image& a, int ax, int ay, const kit::Image& b, int bx, int by,
                        const std::vector<std::pair<int, int>>& points)
{
    long sum = 0;
    for (auto xy : points) {
        Rgb p = At(a, ax + xy.first, ay + xy.second), q = At(b, bx + xy.first, by + xy.second);
        sum += std::abs((p.r >> 3) - (q.r >> 3)) + std::abs((p.g >> 2) - (q.g >> 2)) + std::abs((p.b >> 3) - (q.b >> 3));
    }
    return (double)sum / (points.size() * 3);
}

// Sprites 270..274 are drawn over the room at (592, 254): their borders must continue it.
TEST(Artwork, BottleFramesSitOnTheRoomWithoutAnEdge)
{
    kit::Image room = Decode("sprite-2.jpg");
    kit::Image first = Decode("sprite-270.png");
    std::vector<std::pair<int, int>> border, whole;
    for (int y = 0; y < 88; y++)
        for (int x = 0; x < 77; x++) {
            whole.push_back({x, y});
            if (x == 0 || y == 0 || x == 76 || y == 87)
                border.push_back({x, y});
        }
    for (int n = 270; n <= 274; n++) {
        SCOPED_TRACE(n);
        kit::Image frame = Decode("sprite-" + std::to_string(n) + ".png");
        ASSERT_EQ(frame.width, 77);
        EXPECT_LT(ScreenDifference(frame, 0, 0, room, 592, 254, border), 0.5);
        // Placed a few pixels off, the same border would show.
        EXPECT_GT(ScreenDifference(frame, 0, 0, room, 596, 250, border), 1.0);
        if (n > 270) {
            // The thumb moves: each later frame shows something the first does not.
            int changed = 0;
            for (auto xy : whole)
                changed += At565(frame, xy.first, xy.second) != At565(first, xy.first, xy.second);
            EXPECT_GT(changed, 40);
        }
    }
    // The first frame is the room itself.
    EXPECT_LT(ScreenDifference(first, 0, 0, room, 592, 254, whole), 0.5);
}

TEST(Artwork, CorkFillsItsBoxAndIsNeverKeyedOut)
{
    kit::Image cork = Decode("sprite-275.png");
    ASSERT_EQ(cork.width, 64);
    int minX = 64, minY = 64, maxX = -1, maxY = -1, nearBlack = 0, count = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            Rgb p = At(cork, x, y);
            if (p.r == 0 && p.g == 0 && p.b == 0)
                continue;
            count++;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            nearBlack += kit::Pack565(p.r, p.g, p.b) == 0;  // would vanish under the black key
        }
    EXPECT_EQ(minX, 8);
    EXPECT_EQ(minY, 3);
    EXPECT_EQ(maxX - minX + 1, 34);
    EXPECT_EQ(maxY - minY + 1, 30);
    EXPECT_EQ(nearBlack, 0);
    EXPECT_GT(count, 34 * 30 / 2);  // a solid cork head, not a scatter
}

// Drawn at (594, 256), the cork covers the cork of the room picture, which the first frame
// shows at (592, 254): the cork's pixel (x, y) lies on the frame's (x + 2, y + 2).
TEST(Artwork, CorkLiesWhereTheRoomShowsIt)
{
    kit::Image cork = Decode("sprite-275.png");
    kit::Image frame = Decode("sprite-270.png");
    kit::Image opened = Decode("sprite-274.png");
    long closeSum = 0, openSum = 0;
    int count = 0;
    for (int y = 0; y < 64 && y + 2 < 88; y++)
        for (int x = 0; x < 64 && x + 2 < 77; x++) {
            Rgb c = At(cork, x, y);
            if (c.r == 0 && c.g == 0 && c.b == 0)
                continue;
            Rgb f = At(frame, x + 2, y + 2), o = At(opened, x + 2, y + 2);
            closeSum += std::abs(c.r - f.r) + std::abs(c.g - f.g) + std::abs(c.b - f.b);
            openSum += std::abs(c.r - o.r) + std::abs(c.g - o.g) + std::abs(c.b - o.b);
            count++;
        }
    ASSERT_GT(count, 0);
    EXPECT_LT(closeSum / (count * 3.0), 12.0);          // the room's cork is this cork
    EXPECT_GT(openSum / (count * 3.0), 3 * closeSum / (count * 3.0) + 6);  // and the opened neck has none
}

// The three glows of a family share a colour family; this tells the families apart by the halo.
enum Family { BLUE, RED, VIOLET, GREEN, CYAN, YELLOW, ORANGE, WHITE };

bool InFamily(Family f, double r, double g, double b)
{
    double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    switch (f) {
    case BLUE: return b == hi && r < 0.75 * b && g < 0.58 * b;
    case RED: return r == hi && g < 0.55 * r && b < 0.6 * r;
    case VIOLET: return b > 0.55 * r && r > 0.5 * b && g < 0.6 * std::max(r, b);
    case GREEN: return g == hi && b < 0.6 * g;
    case CYAN: return b == hi && g > 0.62 * b && r < 0.7 * b;
    case YELLOW: return r > 0.75 * hi && g > 0.75 * hi && b < 0.45 * hi;
    case ORANGE: return r == hi && g > 0.25 * r && g < 0.8 * r && b < 0.35 * r;
    case WHITE: return lo > 0.75 * hi;
    }
    return false;
}

TEST(Artwork, SparkGlowsHaveABrightCoreAColouredHaloAndBlackEdges)
{
    for (int n = 15; n <= 38; n++) {
        SCOPED_TRACE(n);
        Family family = (Family)((n - 15) / 3);
        kit::Image glow = Decode("sprite-" + std::to_string(n) + ".jpg");
        ASSERT_EQ(glow.width, 32);
        for (int i = 0; i < 32; i++)
            for (auto xy : {std::make_pair(i, 0), std::make_pair(i, 31), std::make_pair(0, i), std::make_pair(31, i)})
                EXPECT_EQ(At565(glow, xy.first, xy.second), 0) << "edge (" << xy.first << ", " << xy.second << ")";
        // The middle is the brightest part of the glow, lit in the family's own hue.
        Rgb core = At(glow, 16, 16);
        int coreLight = std::max({core.r, core.g, core.b});
        EXPECT_GE(coreLight, 100);
        EXPECT_TRUE(InFamily(family, core.r, core.g, core.b)) << "middle " << core.r << "," << core.g << "," << core.b;
        // The halo: the ring 4 to 6 pixels from the centre.
        double r = 0, g = 0, b = 0;
        int count = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
                if (d >= 4 && d < 6) {
                    Rgb p = At(glow, x, y);
                    r += p.r, g += p.g, b += p.b, count++;
                }
            }
        r /= count, g /= count, b /= count;
        EXPECT_GT(std::max({r, g, b}), 60.0);
        EXPECT_LT(std::max({r, g, b}), coreLight);
        EXPECT_TRUE(InFamily(family, r, g, b)) << "halo " << r << "," << g << "," << b;
    }
}

// Hue in degrees (0..360) and saturation (0..1) of a colour, as the eye sorts colours.
void HueSaturation(double r, double g, double b, double* hue, double* saturation)
{
    double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    *saturation = hi > 0 ? d / hi : 0;
    if (d <= 0) {
        *hue = 0;
        return;
    }
    double h = hi == r ? std::fmod((g - b) / d + 6.0, 6.0) : hi == g ? (b - r) / d + 2.0 : (r - g) / d + 4.0;
    *hue = h * 60.0;
}

double HueDistance(double a, double b)
{
    double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

// Mean colour of the pixels whose centres lie from `inner` to `outer` pixels from the middle.
Rgb RingMean(const kit::Image& glow, double inner, double outer)
{
    long sum[3] = {0, 0, 0};
    int count = 0;
    for (int y = 0; y < glow.height; y++)
        for (int x = 0; x < glow.width; x++) {
            double d = std::hypot(x + 0.5 - glow.width / 2.0, y + 0.5 - glow.height / 2.0);
            if (d >= inner && d < outer) {
                Rgb p = At(glow, x, y);
                sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, count++;
            }
        }
    return {(int)(sum[0] / count), (int)(sum[1] / count), (int)(sum[2] / count)};
}

// A spark is light, not a bead: a broad soft halo that still holds a tenth of the peak over a
// good part of the square, a small pale core in the halo's own hue (not a white blob), and
// the same light in every direction (no square four-ray look). One row per colour family.
TEST(Artwork, SparkGlowsAreBroadRoundLightWithACoreInTheirOwnHue)
{
    struct FamilyRow { const char* name; int first; bool tinted; };
    const std::vector<FamilyRow> families = {
        {"blue", 15, true},  {"red", 18, true},  {"violet", 21, true}, {"green", 24, true},
        {"cyan", 27, true},  {"yellow", 30, true}, {"orange", 33, true}, {"white", 36, false},
    };
    double coverageSum = 0;
    int sprites = 0;
    for (const FamilyRow& family : families)
        for (int n = family.first; n < family.first + 3; n++) {
            SCOPED_TRACE(std::string(family.name) + " " + std::to_string(n));
            kit::Image glow = Decode("sprite-" + std::to_string(n) + ".jpg");
            ASSERT_EQ(glow.width, 32);
            int peak = 0;
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++) {
                    Rgb p = At(glow, x, y);
                    peak = std::max({peak, p.r, p.g, p.b});
                }
            int halo = 0, pale = 0;
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++) {
                    Rgb p = At(glow, x, y);
                    halo += std::max({p.r, p.g, p.b}) * 10 >= peak;
                    pale += std::min({p.r, p.g, p.b}) >= 190;
                }
            double coverage = halo / 1024.0;
            EXPECT_GE(coverage, 0.20) << "the halo is too narrow";
            coverageSum += coverage, sprites++;

            // Round: the light in each of 16 sectors of the ring 3 to 11 pixels out is
            // within a few percent of the others.
            double sector[16] = {0};
            int inSector[16] = {0};
            for (int y = 0; y < 32; y++)
                for (int x = 0; x < 32; x++) {
                    double dx = x + 0.5 - 16, dy = y + 0.5 - 16, d = std::hypot(dx, dy);
                    if (d < 3 || d >= 11)
                        continue;
                    int k = (int)((std::atan2(dy, dx) + M_PI) / (2 * M_PI) * 16) % 16;
                    Rgb p = At(glow, x, y);
                    sector[k] += std::max({p.r, p.g, p.b});
                    inSector[k]++;
                }
            double lo = 1e9, hi = 0;
            for (int k = 0; k < 16; k++) {
                double mean = sector[k] / inSector[k];
                lo = std::min(lo, mean), hi = std::max(hi, mean);
            }
            EXPECT_GE(lo / hi, 0.85) << "the glow is brighter in some directions than others";

            // The glow a burst draws is a broad patch of light, not a bead: seven pixels
            // out it still holds more than two fifths of the light in its middle, eleven
            // out a tenth (drawn at 18 pixels that is half at 4 and a tenth at 6).
            if (n == family.first) {
                Rgb middle = RingMean(glow, 0.0, 1.5), seven = RingMean(glow, 6.5, 7.5),
                    eleven = RingMean(glow, 11.0, 12.0);
                double m = std::max({middle.r, middle.g, middle.b});
                EXPECT_GE(std::max({seven.r, seven.g, seven.b}), 0.4 * m) << "the light falls off too fast";
                EXPECT_GE(std::max({eleven.r, eleven.g, eleven.b}), 0.1 * m) << "no faint bloom";
            }
            if (!family.tinted)
                continue;
            // The core, just around the hot middle, is the halo's hue and clearly coloured;
            // only the very middle is pale.
            Rgb core = RingMean(glow, 1.5, 3.0), ring = RingMean(glow, 4.0, 6.0);
            double coreHue, coreSaturation, haloHue, haloSaturation;
            HueSaturation(core.r, core.g, core.b, &coreHue, &coreSaturation);
            HueSaturation(ring.r, ring.g, ring.b, &haloHue, &haloSaturation);
            EXPECT_LE(HueDistance(coreHue, haloHue), 12.0) << "core hue " << coreHue << ", halo hue " << haloHue;
            EXPECT_GE(coreSaturation, 0.3) << "the core is a white blob: " << core.r << "," << core.g << "," << core.b;
            EXPECT_LE(pale, 12) << "pale pixels";
            // Even the hot middle (its four centre pixels) keeps a trace of a strong halo's hue;
            // so pale, its hue is only roughly kept through the JPEG.
            if (haloSaturation >= 0.5) {
                Rgb m[4] = {At(glow, 15, 15), At(glow, 16, 15), At(glow, 15, 16), At(glow, 16, 16)};
                double middleHue, middleSaturation;
                HueSaturation((m[0].r + m[1].r + m[2].r + m[3].r) / 4.0, (m[0].g + m[1].g + m[2].g + m[3].g) / 4.0,
                              (m[0].b + m[1].b + m[2].b + m[3].b) / 4.0, &middleHue, &middleSaturation);
                EXPECT_GE(middleSaturation, 0.1) << "the middle is plain white";
                EXPECT_LE(HueDistance(middleHue, haloHue), 35.0) << "middle hue " << middleHue << ", halo hue " << haloHue;
            }
        }
    EXPECT_GE(coverageSum / sprites, 0.25) << "on average the halo should hold a quarter of the square";
}

// The roof and chimney snow of the close cabin are moonlit blue-grey, bright only at the
// eaves: near-white on the night backdrop would swallow the sparks added over it.
TEST(Artwork, NightBackdropAboveTheCabinWallsIsNotNearWhite)
{
    // The backdrop as the fireworks scene draws it: the cleared sky, then sprites 100 to 103.
    std::vector<uint16_t> screen(800 * 600, kSky565);
    struct Piece { const char* name; int x, y; };
    for (Piece piece : {Piece{"sprite-100.jpg", 0, 214}, Piece{"sprite-101.jpg", 55, 70},
                        Piece{"sprite-102.jpg", 322, 117}, Piece{"sprite-103.jpg", 677, 78}}) {
        kit::Image image = Decode(piece.name);
        ASSERT_GT(image.width, 0) << piece.name;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                screen[(piece.y + y) * 800 + piece.x + x] = At565(image, x, y);
    }
    int nearWhite = 0, roof = 0;
    for (int y = 0; y < 330; y++)
        for (int x = 0; x < 800; x++) {
            uint32_t c = kit::Widen565(screen[y * 800 + x]);
            int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
            nearWhite += std::min({r, g, b}) >= 230;
            // The snow is still snow: light blue-grey over the roof, not a dark patch.
            if (x >= 450 && x < 600 && y >= 175 && y < 260)
                roof += std::min({r, g, b}) >= 120 && b >= r;
        }
    EXPECT_LE(nearWhite, 800 * 330 / 100) << nearWhite << " near-white pixels above y 330";
    EXPECT_GT(roof, 150 * 85 / 2) << "the roof should still read as snow";
}

// The thumb works the cork out: across the four bottle frames the cork's dark mauve moves
// at least 6 pixels, every frame a step of its own; once it has gone, foam gushes from the
// open neck (cream-white froth in the top rows of sprite 274).
TEST(Artwork, TheCorkCreepsOutAndTheOpenedNeckFoams)
{
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0, previousX = 0, previousY = 0;
    for (int n = 270; n <= 274; n++) {
        SCOPED_TRACE(n);
        kit::Image frame = Decode("sprite-" + std::to_string(n) + ".png");
        ASSERT_EQ(frame.width, 77);
        double sx = 0, sy = 0;
        int cork = 0, foam = 0;
        for (int y = 0; y < frame.height; y++)
            for (int x = 0; x < frame.width; x++) {
                Rgb p = At(frame, x, y);
                if (p.r < 120 && p.g < 90 && p.b < 110 && p.r > p.g + 8 && p.b > p.g)
                    sx += x, sy += y, cork++;
                foam += y < 40 && std::min({p.r, p.g, p.b}) >= 200 && p.r >= p.b + 8;
            }
        if (n == 274) {
            EXPECT_LT(cork, 40) << "the cork has gone";
            EXPECT_GE(foam, 300) << "no foam over the open neck";
            continue;
        }
        EXPECT_LT(foam, 60) << "foam before the cork is out";
        ASSERT_GT(cork, 500);
        double cx = sx / cork, cy = sy / cork;
        if (n == 270)
            firstX = cx, firstY = cy;
        else
            EXPECT_GE(std::hypot(cx - previousX, cy - previousY), 1.5) << "the cork did not move";
        previousX = lastX = cx, previousY = lastY = cy;
    }
    EXPECT_GE(std::hypot(lastX - firstX, lastY - firstY), 6.0) << "the cork creeps too little";
    EXPECT_LT(lastY, firstY) << "and it rises";
}

// The little tree in the party room stands whole inside the picture: its green and its
// star keep clear of the right edge, and the star is not hidden behind the guest.
TEST(Artwork, ThePartyTreeStandsInsideTheRoom)
{
    kit::Image room = Decode("sprite-2.jpg");
    ASSERT_EQ(room.width, 800);
    int greenRight = -1, green = 0, starLeft = 800, starRight = -1, star = 0;
    for (int y = 195; y <= 420; y++)
        for (int x = 690; x < 800; x++) {
            Rgb p = At(room, x, y);
            if (y >= 220 && p.g > p.r + 25 && p.g > p.b + 10)
                green++, greenRight = std::max(greenRight, x);
            if (y < 250 && p.r > 220 && p.g > 180 && p.b < 110)
                star++, starLeft = std::min(starLeft, x), starRight = std::max(starRight, x);
        }
    EXPECT_GT(green, 3000) << "the tree is missing";
    EXPECT_LE(greenRight, 800 - 6) << "the tree is cut by the edge";
    EXPECT_GE(star, 150) << "the star is hidden";
    EXPECT_LE(starRight, 800 - 20);
    EXPECT_GE(starRight - starLeft, 15);
}

// Mean luminance of a rectangle of a picture.
double MeanLuminance(const kit::Image& image, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            Rgb p = At(image, x, y);
            sum += 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
        }
    return sum / ((x1 - x0) * (y1 - y0));
}

// Moonlight: in both views of the cabin the lit window outshines the snow, and a snowflake
// (grey 240) stands out against the distant snow as clearly as a lamp would.
TEST(Artwork, TheLitWindowIsBrighterThanTheMoonlitSnow)
{
    struct View { const char* name; int wx0, wy0, wx1, wy1, snowFrom; };
    for (View v : {View{"sprite-0.jpg", 497, 130, 519, 147, 250}, View{"sprite-100.jpg", 402, 104, 462, 158, 256}}) {
        SCOPED_TRACE(v.name);
        kit::Image image = Decode(v.name);
        ASSERT_GT(image.width, 0);
        double window = MeanLuminance(image, v.wx0, v.wy0, v.wx1, v.wy1);
        double snow = MeanLuminance(image, 0, v.snowFrom, image.width, image.height);
        EXPECT_GE(window / snow, 1.4) << "window " << window << ", snow " << snow;
        EXPECT_GE(240 - snow, 100) << "a snowflake is lost on the snow";
    }
}

TEST(Artwork, FlashIsAWhiteDiscWithRaysOnBlack)
{
    kit::Image flash = Decode("sprite-39.jpg");
    // At least as large as the flash is first drawn (482 px), so it is never stretched.
    ASSERT_GE(flash.width, 482);
    ASSERT_EQ(flash.height, flash.width);
    const int n = flash.width, c = n / 2;
    const double k = n / 128.0;                          // pixels per unit of a 128 px flash
    for (int i = 0; i < n; i++)
        for (auto xy : {std::make_pair(i, 0), std::make_pair(i, n - 1), std::make_pair(0, i), std::make_pair(n - 1, i)})
            EXPECT_EQ(At565(flash, xy.first, xy.second), 0);
    // A white disc about 15 units across.
    for (int d = (int)(-5 * k); d <= (int)(5 * k); d++) {
        EXPECT_GE(At(flash, c + d, c).g, 235);
        EXPECT_GE(At(flash, c, c + d).g, 235);
    }
    // Rays: on a ring well outside the disc, light comes and goes around the circle, and
    // each ray is several pixels wide: smooth, no step between neighbouring pixels across
    // it larger than half the ring's brightest.
    int peaks = 0, top = 0, step = 0;
    bool lit = false;
    int last = -1;
    const int samples = (int)(2 * 3.14159265358979 * 30 * k);
    for (int a = 0; a < samples; a++) {
        double t = a * 2 * 3.14159265358979 / samples;
        Rgb p = At(flash, (int)std::lround(c + 30 * k * std::cos(t)), (int)std::lround(c + 30 * k * std::sin(t)));
        bool now = p.g > 40;
        peaks += now && !lit;
        lit = now;
        top = std::max(top, (int)p.g);
        if (last >= 0)
            step = std::max(step, std::abs((int)p.g - last));
        last = p.g;
    }
    EXPECT_GE(peaks, 12);
    EXPECT_LE(step * 2, top) << "a ray's edge steps by " << step << " of " << top;
}

TEST(Artwork, IconIsALightBlueSnowflakeOnWhite)
{
    kit::Image icon = Decode("icon.png");
    ASSERT_EQ(icon.width, 32);
    for (auto xy : {std::make_pair(0, 0), std::make_pair(31, 0), std::make_pair(0, 31), std::make_pair(31, 31)}) {
        Rgb p = At(icon, xy.first, xy.second);
        EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255);
    }
    Rgb centre = At(icon, 16, 16);
    EXPECT_GT(centre.b, centre.r + 40);
    // Six arms: going round a circle of radius 9, the blue comes six times.
    int arms = 0;
    bool blue = false;
    for (int a = 0; a < 360; a++) {
        double t = (a + 15) * 3.14159265358979 / 180;
        Rgb p = At(icon, (int)(16 + 9 * std::sin(t)), (int)(16 - 9 * std::cos(t)));
        bool now = p.b > p.r + 40;
        arms += now && !blue;
        blue = now;
    }
    EXPECT_EQ(arms, 6);
}

}  // namespace

// The candles light the wall: 25-80 px round their flames, above the table and beside the
// candles and the glass, the wall is at least 2.5 times as bright (mean luminance) as the
// wall over 300 px from them, past the door, the banner, the clock and the guest.
TEST(Artwork, TheCandlesThrowAPoolOfLightOnTheWall)
{
    kit::Image room = Decode("sprite-2.jpg");
    ASSERT_EQ(room.width, 800);
    struct Box { int x0, y0, x1, y1; };
    const Box objects[] = {{444, 305, 481, 373}, {490, 300, 525, 373}, {26, 150, 195, 471}, {338, 28, 777, 201},
                           {200, 56, 321, 311}, {600, 110, 800, 600}, {340, 170, 366, 302}};
    double pool = 0, far = 0;
    int poolCount = 0, farCount = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            bool object = false;
            for (const Box& b : objects)
                object |= x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
            if (object)
                continue;
            Rgb p = At(room, x, y);
            double l = 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b, r = std::hypot(x - 505, y - 318);
            if (r >= 25 && r < 80 && y < 356)
                pool += l, poolCount++;
            else if (r >= 300 && y < 466)
                far += l, farCount++;
        }
    ASSERT_GT(poolCount, 3000);
    ASSERT_GT(farCount, 20000);
    pool /= poolCount, far /= farCount;
    EXPECT_GE(pool / far, 2.5) << "pool " << pool << ", far wall " << far;
}

// The distant snowman is snow in moonlight: its balls brighter than the snow it stands
// on, lit on the upper left and shaded on the lower right (the bottom ball), not one flat
// blue with the ground.
TEST(Artwork, TheDistantSnowmanIsShadedRound)
{
    kit::Image land = Decode("sprite-0.jpg");
    ASSERT_EQ(land.width, 800);
    auto lum = [&](int x, int y) {
        Rgb p = At(land, x, y);
        return 0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b;
    };
    auto snowy = [&](int x, int y) {  // not the scarf, the hat or the face
        Rgb p = At(land, x, y);
        return p.b >= p.r + 20 && p.b >= p.g;
    };
    double body = 0, beside = 0, lit = 0, shade = 0;
    int nBody = 0, nBeside = 0, nLit = 0, nShade = 0;
    for (int y = 300; y < 475; y++)
        for (int x = 15; x < 205; x++) {
            bool ball = std::hypot(x - 110, y - 432) < 38 || std::hypot(x - 110, y - 374) < 26 ||
                        std::hypot(x - 110, y - 330) < 19;
            if (ball && snowy(x, y))
                body += lum(x, y), nBody++;
            if (((x >= 20 && x < 55) || (x >= 165 && x < 200)) && y >= 400 && y < 460)
                beside += lum(x, y), nBeside++;
            if (std::hypot(x - 110, y - 432) < 36 && snowy(x, y)) {
                if (x < 100 && y < 422)
                    lit += lum(x, y), nLit++;
                else if (x > 120 && y > 442)
                    shade += lum(x, y), nShade++;
            }
        }
    ASSERT_GT(nBody, 3000);
    ASSERT_GT(nLit, 100);
    ASSERT_GT(nShade, 100);
    body /= nBody, beside /= nBeside, lit /= nLit, shade /= nShade;
    EXPECT_GE(body / beside, 1.25) << "snowman " << body << ", snow beside it " << beside;
    EXPECT_GE(lit / shade, 1.5) << "lit " << lit << ", shaded " << shade;
}
