// The colours of the bursts as the viewer sees them: the show run offscreen, and the light
// of each spark colour family measured on the night sky 80 frames after each burst, when
// the sparks have spread and the halos are what shows. Added onto the deep blue sky a weak
// halo turns pink or grey; each family must still read as its own colour.
#include "helpers/fixtures.h"
#include "helpers/show_run.h"
#include "kit/internal/groups.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const int LOOK_AFTER = 80;      // frames after a burst
const int FIRST_LOOK = 3100;    // the backdrop has faded in fully by then
const int LAST_PASS = 6933;     // the fireworks' first minute

// The backdrop of the fireworks scene, in 5-6-5: the cleared sky, then sprites 100 to 103.
std::vector<uint16_t> Backdrop()
{
    std::vector<uint16_t> screen(800 * 600, kit::Pack565(7, 16, 93));
    struct Piece { const char* name; int x, y; };
    for (Piece piece : {Piece{"sprite-100.jpg", 0, 214}, Piece{"sprite-101.jpg", 55, 70},
                        Piece{"sprite-102.jpg", 322, 117}, Piece{"sprite-103.jpg", 677, 78}}) {
        std::vector<unsigned char> bytes = ReadFileBytes(SourcePath(std::string("assets/images/") + piece.name));
        kit::Image image;
        if (bytes.empty() || !kit::DecodeImage(bytes.data(), bytes.size(), &image))
            continue;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const uint8_t* p = &image.rgb[(size_t)(y * image.width + x) * 3];
                screen[(piece.y + y) * 800 + piece.x + x] = kit::Pack565(p[0], p[1], p[2]);
            }
    }
    return screen;
}

void HueSaturation(double r, double g, double b, double* hue, double* saturation)
{
    double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    *saturation = hi > 0 ? d / hi : 0;
    double h = d <= 0 ? 0 : hi == r ? std::fmod((g - b) / d + 6.0, 6.0) : hi == g ? (b - r) / d + 2.0 : (r - g) / d + 4.0;
    *hue = h * 60.0;
}

struct Seen {
    double sum[3] = {0, 0, 0};
    long pixels = 0;
    int frames = 0;
};

struct SparkColours : ::testing::Test {
    static std::map<int, Seen> seen;   // colour family (0..7) -> what it showed
    static void SetUpTestSuite()
    {
        ShowRunOptions o;
        o.escapeAt = LAST_PASS;
        // A bang starts each burst; the frame LOOK_AFTER passes later is kept, with the
        // size and place of every spark quad drawn in it.
        o.keepCall = [&o](const kit::TraceEntry& e) {
            if (e.call == "SoundPlay" && e.args[0].number <= 2 && e.frame + LOOK_AFTER >= FIRST_LOOK)
                o.keepFrames.insert(e.frame + LOOK_AFTER);
            return (e.call == "QuadSetSize" || e.call == "QuadDraw") && o.keepFrames.count(e.frame);
        };
        ShowRun run = RunShowOffscreen(o);
        const std::vector<uint16_t> backdrop = Backdrop();
        const uint16_t sky = kit::Pack565(7, 16, 93);

        std::map<int, std::pair<int, int>> size;   // quad -> drawn size
        std::map<int, std::vector<int>> owner;     // frame -> per pixel: family, -1 none, -2 several
        for (const kit::TraceEntry& e : run.calls) {
            int quad = (int)e.args[0].number;
            if (e.call == "QuadSetSize") {
                size[quad] = {(int)e.args[1].number, (int)e.args[2].number};
                continue;
            }
            if (quad < 15 || quad > 38)
                continue;
            std::vector<int>& own = owner[e.frame];
            own.resize(800 * 600, -1);
            int family = (quad - 15) / 3, x0 = (int)e.args[1].number, y0 = (int)e.args[2].number;
            for (int y = std::max(0, y0); y < std::min(600, y0 + size[quad].second); y++)
                for (int x = std::max(0, x0); x < std::min(800, x0 + size[quad].first); x++) {
                    int& o = own[y * 800 + x];
                    o = o == -1 || o == family ? family : -2;
                }
        }
        for (auto& [frame, own] : owner) {
            auto picture = run.frames.find(frame);
            if (picture == run.frames.end())
                continue;
            std::map<int, Seen> here;
            for (int i = 0; i < 800 * 600; i++) {
                if (own[i] < 0 || backdrop[i] != sky)
                    continue;
                uint32_t c = kit::Widen565(picture->second[i]), s = kit::Widen565(sky);
                int rgb[3] = {(int)(c & 255), (int)((c >> 8) & 255), (int)(c >> 16)};
                int base[3] = {(int)(s & 255), (int)((s >> 8) & 255), (int)(s >> 16)};
                int added = std::max({rgb[0] - base[0], rgb[1] - base[1], rgb[2] - base[2]});
                if (added < 48)
                    continue;   // the faint fringe; the eye reads the lit halo
                Seen& f = here[own[i]];
                for (int k = 0; k < 3; k++)
                    f.sum[k] += rgb[k];
                f.pixels++;
            }
            for (auto& [family, f] : here) {
                if (f.pixels < 200)
                    continue;   // a trail or a stray spark, not a burst
                Seen& all = seen[family];
                for (int k = 0; k < 3; k++)
                    all.sum[k] += f.sum[k];
                all.pixels += f.pixels;
                all.frames++;
            }
        }
    }
};
std::map<int, Seen> SparkColours::seen;

struct FamilyLook {
    const char* name;
    double hueFrom, hueTo;   // the hue range, degrees; hueFrom > hueTo wraps through red
    double minSaturation, maxSaturation;
};

const FamilyLook kLooks[8] = {
    {"blue", 205, 240, 0.4, 1},   {"red", 340, 12, 0.25, 1},   {"violet", 245, 290, 0.4, 1},
    {"green", 85, 150, 0.25, 1},  {"cyan", 185, 210, 0.5, 1},  {"yellow", 48, 72, 0.25, 1},
    {"orange", 18, 45, 0.25, 1},  {"white", 0, 360, 0, 0.35},
};

TEST_F(SparkColours, EachFamilyReadsAsItsColourOnTheNightSky)
{
    for (int family = 0; family < 8; family++) {
        const FamilyLook& look = kLooks[family];
        SCOPED_TRACE(look.name);
        const Seen& f = seen[family];
        ASSERT_GT(f.frames, 0) << "no burst of this family was measured";
        double r = f.sum[0] / f.pixels, g = f.sum[1] / f.pixels, b = f.sum[2] / f.pixels, hue, saturation;
        HueSaturation(r, g, b, &hue, &saturation);
        std::printf("%-7s %2d bursts, %6ld px: mean %3.0f,%3.0f,%3.0f  hue %3.0f  saturation %.2f\n", look.name,
                    f.frames, f.pixels, r, g, b, hue, saturation);
        bool inRange = look.hueFrom <= look.hueTo ? hue >= look.hueFrom && hue <= look.hueTo
                                                  : hue >= look.hueFrom || hue <= look.hueTo;
        EXPECT_TRUE(inRange) << "reads " << r << "," << g << "," << b << ", hue " << hue;
        EXPECT_GE(saturation, look.minSaturation) << "reads " << r << "," << g << "," << b;
        EXPECT_LE(saturation, look.maxSaturation) << "reads " << r << "," << g << "," << b;
    }
}

// Two families look alike when their colours are close and neither hue tells them apart.
TEST_F(SparkColours, NoTwoFamiliesLookAlike)
{
    for (int a = 0; a < 8; a++)
        for (int b = a + 1; b < 8; b++) {
            const Seen &p = seen[a], &q = seen[b];
            if (!p.pixels || !q.pixels)
                continue;   // reported by the test above
            double pc[3], qc[3], d = 0;
            for (int k = 0; k < 3; k++) {
                pc[k] = p.sum[k] / p.pixels, qc[k] = q.sum[k] / q.pixels;
                d += (pc[k] - qc[k]) * (pc[k] - qc[k]);
            }
            double ph, ps, qh, qs;
            HueSaturation(pc[0], pc[1], pc[2], &ph, &ps);
            HueSaturation(qc[0], qc[1], qc[2], &qh, &qs);
            double hueApart = std::min(std::fabs(ph - qh), 360.0 - std::fabs(ph - qh));
            bool byHue = ps >= 0.25 && qs >= 0.25 && hueApart >= 20.0;
            EXPECT_TRUE(byHue || std::sqrt(d) >= 40.0)
                << kLooks[a].name << " and " << kLooks[b].name << ": " << std::sqrt(d) << " apart, hues " << ph
                << " and " << qh;
        }
}

} // namespace
