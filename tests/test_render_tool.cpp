// nivaflare-render, the real binary: its frames are the show's frames, its trace
// follows the scenes, two runs write the same files, bad options exit 2.
#include "helpers/fixtures.h"
#include "helpers/render_tool.h"
#include "helpers/show_run.h"
#include "kit/internal/groups.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The arguments go through the shell, which splits and unquotes them. Output is thrown away and
// the exit status comes back; -1 means there was none, as when std::system itself fails, and
// matches no status expected below.
static int Render(const std::string& args)
{
    std::string command = std::string(NIVA_RENDER_TOOL) + " " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Brings a PNG down to the show's 16-bit pixels so that the two can be compared exactly. A file
// that does not decode gives an empty vector, which the caller's size check catches.
static std::vector<uint16_t> Decode565(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    kit::Image image;
    if (!kit::DecodeImage(bytes.data(), bytes.size(), &image))
        return {};
    std::vector<uint16_t> out((size_t)image.width * image.height);
    for (size_t i = 0; i < out.size(); i++)
        out[i] = kit::Pack565(image.rgb[i * 3], image.rgb[i * 3 + 1], image.rgb[i * 3 + 2]);
    return out;
}

TEST(RenderTool, FramesAreTheFramesTheShowPresents)
{
    std::string dir = MakeTempDir("render-frames");
    ASSERT_EQ(Render("--frames 160 --png " + dir + " --png-frames 1,2,150"), 0);
    ShowRunOptions o;
    // Escape comes one pass after the 160 asked for, because the renderer also runs a last pass
    // that sees the key.
    o.escapeAt = 161;
    o.keepFrames = {1, 2, 150};
    ShowRun run = RunShowOffscreen(o);
    for (int f : {1, 2, 150}) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", f);
        std::vector<uint16_t> written = Decode565(dir + name);
        // Both sizes are asserted before the comparison: two empty vectors would compare equal,
        // and a frame absent from the run comes back empty from the lookup.
        ASSERT_EQ(written.size(), 800u * 600u) << name;
        ASSERT_EQ(run.frames[f].size(), 800u * 600u);
        EXPECT_TRUE(written == run.frames[f]) << "frame " << f << " differs from the presented one";
    }
    std::ifstream none(dir + "/frame-00003.png");
    EXPECT_FALSE(none.good()) << "only the frames asked for";
}

TEST(RenderTool, TraceFollowsTheScenesAndTwoRunsAreIdentical)
{
    std::string dir = MakeTempDir("render-trace");
    // 2440 passes run a little past 2434, where the fireworks scene starts, so the trace covers
    // the scene changes up to it. Both runs share this string, and its trailing space keeps the
    // options added to it apart.
    std::string args = "--frames 2440 --trace-only SoundPlay,MusicPlay,VideoPresent --year 2007 ";
    ASSERT_EQ(Render(args + "--trace " + dir + "/a.jsonl --wav " + dir + "/a.wav"), 0);
    ASSERT_EQ(Render(args + "--trace " + dir + "/b.jsonl --wav " + dir + "/b.wav"), 0);
    std::vector<unsigned char> a = ReadFileBytes(dir + "/a.jsonl"), b = ReadFileBytes(dir + "/b.jsonl");
    // Two empty traces would also be equal, so this comes first; the exact WAV size at the end
    // does the same for the sound.
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(ReadFileBytes(dir + "/a.wav") == ReadFileBytes(dir + "/b.wav"));

    std::ifstream in(dir + "/a.jsonl");
    std::string line;
    int presents = 0, lastPresentFrame = -1;
    std::vector<std::string> pops, music;
    while (std::getline(in, line)) {
        if (line.find("\"call\": \"VideoPresent\"") != std::string::npos) {
            presents++;
            // The first colon on a line follows "frame"; atoi skips the blank after it and stops
            // at the comma, so a line starting {"frame": 2251, gives 2251.
            lastPresentFrame = std::atoi(line.c_str() + line.find(':') + 1);
        }
        if (line.find("\"call\": \"SoundPlay\", \"args\": [10]") != std::string::npos)
            pops.push_back(line);
        if (line.find("\"call\": \"MusicPlay\"") != std::string::npos)
            music.push_back(line);
        ASSERT_EQ(line.find("\"call\": \"Quad"), std::string::npos) << "filtered out";
    }
    EXPECT_EQ(presents, 2441) << "2440 passes, and the one that sees Escape";
    EXPECT_EQ(lastPresentFrame, 2441);
    ASSERT_EQ(pops.size(), 1u);
    // The whole line is compared, which also pins the spacing that the searches above rely on.
    // 2251 is the last pass of the third scene.
    EXPECT_EQ(pops[0], "{\"frame\": 2251, \"call\": \"SoundPlay\", \"args\": [10]}");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0], "{\"frame\": 0, \"call\": \"MusicPlay\", \"args\": [1]}");

    // 588 stereo samples per present, after a 44-byte header.
    EXPECT_EQ(ReadFileBytes(dir + "/a.wav").size(), 44u + 2441u * 588u * 4u);
}

TEST(RenderTool, SoundIsSilentWithoutDataAndSoundsWithIt)
{
    std::string dir = MakeTempDir("render-wav");
    std::string empty = MakeTempDir("render-empty");
    ASSERT_EQ(Render("--frames 200 --data " + empty + " --wav " + dir + "/quiet.wav"), 0);
    ASSERT_EQ(Render("--frames 200 --wav " + dir + "/music.wav"), 0);
    // Largest absolute sample after the 44-byte header. Samples are low byte first and the int16_t
    // cast restores the sign: bytes 18 FC make 0xFC18, which is -1000 and counts as 1000. Widening
    // to int before abs lets -32768 become 32768.
    auto peak = [](const std::vector<unsigned char>& wav) {
        int top = 0;
        for (size_t i = 44; i + 1 < wav.size(); i += 2)
            top = std::max(top, std::abs((int)(int16_t)(wav[i] | (wav[i + 1] << 8))));
        return top;
    };
    std::vector<unsigned char> quiet = ReadFileBytes(dir + "/quiet.wav"), music = ReadFileBytes(dir + "/music.wav");
    // The peak of a file without samples is 0 as well. Equal sizes, with a peak above 1000 in the
    // other file, show that the quiet one does hold samples.
    ASSERT_EQ(quiet.size(), music.size());
    EXPECT_EQ(peak(quiet), 0);
    EXPECT_GT(peak(music), 1000) << "the soundtrack plays from the first frame";
}

TEST(RenderTool, BadOptionsExitWithStatus2)
{
    const char* bad[] = {"--nonsense", "--frames", "--frames 0", "--frames ten", "--png-frames 1,2",
                         "--png /tmp/x --png-frames 5-2", "--keys Q", "--keys NOKEY:5", "--year 12", "extra"};
    for (const char* args : bad)
        EXPECT_EQ(Render(args), 2) << args;
    EXPECT_EQ(Render("--help"), 0);
}

TEST(RenderTool, VersionAndHelpFitATerminal)
{
    RenderOutcome version = RunRendererScript("test \"$($RENDER --version)\" = \"nivaflare-render " NIVA_VERSION "\"");
    EXPECT_EQ(version.status, 0) << version.errors;
    // A pipeline's status is that of its last command, so awk decides: it copies lines of 81
    // characters or more to standard error and then exits 1. A line of exactly 80 passes.
    RenderOutcome help = RunRendererScript("$RENDER --help | awk 'length > 80 { print; bad = 1 } END { exit bad }' >&2");
    EXPECT_EQ(help.status, 0) << "lines over 80 columns:\n" << help.errors;
}

// Malformed numbers and lists, empty names, one file for two outputs, a WAV too long:
// each refused before anything runs, with exit 2 and one line.
TEST(RenderTool, StrictOptionsAreRefusedInOneLine)
{
    std::string dir = MakeTempDir("render-strict");
    ASSERT_TRUE(WriteFileBytes(dir + "/exists.wav", {1}));
    ASSERT_EQ(symlink((dir + "/exists.wav").c_str(), (dir + "/link.wav").c_str()), 0);
    // A hard link has a path of its own, so resolving paths cannot reveal it; what the two names
    // share is the device and inode number.
    ASSERT_EQ(link((dir + "/exists.wav").c_str(), (dir + "/hard.wav").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir + "/sub").c_str(), (dir + "/sublink").c_str()), 0);
    // args is shell text, says a piece of the expected message. The WAV limit follows from a
    // 32-bit size field: 1826090 frames and the Escape pass make 1826091 x 2352 = 4294966032 bytes
    // of samples, while one frame more makes 4294968384, past 4294967295.
    struct Case {
        std::string args, says;
    } cases[] = {
        {"--frames ' 5'", "--frames takes"},
        {"--frames +5", "--frames takes"},
        {"--frames 5x", "--frames takes"},
        {"--year ' 2007'", "--year takes"},
        {"--png " + dir + "/p --png-frames 1,", "--png-frames takes"},
        {"--png " + dir + "/p --png-frames ,1", "--png-frames takes"},
        {"--png " + dir + "/p --png-frames 1,,2", "--png-frames takes"},
        {"--png " + dir + "/p --png-frames 1-+3", "--png-frames takes"},
        {"--keys F:5,", "--keys takes"},
        {"--keys 'F: 5'", "--keys takes"},
        {"--trace-only ,", "--trace-only takes"},
        {"--trace-only Sound,", "--trace-only takes"},
        {"--data ''", "--data needs a file or folder name"},
        {"--wav ''", "--wav needs a file or folder name"},
        {"--greeting-file ''", "bad value '' for --greeting-file"},
        {"--frames=5x", "--frames takes"},
        {"--midnight=1", "unknown option '--midnight=1'"},
        {"--fram 5", "unknown option '--fram'"},
        {"--wav " + dir + "/a.wav --trace " + dir + "/a.wav", "--wav and --trace name the same file"},
        {"--wav " + dir + "/a.mp4 --video " + dir + "/./sub/../a.mp4", "--wav and --video name the same file"},
        {"--wav " + dir + "/exists.wav --trace " + dir + "/link.wav", "name the same file"},
        {"--wav " + dir + "/exists.wav --trace " + dir + "/hard.wav", "name the same file"},
        {"--wav " + dir + "/sub/new.wav --trace " + dir + "/sublink/new.wav", "name the same file"},
        {"--png " + dir + "/p --trace " + dir + "/p", "--png and --trace name the same file"},
        {"--png " + dir + "/p --png-frames 1-3 --trace " + dir + "/p/frame-00002.png", "is one of the frames --png writes"},
        {"--frames 1826091 --wav " + dir + "/long.wav", "a WAV file holds at most 1826090 frames"},
        {"--frames 10000000 --video " + dir + "/long.mp4", "a WAV file holds at most"},
    };
    for (const Case& c : cases) {
        RenderOutcome out = RunRenderer(c.args);
        EXPECT_EQ(out.status, 2) << c.args << ": " << out.errors;
        EXPECT_EQ(out.ErrorLines(), 1) << c.args << ": " << out.errors;
        EXPECT_NE(out.errors.find(c.says), std::string::npos) << c.args << ": " << out.errors;
    }
    // The listing has just the five names set up above, so not even the folder p was made. It has
    // to be taken before the accepted run below, which writes into p.
    EXPECT_EQ(FolderListing(dir), "exists.wav hard.wav link.wav sub sublink") << "nothing was written";
    // Still accepted: the largest WAV and frames that differ from the trace's name.
    EXPECT_EQ(RunRenderer("--frames 5 --png " + dir + "/p --png-frames 1-3 --trace " + dir + "/p/frame-00004.png").status, 0);
}

// Outputs named relative to the folder the renderer starts in land there, not in the data
// folder it runs in; with that folder deleted, a relative name is refused.
TEST(RenderTool, RelativeOutputsAreResolvedWhereTheUserIs)
{
    std::string dir = MakeTempDir("render-relative");
    RenderOutcome here = RunRendererScript("cd " + dir + " && \"$RENDER\" --frames 5 --trace rel.jsonl --wav ./rel.wav");
    EXPECT_EQ(here.status, 0) << here.errors;
    EXPECT_EQ(FolderListing(dir), "rel.jsonl rel.wav");

    // The shell deletes the folder it stands in, so the renderer starts in a current folder that
    // no longer has a path to join rel.mp4 to.
    RenderOutcome gone = RunRendererScript("mkdir " + dir + "/gone && cd " + dir + "/gone && rmdir " + dir +
                                           "/gone && \"$RENDER\" --frames 5 --video rel.mp4");
    EXPECT_EQ(gone.status, 2) << gone.errors;
    EXPECT_EQ(gone.ErrorLines(), 1) << gone.errors;
    EXPECT_NE(gone.errors.find("the current folder is gone"), std::string::npos) << gone.errors;
    EXPECT_TRUE(ReadFileBytes(SourcePath("data/rel.mp4")).empty()) << "nothing written into the data folder";
}

TEST(RenderTool, WritesAVideoThroughFfmpeg)
{
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0) << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-video");
    ASSERT_EQ(Render("--frames 150 --video " + dir + "/v.mp4"), 0);
    // ffprobe prints one line per stream and p=0 drops the section name, so the picture's line
    // reads video,800,600. Searching for each text leaves the order of the streams open.
    std::string probe = "ffprobe -v error -show_entries stream=codec_type,width,height -of csv=p=0 " + dir +
                        "/v.mp4 > " + dir + "/probe.txt";
    ASSERT_EQ(std::system(probe.c_str()), 0);
    std::vector<unsigned char> text = ReadFileBytes(dir + "/probe.txt");
    std::string s(text.begin(), text.end());
    EXPECT_NE(s.find("video,800,600"), std::string::npos) << s;
    EXPECT_NE(s.find("audio"), std::string::npos) << s;
}
