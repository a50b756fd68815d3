// nivaflare-render's exports keep every pixel: the SIMD widening gives the bytes of the
// plain 5-6-5 widening, PNG frames decode to exactly the presented frames (and pass
// pngcheck), and ffmpeg is handed exactly those frames, in order.
#include "helpers/fixtures.h"
#include "helpers/render_tool.h"
#include "helpers/show_run.h"
#include "kit/internal.h"
#include "kit/png_write.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

static std::vector<uint8_t> PlainWiden(const uint16_t* pixels, size_t count, bool bgr)
{
    std::vector<uint8_t> out(count * 3);
    for (size_t i = 0; i < count; i++) {
        uint32_t c = kit::Widen565(pixels[i]);
        uint8_t r = (uint8_t)c, g = (uint8_t)(c >> 8), b = (uint8_t)(c >> 16);
        out[i * 3] = bgr ? b : r;
        out[i * 3 + 1] = g;
        out[i * 3 + 2] = bgr ? r : b;
    }
    return out;
}

TEST(RenderExports, WideningGivesThePlainBytesForEveryPixelAndLength)
{
    std::vector<uint16_t> all(65536 + 17);
    for (size_t i = 0; i < all.size(); i++)
        all[i] = (uint16_t)(i * 40503u);          // every value once in the first 65536, scattered
    for (bool bgr : {false, true}) {
        // Lengths around the eight-pixel step, from an odd start (unaligned), and all values.
        for (size_t count : {0, 1, 7, 8, 9, 15, 16, 17, 65536}) {
            const uint16_t* from = all.data() + (count < 65536 ? 3 : 0);
            std::vector<uint8_t> got(count * 3 + 5, 0xEE);
            (bgr ? kit::Widen565RowsBgr : kit::Widen565Rows)(from, count, got.data());
            std::vector<uint8_t> want = PlainWiden(from, count, bgr);
            want.resize(count * 3 + 5, 0xEE);
            EXPECT_TRUE(got == want) << (bgr ? "BGR" : "RGB") << ", " << count << " pixels";
        }
    }
}

// Frames from the snow, the party room and the fireworks.
TEST(RenderExports, PngFramesAreThePresentedFramesExactly)
{
    const std::set<int> frames = {150, 2000, 2500};
    std::string dir = MakeTempDir("render-png-exact");
    RenderOutcome out = RunRenderer("--frames 2500 --png " + dir + " --png-frames 150,2000,2500");
    ASSERT_EQ(out.status, 0) << out.errors;
    ShowRunOptions o;
    o.escapeAt = 2501;
    o.keepFrames = frames;
    ShowRun run = RunShowOffscreen(o);
    for (int f : frames) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", f);
        std::string path = dir + name;
        std::string check = "pngcheck " + path + " > " + dir + "/check.txt";
        EXPECT_EQ(std::system(check.c_str()), 0) << name;
        std::vector<unsigned char> said = ReadFileBytes(dir + "/check.txt");
        EXPECT_NE(std::string(said.begin(), said.end()).find("800x600, 24-bit RGB, non-interlaced"), std::string::npos)
            << std::string(said.begin(), said.end());
        std::vector<unsigned char> bytes = ReadFileBytes(path);
        kit::Image image;
        ASSERT_TRUE(kit::DecodeImage(bytes.data(), bytes.size(), &image)) << name;
        ASSERT_EQ(image.width, 800);
        ASSERT_EQ(image.height, 600);
        ASSERT_EQ(run.frames[f].size(), 800u * 600u);
        EXPECT_TRUE(image.rgb == PlainWiden(run.frames[f].data(), 800 * 600, false)) << name << " differs";
    }
}

// ffmpeg's place is taken by a script that keeps what it is fed and passes it on to ffmpeg.
TEST(RenderExports, FfmpegIsFedThePresentedFramesExactly)
{
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0) << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-video-exact");
    std::string bin = dir + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    std::ofstream(bin + "/ffmpeg") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << dir << "/args.txt\n"
                                   << "tee " << dir << "/frames.raw | \"$REAL_FFMPEG\" \"$@\"\n";
    ASSERT_EQ(chmod((bin + "/ffmpeg").c_str(), 0755), 0);
    const int frames = 60;
    RenderOutcome out = RunRenderer("--frames " + std::to_string(frames) + " --video " + dir + "/v.mp4",
                                    "REAL_FFMPEG=$(command -v ffmpeg) PATH=" + bin + ":$PATH");
    ASSERT_EQ(out.status, 0) << out.errors;
    std::vector<unsigned char> argBytes = ReadFileBytes(dir + "/args.txt");
    std::string args(argBytes.begin(), argBytes.end());
    EXPECT_NE(args.find("-pix_fmt\nbgr24\n-s\n800x600\n"), std::string::npos) << args;

    ShowRunOptions o;
    o.escapeAt = frames + 1;
    for (int f = 0; f <= frames + 1; f++)
        o.keepFrames.insert(f);
    ShowRun run = RunShowOffscreen(o);
    std::vector<unsigned char> fed = ReadFileBytes(dir + "/frames.raw");
    const size_t frameBytes = 800 * 600 * 3;
    ASSERT_EQ(fed.size(), (frames + 1) * frameBytes) << "every pass's picture, from the first present";
    std::vector<uint8_t> last;
    for (int f = 0; f <= frames; f++) {
        ASSERT_EQ(run.frames[f].size(), 800u * 600u) << f;
        last = PlainWiden(run.frames[f].data(), 800 * 600, true);
        ASSERT_TRUE(std::equal(last.begin(), last.end(), fed.begin() + f * frameBytes)) << "frame " << f;
    }
    fed.clear();
    unlink((dir + "/frames.raw").c_str());

    // And the video shows them: its last frame is close to the last one fed, colour for colour.
    std::string decode = "ffmpeg -v error -i " + dir + "/v.mp4 -vf 'select=eq(n\\," + std::to_string(frames) +
                         ")' -vsync 0 -frames:v 1 -f rawvideo -pix_fmt bgr24 " + dir + "/last.raw";
    ASSERT_EQ(std::system(decode.c_str()), 0);
    std::vector<unsigned char> shown = ReadFileBytes(dir + "/last.raw");
    ASSERT_EQ(shown.size(), frameBytes);
    double squares = 0, mean[3] = {0, 0, 0};
    for (size_t i = 0; i < frameBytes; i++) {
        double d = (double)shown[i] - last[i];
        squares += d * d;
        mean[i % 3] += d / (frameBytes / 3);
    }
    double psnr = 10 * std::log10(255.0 * 255.0 / (squares / frameBytes));
    EXPECT_GT(psnr, 32.0);
    // 4:2:0 chroma and the encoder's rounding shift a dark, blue frame by a level or two;
    // a swapped or mis-scaled channel is off by tens.
    for (double m : mean)
        EXPECT_LT(std::fabs(m), 3.0) << "a channel is off on average";
}
