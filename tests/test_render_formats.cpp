// nivaflare-render --video for each kind of file, as ffprobe sees it: the codecs, the rate,
// every kept frame there, the MP4's index in front; the frames a lower rate keeps are the
// show's own, spread evenly; a GIF loops, from its stretch, within its limit; any other name
// is refused before the show runs; the progress line appears on a terminal only.
#include "helpers/fixtures.h"
#include "helpers/render_tool.h"
#include "helpers/show_run.h"
#include "kit/internal/groups.h"
#include <algorithm>
#include "helpers/case_name.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

static std::string Text(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// ffprobe's answer for one file: "key=value" lines of its streams and format.
static std::map<std::string, std::string> Probe(const std::string& file, const std::string& stream)
{
    std::string out = file + ".probe";
    std::string command = "ffprobe -v error -count_frames -select_streams " + stream +
                          " -show_entries stream=codec_name,r_frame_rate,nb_read_frames,width,height,sample_rate"
                          " -show_entries format=format_name,duration -of default=nw=1 '" +
                          file + "' > '" + out + "'";
    std::map<std::string, std::string> said;
    if (std::system(command.c_str()) != 0)
        return said;
    std::istringstream lines(Text(out));
    std::string line;
    while (std::getline(lines, line))
        if (line.find('=') != std::string::npos)
            said[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    return said;
}

// The names of an MP4 or MOV file's top-level boxes, in order.
static std::vector<std::string> TopBoxes(const std::string& path)
{
    std::vector<unsigned char> b = ReadFileBytes(path);
    std::vector<std::string> names;
    size_t at = 0;
    while (at + 8 <= b.size()) {
        uint64_t size = ((uint64_t)b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
        names.emplace_back(b.begin() + at + 4, b.begin() + at + 8);
        if (size == 1 && at + 16 <= b.size()) {
            size = 0;
            for (int i = 8; i < 16; i++)
                size = (size << 8) | b[at + i];
        }
        if (size < 8)
            break;
        at += size;
    }
    return names;
}

static int IndexOf(const std::vector<std::string>& v, const std::string& name)
{
    for (size_t i = 0; i < v.size(); i++)
        if (v[i] == name)
            return (int)i;
    return -1;
}

// Frames kept at `fps` of `frames` presented at 75: frame i when i * fps / 75 is a new whole number.
static long long Kept(long long frames, int fps) { return fps >= 75 ? frames : (frames - 1) * fps / 75 + 1; }

struct Kind {
    const char* name;
    const char* fpsOption;         // "" for the default
    int fps;                       // the rate expected
    const char* video;             // codec
    const char* audio;
    const char* container;         // ffprobe's format_name holds this
};

class RenderKind : public ::testing::TestWithParam<Kind> {};

TEST_P(RenderKind, FfprobeFindsTheCodecsTheRateAndEveryKeptFrame)
{
    const Kind k = GetParam();
    const int frames = 300;
    std::string dir = MakeTempDir("render-kind");
    std::string file = dir + "/show." + k.name;
    RenderOutcome out = RunRenderer("--frames " + std::to_string(frames) + " " + k.fpsOption + " --video " + file,
                                    "NIVAFLARE_VIDEO_PIECES=2");
    ASSERT_EQ(out.status, 0) << out.errors;
    EXPECT_EQ(out.errors, "") << "no progress line when standard error is a file";
    std::map<std::string, std::string> v = Probe(file, "v"), a = Probe(file, "a");
    EXPECT_EQ(v["codec_name"], k.video);
    EXPECT_EQ(v["width"], "800");
    EXPECT_EQ(v["height"], "600");
    EXPECT_EQ(v["r_frame_rate"], std::to_string(k.fps) + "/1");
    EXPECT_EQ(std::atoll(v["nb_read_frames"].c_str()), Kept(frames + 1, k.fps)) << "every kept frame, once";
    EXPECT_NE(v["format_name"].find(k.container), std::string::npos) << v["format_name"];
    EXPECT_EQ(a["codec_name"], k.audio);
    // The sound and the picture last as long as the show ran, whatever the rate.
    EXPECT_NEAR(std::atof(v["duration"].c_str()), (frames + 1) / 75.0, 0.1);
    if (std::string(k.name) == "mp4" || std::string(k.name) == "mov") {
        std::vector<std::string> boxes = TopBoxes(file);
        int moov = IndexOf(boxes, "moov"), mdat = IndexOf(boxes, "mdat");
        ASSERT_GE(moov, 0);
        ASSERT_GE(mdat, 0);
        if (std::string(k.name) == "mp4") {
            EXPECT_LT(moov, mdat) << "the index ahead of the media, for playing while it loads";
        }
    }
    EXPECT_EQ(FolderListing(dir).find(".show-"), std::string::npos) << FolderListing(dir);
}

const Kind kinds[] = {
    {"mp4", "", 60, "h264", "aac", "mp4"},
    {"mp4", "--fps 30", 30, "h264", "aac", "mp4"},
    {"mp4", "--fps 50", 50, "h264", "aac", "mp4"},
    {"MP4", "--fps 75", 75, "h264", "aac", "mp4"},
    {"webm", "", 60, "vp9", "opus", "webm"},
    {"webm", "--fps=30", 30, "vp9", "opus", "webm"},
    {"mkv", "", 75, "h264", "aac", "matroska"},
    {"mov", "", 75, "h264", "aac", "mov"},
    {"mov", "--fps 60", 60, "h264", "aac", "mov"},
};
INSTANTIATE_TEST_SUITE_P(Kinds, RenderKind, ::testing::ValuesIn(kinds), [](const auto& info) {
    std::string n = std::string(info.param.name) + "_" + std::to_string(info.param.fps);
    return n;
});

static double MeanSquaredError(const uint8_t* a, const uint8_t* b, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n; i++)
        s += ((double)a[i] - b[i]) * ((double)a[i] - b[i]);
    return s / n;
}

static std::vector<uint8_t> Rgb(const std::vector<uint16_t>& pixels)
{
    std::vector<uint8_t> out(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); i++) {
        uint32_t c = kit::Widen565(pixels[i]);
        out[i * 3] = (uint8_t)c;
        out[i * 3 + 1] = (uint8_t)(c >> 8);
        out[i * 3 + 2] = (uint8_t)(c >> 16);
    }
    return out;
}

// In the falling snow (frames 90-160) every frame differs from the next, so a frame of the
// video is closest to the show's frame it was made from: frame k of a video at `fps` is the
// show's frame ceil(k * 75 / fps), across the two pieces' seam too.
class RenderRate : public ::testing::TestWithParam<int> {};

TEST_P(RenderRate, EachFrameKeptIsTheShowsFrameForItsTime)
{
    const int fps = GetParam(), frames = 160;
    std::string dir = MakeTempDir("render-rate");
    RenderOutcome out = RunRenderer("--frames " + std::to_string(frames) + " --fps " + std::to_string(fps) +
                                        " --video " + dir + "/v.mp4",
                                    "NIVAFLARE_VIDEO_PIECES=2");
    ASSERT_EQ(out.status, 0) << out.errors;
    ShowRunOptions o;
    o.escapeAt = frames + 1;
    for (int f = 80; f <= frames; f++)
        o.keepFrames.insert(f);
    ShowRun run = RunShowOffscreen(o);
    std::string decode = "ffmpeg -v error -i " + dir + "/v.mp4 -f rawvideo -pix_fmt rgb24 " + dir + "/all.raw";
    ASSERT_EQ(std::system(decode.c_str()), 0);
    std::vector<unsigned char> video = ReadFileBytes(dir + "/all.raw");
    const size_t frameBytes = 800 * 600 * 3;
    ASSERT_EQ((long long)(video.size() / frameBytes), Kept(frames + 1, fps));
    int checked = 0;
    for (long long k = 0; k * frameBytes < video.size(); k++) {
        int source = (int)((k * 75 + fps - 1) / fps);
        if (source < 90 || source >= frames)
            continue;
        const uint8_t* got = video.data() + k * frameBytes;
        double own = MeanSquaredError(got, Rgb(run.frames[source]).data(), frameBytes);
        for (int other : {source - 1, source + 1})
            EXPECT_LT(own, MeanSquaredError(got, Rgb(run.frames[other]).data(), frameBytes))
                << "video frame " << k << " looks like show frame " << other << ", not " << source;
        checked++;
    }
    EXPECT_GT(checked, (frames - 90) * fps / 75 - 2);
}

INSTANTIATE_TEST_SUITE_P(Rates, RenderRate, ::testing::Values(60, 30),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param); });

// A GIF: a loop (the NETSCAPE2.0 block), of the stretch asked for at 25 frames a second,
// silent, in at most its limit; a tight limit makes it narrower, never larger.
TEST(RenderGif, ALoopOfTheStretchWithinItsLimit)
{
    std::string dir = MakeTempDir("render-gif");
    RenderOutcome out = RunRenderer("--video " + dir + "/loop.gif --from 2600 --to 2749");
    ASSERT_EQ(out.status, 0) << out.errors;
    std::string bytes = Text(dir + "/loop.gif");
    EXPECT_EQ(bytes.compare(0, 6, "GIF89a"), 0);
    EXPECT_NE(bytes.find("NETSCAPE2.0"), std::string::npos) << "loops";
    EXPECT_LE(bytes.size(), 10u * 1000 * 1000);
    std::map<std::string, std::string> v = Probe(dir + "/loop.gif", "v");
    EXPECT_EQ(v["codec_name"], "gif");
    EXPECT_EQ(v["width"], "800");
    EXPECT_EQ(std::atoi(v["nb_read_frames"].c_str()), Kept(150, 25));
    EXPECT_EQ(Probe(dir + "/loop.gif", "a").count("codec_name"), 0u) << "silent";

    out = RunRenderer("--video " + dir + "/small.gif --from 2600 --to 2749 --gif-limit 1");
    ASSERT_EQ(out.status, 0) << out.errors;
    struct stat st;
    ASSERT_EQ(stat((dir + "/small.gif").c_str(), &st), 0);
    EXPECT_LE(st.st_size, 1000 * 1000);
    v = Probe(dir + "/small.gif", "v");
    EXPECT_LT(std::atoi(v["width"].c_str()), 800);
    EXPECT_GT(std::atoi(v["width"].c_str()), 0);
    EXPECT_EQ(std::atoi(v["nb_read_frames"].c_str()), Kept(150, 25)) << "smaller, not shorter";
    EXPECT_EQ(FolderListing(dir).find(".loop-"), std::string::npos) << FolderListing(dir);
}

// The GIF's frames are the stretch's own: its first is frame --from of the show.
TEST(RenderGif, ItsFirstFrameIsTheStretchsFirst)
{
    std::string dir = MakeTempDir("render-gif-first");
    RenderOutcome out = RunRenderer("--video " + dir + "/a.gif --from 2880 --to 2900 --png " + dir +
                                    " --png-frames 2880,2881");
    ASSERT_EQ(out.status, 0) << out.errors;
    ASSERT_EQ(std::system(("ffmpeg -v error -i " + dir + "/a.gif -frames:v 1 -f rawvideo -pix_fmt rgb24 " + dir +
                           "/first.raw").c_str()),
              0);
    std::vector<unsigned char> first = ReadFileBytes(dir + "/first.raw");
    ASSERT_EQ(first.size(), 800u * 600u * 3);
    ASSERT_EQ(std::system(("ffmpeg -v error -i " + dir + "/frame-02880.png -f rawvideo -pix_fmt rgb24 " + dir +
                           "/a.raw && ffmpeg -v error -i " + dir + "/frame-02881.png -f rawvideo -pix_fmt rgb24 " +
                           dir + "/b.raw").c_str()),
              0);
    std::vector<unsigned char> own = ReadFileBytes(dir + "/a.raw"), next = ReadFileBytes(dir + "/b.raw");
    ASSERT_EQ(own.size(), first.size());
    EXPECT_LT(MeanSquaredError(first.data(), own.data(), first.size()),
              MeanSquaredError(first.data(), next.data(), first.size()));
}

struct Refusal {
    const char* name;
    const char* args;
    const char* says;              // part of the one line
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.args; }

class RenderRefusal : public ::testing::TestWithParam<Refusal> {};

// Refused with exit 2 and one line before the show runs: the trace asked for beside it is
// never begun.
TEST_P(RenderRefusal, ExitsTwoBeforeTheShowRuns)
{
    const Refusal r = GetParam();
    std::string dir = MakeTempDir("render-refuse");
    std::string args = r.args;
    size_t at = args.find("DIR");
    if (at != std::string::npos)
        args.replace(at, 3, dir);
    RenderOutcome out = RunRenderer(args + " --trace " + dir + "/t.jsonl");
    EXPECT_EQ(out.status, 2) << out.errors;
    EXPECT_EQ(out.ErrorLines(), 1) << out.errors;
    EXPECT_NE(out.errors.find(r.says), std::string::npos) << out.errors;
    EXPECT_EQ(FolderListing(dir), "") << "nothing written";
}

const Refusal refusals[] = {
    {"an avi", "--video DIR/show.avi", ".mp4, .webm, .mkv, .mov or .gif files, not '"},
    {"no ending", "--video DIR/show", ".mp4, .webm, .mkv, .mov or .gif files"},
    {"an ending alone", "--video DIR/.mp4", ".mp4, .webm, .mkv, .mov or .gif files"},
    {"a part file", "--video DIR/show.mp4.part", ".mp4, .webm, .mkv, .mov or .gif files"},
    {"24 fps", "--fps 24 --video DIR/a.mp4", "--fps takes 75, 60, 50 or 30"},
    {"fps without a video", "--fps 60", "--fps needs --video"},
    {"from without a gif", "--from 10 --video DIR/a.mp4", "--from and --to choose the stretch"},
    {"a gif at 60 fps", "--fps 60 --video DIR/a.gif", "at most 50 frames a second"},
    {"a gif backwards", "--from 300 --to 200 --video DIR/a.gif", "runs forwards"},
    {"a gif over 30 s", "--from 1 --to 3000 --video DIR/a.gif", "at most 30 s"},
    {"a gif past the frames", "--frames 100 --video DIR/a.gif", "ends before the .gif's last frame"},
    {"a gif limit of 0", "--gif-limit 0 --video DIR/a.gif", "--gif-limit takes megabytes"},
};
INSTANTIATE_TEST_SUITE_P(Names, RenderRefusal, ::testing::ValuesIn(refusals), CaseName());

// Under `script` standard error is a terminal: one line rewritten in place, from the
// first figures to the total; --quiet and a file there keep it silent.
TEST(RenderProgress, OneLineOnATerminalOnly)
{
    std::string dir = MakeTempDir("render-progress");
    std::string command = "script -qec '" + std::string(NIVA_RENDER_TOOL) + " --frames 400 --video " + dir +
                          "/a.mp4' /dev/null > " + dir + "/tty.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string tty = Text(dir + "/tty.txt");
    size_t lines = 0;
    for (size_t at = tty.find("\r\033[Knivaflare-render: frame "); at != std::string::npos;
         at = tty.find("\r\033[Knivaflare-render: frame ", at + 1))
        lines++;
    EXPECT_GE(lines, 2u) << tty;
    EXPECT_NE(tty.find("frame 401 of 401, "), std::string::npos) << tty;
    EXPECT_NE(tty.find("real time"), std::string::npos);
    EXPECT_NE(tty.find(" left"), std::string::npos) << "the time left while it works";
    EXPECT_EQ(std::count(tty.begin(), tty.end(), '\n'), 1) << "one line, ended once";

    command = "script -qec '" + std::string(NIVA_RENDER_TOOL) + " --quiet --frames 100 --video " + dir +
              "/b.mp4' /dev/null > " + dir + "/quiet.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Text(dir + "/quiet.txt"), "");

    // A long PNG run counts passes; a short one says nothing.
    command = "script -qec '" + std::string(NIVA_RENDER_TOOL) + " --frames 120 --png " + dir + "/p' /dev/null > " +
              dir + "/png.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(Text(dir + "/png.txt").find("frame 120 of 120"), std::string::npos) << Text(dir + "/png.txt");
    command = "script -qec '" + std::string(NIVA_RENDER_TOOL) + " --frames 120 --png " + dir +
              "/q --png-frames 1-20' /dev/null > " + dir + "/short.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Text(dir + "/short.txt"), "");
}

// --progress-lines: "DONE TOTAL" lines on standard output, never going back, ending at the total.
TEST(RenderProgress, LinesForAProgramThatRunsIt)
{
    std::string dir = MakeTempDir("render-progress-lines");
    std::string command = std::string(NIVA_RENDER_TOOL) + " --frames 600 --progress-lines --video " + dir +
                          "/a.mp4 > " + dir + "/out.txt 2> " + dir + "/err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Text(dir + "/err.txt"), "");
    std::istringstream lines(Text(dir + "/out.txt"));
    long long done = 0, total = 0, last = -1;
    int count = 0;
    while (lines >> done >> total) {
        EXPECT_EQ(total, 601);
        EXPECT_GT(done, last);
        last = done;
        count++;
    }
    EXPECT_GE(count, 2);
    EXPECT_EQ(last, 601);
}
