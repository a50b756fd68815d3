// nivaflare-render's exports keep every pixel: the SIMD widening gives the bytes of the
// plain 5-6-5 widening, PNG frames decode to exactly the presented frames (and pass
// pngcheck), and ffmpeg is handed exactly those frames, in order.
#include "helpers/fixtures.h"
#include "helpers/render_tool.h"
#include "helpers/show_run.h"
#include "kit/internal/groups.h"
#include "kit/png_write.h"
#include <gtest/gtest.h>
#include <algorithm>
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

static double SquaredError(const uint8_t* a, const uint8_t* b, size_t n)
{
    double squares = 0;
    for (size_t i = 0; i < n; i++) {
        double d = (double)a[i] - b[i];
        squares += d * d;
    }
    return squares / n;
}

static uint64_t FrameHash(const uint8_t* bytes, size_t n)
{
    uint64_t h = 14695981039346656037ull;          // FNV-1a
    for (size_t i = 0; i < n; i++)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// ffmpeg's place is taken by a script that keeps what each ffmpeg is fed and passes it on
// to the real one. The video is made in pieces side by side: fed together, in some order,
// they are every presented frame once, and the joined video shows each frame in its place.
// The snow is falling by frames 90-160, so each frame there differs from the next.
class RenderVideoPieces : public ::testing::TestWithParam<int> {};

TEST_P(RenderVideoPieces, FfmpegIsFedThePresentedFramesExactlyAndTheVideoShowsThemInOrder)
{
    const int pieces = GetParam();
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0) << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-video-exact");
    std::string bin = dir + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    std::ofstream(bin + "/ffmpeg") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << dir << "/args-$$.txt\n"
                                   << "case \"$*\" in *rawvideo*) tee " << dir
                                   << "/frames-$$.raw | \"$REAL_FFMPEG\" \"$@\" ;;\n"
                                   << "*) exec \"$REAL_FFMPEG\" \"$@\" ;; esac\n";
    ASSERT_EQ(chmod((bin + "/ffmpeg").c_str(), 0755), 0);
    const int frames = 160, from = 90;
    // At the show's own rate every presented frame goes to ffmpeg (the rates that drop
    // frames are test_render_formats.cpp's).
    RenderOutcome out = RunRenderer("--frames " + std::to_string(frames) + " --fps 75 --video " + dir + "/v.mp4",
                                    "NIVAFLARE_VIDEO_PIECES=" + std::to_string(pieces) +
                                        " REAL_FFMPEG=$(command -v ffmpeg) PATH=" + bin + ":$PATH");
    ASSERT_EQ(out.status, 0) << out.errors;

    ShowRunOptions o;
    o.escapeAt = frames + 1;
    for (int f = 0; f <= frames + 1; f++)
        o.keepFrames.insert(f);
    ShowRun run = RunShowOffscreen(o);
    const size_t frameBytes = 800 * 600 * 3;
    std::vector<uint64_t> shown;                    // every presented frame, as ffmpeg should get it
    for (int f = 0; f <= frames; f++) {
        ASSERT_EQ(run.frames[f].size(), 800u * 600u) << f;
        shown.push_back(FrameHash(PlainWiden(run.frames[f].data(), 800 * 600, true).data(), frameBytes));
    }

    std::vector<std::vector<uint64_t>> fed;
    std::string listing = FolderListing(dir);
    for (size_t at = listing.find("frames-"); at != std::string::npos; at = listing.find("frames-", at + 1)) {
        std::string name = listing.substr(at, listing.find(' ', at) - at);
        std::vector<unsigned char> bytes = ReadFileBytes(dir + "/" + name);
        EXPECT_EQ(bytes.size() % frameBytes, 0u) << name << " holds a part of a frame";
        fed.emplace_back();
        for (size_t i = 0; i + frameBytes <= bytes.size(); i += frameBytes)
            fed.back().push_back(FrameHash(bytes.data() + i, frameBytes));
        std::vector<unsigned char> args = ReadFileBytes(dir + "/args-" + name.substr(7, name.size() - 11) + ".txt");
        EXPECT_NE(std::string(args.begin(), args.end()).find("-pix_fmt\nbgr24\n-s\n800x600\n"), std::string::npos);
    }
    ASSERT_EQ((int)fed.size(), pieces) << listing;
    std::vector<size_t> order(fed.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return fed[a].size() < fed[b].size(); });
    bool tiled = false;
    do {
        std::vector<uint64_t> joined;
        for (size_t i : order)
            joined.insert(joined.end(), fed[i].begin(), fed[i].end());
        tiled = joined == shown;
    } while (!tiled && std::next_permutation(order.begin(), order.end(), [&](size_t a, size_t b) {
        return fed[a].size() < fed[b].size() || (fed[a].size() == fed[b].size() && a < b);
    }));
    EXPECT_TRUE(tiled) << "the pieces are not every presented frame once, from the first present";

    // Decoded, the video has every frame, each close to its own and, where its neighbours
    // differ from it by more than the encoding does, closer to its own than to them: a frame
    // lost or doubled where two pieces meet shifts the rest.
    std::string count = "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                        "-of csv=p=0 " + dir + "/v.mp4 > " + dir + "/count.txt";
    ASSERT_EQ(std::system(count.c_str()), 0);
    std::vector<unsigned char> said = ReadFileBytes(dir + "/count.txt");
    EXPECT_EQ(std::atoi(std::string(said.begin(), said.end()).c_str()), frames + 1);
    std::string decode = "ffmpeg -v error -i " + dir + "/v.mp4 -vf 'select=gte(n\\," + std::to_string(from) +
                         ")' -fps_mode passthrough -f rawvideo -pix_fmt bgr24 " + dir + "/end.raw";
    ASSERT_EQ(std::system(decode.c_str()), 0);
    std::vector<unsigned char> video = ReadFileBytes(dir + "/end.raw");
    ASSERT_EQ(video.size(), (frames + 1 - from) * frameBytes);
    std::vector<std::vector<uint8_t>> own;          // frames from-1 .. frames, widened
    for (int f = from - 1; f <= frames; f++)
        own.push_back(PlainWiden(run.frames[f].data(), 800 * 600, true));
    int compared = 0;
    for (int f = from; f <= frames; f++) {
        const uint8_t* got = video.data() + (f - from) * frameBytes;
        const uint8_t* mine = own[f - from + 1].data();
        double error = SquaredError(got, mine, frameBytes);
        EXPECT_GT(10 * std::log10(255.0 * 255.0 / std::max(error, 1e-9)), 32.0) << "frame " << f;
        for (int n : {f - 1, f + 1}) {
            if (n > frames)
                continue;
            const uint8_t* near = own[n - from + 1].data();
            if (SquaredError(mine, near, frameBytes) > error) {
                EXPECT_GT(SquaredError(got, near, frameBytes), error) << "frame " << f << " looks like frame " << n;
                compared++;
            }
        }
    }
    EXPECT_GT(compared, frames - from) << "too few frames differ from their neighbours to tell an order";

    // 4:2:0 chroma and the encoder's rounding shift a dark, blue frame by a level or two;
    // a swapped or mis-scaled channel is off by tens.
    double mean[3] = {0, 0, 0};
    const uint8_t* last = own.back().data();
    const uint8_t* lastShown = video.data() + (frames - from) * frameBytes;
    for (size_t i = 0; i < frameBytes; i++)
        mean[i % 3] += ((double)lastShown[i] - last[i]) / (frameBytes / 3);
    for (double m : mean)
        EXPECT_LT(std::fabs(m), 3.0) << "a channel is off on average";
}

INSTANTIATE_TEST_SUITE_P(Pieces, RenderVideoPieces, ::testing::Values(1, 8),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param); });
