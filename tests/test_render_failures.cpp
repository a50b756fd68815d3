// nivaflare-render, the real binary, when writing fails: a full disk or /dev/full, ffmpeg
// failing or killed, Ctrl+C and SIGTERM during a video. Each is exit 1 (a signal: 128 + its
// number) with one line saying what failed, and no temporary or unfinished file left.
#include "helpers/fixtures.h"
#include "helpers/render_tool.h"
#include "helpers/case_name.h"
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether `dir`'s file system makes files with no name (O_TMPFILE); the video is joined
// into one there, and into a hidden name elsewhere.
bool UnnamedFilesIn(const std::string& dir)
{
    int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

// Whether process `pid` holds open a file that was made in `dir` and has no name there.
bool HoldsUnnamedFileIn(pid_t pid, const std::string& dir)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    for (int fd = 0; fd < 256; fd++) {
        char target[4096];
        ssize_t n = readlink((fds + std::to_string(fd)).c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        std::string link(target, (size_t)n);
        if (link.rfind(dir + "/", 0) == 0 && link.size() > 10 && link.compare(link.size() - 10, 10, " (deleted)") == 0)
            return true;
    }
    return false;
}

const long long FRAME_BYTES = 800LL * 600 * 3; // one frame into ffmpeg, 3 bytes a pixel

struct FailureCase {
    const char* name;
    const char* mountOn;        // "D" or "T": a tiny tmpfs there (skipped where mounts are not allowed); "" none
    const char* mountSize;      // tmpfs size
    const char* setup;          // shell lines before the run ($D, $T set)
    const char* args;           // the renderer's options
    const char* says;           // part of the one-line message
    const char* leftInD;        // what $D holds afterwards
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RenderFailure : public ::testing::TestWithParam<FailureCase> {};

// $D is the outputs' folder, $T the TMPDIR; both are listed after the run, from inside
// the mount namespace, since its mounts vanish with it.
TEST_P(RenderFailure, ExitsOneWithOneLineAndLeavesNothingUnfinished)
{
    const FailureCase& c = GetParam();
    bool mount = c.mountOn[0] != '\0';
    if (mount && !PrivateMountsWork())
        GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here (needs root): " << c.name;
    std::string dir = MakeTempDir("render-failure");
    std::string script = "D=" + dir + "/d; T=" + dir + "/t; mkdir -p $D $T\n";
    if (mount)
        script += std::string("mount -t tmpfs -o size=") + c.mountSize + " tmpfs $" + c.mountOn + " || exit 99\n";
    script += std::string(c.setup) + "\n";
    script += std::string("TMPDIR=$T \"$RENDER\" ") + c.args + "; rc=$?\n";
    script += "ls -A $D 2>/dev/null | tr '\\n' ' ' > " + dir + "/d.txt; ls -A $T 2>/dev/null > " + dir +
              "/t.txt; exit $rc\n";
    RenderOutcome out = RunRendererScript(script, mount);
    ASSERT_NE(out.status, 99) << "the tmpfs mount failed";
    EXPECT_EQ(out.status, 1) << out.errors;
    EXPECT_EQ(out.ErrorLines(), 1) << out.errors;
    EXPECT_NE(out.errors.find(c.says), std::string::npos) << out.errors;
    std::vector<unsigned char> d = ReadFileBytes(dir + "/d.txt");
    EXPECT_EQ(std::string(d.begin(), d.end()), c.leftInD);
    EXPECT_TRUE(ReadFileBytes(dir + "/t.txt").empty()) << "a temporary file is left in TMPDIR";
}

const FailureCase fullDisk[] = {
    {"trace to /dev/full", "", "", "", "--frames 300 --trace /dev/full", "cannot write /dev/full: No space left on device", ""},
    {"wav to /dev/full", "", "", "", "--frames 300 --wav /dev/full", "cannot write /dev/full: No space left on device", ""},
    // The frames written before the disk filled go with the rest; an old frame stays.
    {"png over old frames on a full disk", "D", "300k", "echo old > $D/frame-00150.png",
     "--frames 160 --png $D --png-frames 150-160", "No space left on device", "frame-00150.png "},
    {"trace on a full disk", "D", "64k", "", "--frames 3000 --trace $D/t.jsonl", "t.jsonl: No space left on device",
     ""},
    {"png on a full disk", "D", "300k", "", "--frames 160 --png $D --png-frames 150-160",
     "frame-00151.png: No space left on device", ""},
    {"video on a full disk", "D", "300k", "", "--frames 600 --video $D/v.mp4", "No space left on device", ""},
    {"temporary sound on a full disk", "T", "300k", "", "--frames 600 --video $D/v.mp4",
     "cannot write the temporary sound file: No space left on device", ""},
};
INSTANTIATE_TEST_SUITE_P(FullDisk, RenderFailure, ::testing::ValuesIn(fullDisk), CaseName());

const FailureCase ffmpegFails[] = {
    {"missing folder", "", "", "", "--frames 60 --video $D/missing/v.mp4", "missing: No such file or directory", ""},
    {"read-only folder", "D", "1m", "mount -o remount,ro $D", "--frames 60 --video $D/v.mp4", "Read-only file system",
     ""},
    {"no such TMPDIR", "", "", "T=$D/none", "--frames 60 --video $D/v.mp4", "cannot make a temporary file in", ""},
    // ffmpeg refuses at once; the frames then meet a closed pipe. (A name no kind of video
    // has is refused before the show: test_render_formats.cpp.)
    {"ffmpeg refuses the output", "", "", "B=$D/../bin; mkdir -p $B; printf '#!/bin/sh\\necho \"Unknown encoder\" >&2\\nexit 1\\n' > $B/ffmpeg; chmod +x $B/ffmpeg; PATH=$B:$PATH",
     "--frames 300 --video $D/v.mp4", "ffmpeg could not make", ""},
};
INSTANTIATE_TEST_SUITE_P(Ffmpeg, RenderFailure, ::testing::ValuesIn(ffmpegFails), CaseName());

// Mid-video: the ffmpeg of a piece killed, the renderer making a piece killed, or the
// renderer sent SIGINT (Ctrl+C) or SIGTERM.
enum Victim { PIECE_FFMPEG, PIECE_RENDERER, RENDERER };

struct MidVideoCase {
    const char* name;
    Victim victim;
    int signo;
    int status;
    const char* says;
};

void PrintTo(const MidVideoCase& c, std::ostream* os) { *os << c.name; }

class RenderMidVideo : public ::testing::TestWithParam<MidVideoCase> {};

TEST_P(RenderMidVideo, StopsEveryPieceAndRemovesTheUnfinishedVideo)
{
    const MidVideoCase& c = GetParam();
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0) << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-midvideo"), out = MakeTempDir("render-midvideo-out");
    std::string temp = MakeTempDir("render-midvideo-tmp");
    pid_t render = RenderStart("--frames 20000 --video " + out + "/v.mp4", "NIVAFLARE_VIDEO_PIECES=3 TMPDIR=" + temp,
                               dir + "/errors.txt");
    pid_t ffmpeg = DescendantNamed(render, "ffmpeg", 60000);
    ASSERT_GT(ffmpeg, 0) << "ffmpeg never started";
    pid_t piece = ParentOf(ffmpeg);
    ASSERT_NE(piece, render) << "the frames are fed by a piece forked from the renderer";
    ASSERT_TRUE(PollFor(60000, [&] { return BytesWritten(piece) >= 2 * FRAME_BYTES; })) << "no frames flowed";
    if (UnnamedFilesIn(out)) {
        EXPECT_TRUE(HoldsUnnamedFileIn(render, out)) << "the video is begun beside its target, with no name yet";
        EXPECT_EQ(FolderListing(out), "") << "nothing is named before the video is whole";
    } else {
        EXPECT_NE(FolderListing(out), "") << "the video is written under a temporary name meanwhile";
    }
    kill(c.victim == PIECE_FFMPEG ? ffmpeg : c.victim == PIECE_RENDERER ? piece : render, c.signo);
    RenderOutcome result = RenderWait(render, dir + "/errors.txt");
    EXPECT_EQ(result.status, c.status) << result.errors;
    EXPECT_EQ(result.ErrorLines(), 1) << result.errors;
    EXPECT_NE(result.errors.find(c.says), std::string::npos) << result.errors;
    EXPECT_EQ(FolderListing(out), "") << "neither the video nor its temporary file may stay";
    EXPECT_EQ(FolderListing(temp), "") << "no temporary file may stay";
    // A piece's ffmpeg whose renderer was killed meets the end of its frames and ends.
    EXPECT_EQ(ProcessesWithEnvironment("TMPDIR=" + temp, 3000), 0) << "a piece or an ffmpeg outlived the renderer";
}

const MidVideoCase midVideo[] = {
    {"ffmpeg killed", PIECE_FFMPEG, SIGKILL, 1, "ffmpeg was killed by signal 9"},
    {"piece killed", PIECE_RENDERER, SIGKILL, 1, "was killed by signal 9"},
    {"Ctrl+C", RENDERER, SIGINT, 128 + SIGINT, "stopped by SIGINT; no video written"},
    {"SIGTERM", RENDERER, SIGTERM, 128 + SIGTERM, "stopped by SIGTERM; no video written"},
};
INSTANTIATE_TEST_SUITE_P(Signals, RenderMidVideo, ::testing::ValuesIn(midVideo), CaseName());

// Killed outright, the renderer can clean nothing up, but its pieces do not run on: each
// ends with it and stops its ffmpeg.
TEST(RenderKilled, ThePiecesAndTheirFfmpegsEndWithTheRenderer)
{
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0) << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-killed"), out = MakeTempDir("render-killed-out");
    std::string temp = MakeTempDir("render-killed-tmp");
    pid_t render = RenderStart("--frames 20000 --video " + out + "/v.mp4", "NIVAFLARE_VIDEO_PIECES=3 TMPDIR=" + temp,
                               dir + "/errors.txt");
    pid_t ffmpeg = DescendantNamed(render, "ffmpeg", 60000);
    ASSERT_GT(ffmpeg, 0) << "ffmpeg never started";
    pid_t piece = ParentOf(ffmpeg);
    ASSERT_TRUE(PollFor(60000, [&] { return BytesWritten(piece) >= 2 * FRAME_BYTES; })) << "no frames flowed";
    kill(render, SIGKILL);
    RenderWait(render, dir + "/errors.txt");
    EXPECT_EQ(ProcessesWithEnvironment("TMPDIR=" + temp, 5000), 0) << "a piece or an ffmpeg outlived the renderer";
    EXPECT_EQ(FolderListing(temp), "") << "the pieces' files are unlinked from the start";
}

// Killed outright during the final join, after ffmpeg has written the whole video: on a
// file system with unnamed files, nothing is left beside the target, not even for the next
// start to clear. A stand-in ffmpeg runs the real one for the join, counts the frames of
// what it wrote, and then holds on as long as the renderer lives.
TEST(RenderKilled, DuringTheJoinNothingIsLeftBesideTheTarget)
{
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1"), 0)
        << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-joinkill"), out = MakeTempDir("render-joinkill-out");
    std::string temp = MakeTempDir("render-joinkill-tmp"), bin = dir + "/bin", mark = dir + "/joined";
    if (!UnnamedFilesIn(out))
        GTEST_SKIP() << out << " has no unnamed files (O_TMPFILE); the video takes a hidden name there";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    // The real ffmpeg's path, taken now: the stand-in comes first on the renderer's PATH.
    ASSERT_EQ(std::system(("command -v ffmpeg > " + dir + "/real").c_str()), 0);
    std::vector<unsigned char> found = ReadFileBytes(dir + "/real");
    std::string real(found.begin(), found.end());
    while (!real.empty() && real.back() == '\n')
        real.pop_back();
    std::ofstream(bin + "/ffmpeg") << "#!/bin/sh\n"
        "case \" $* \" in *\" concat \"*) ;; *) exec " << real << " \"$@\" ;; esac\n"
        << real << " \"$@\" || exit $?\n"
        "for a; do last=$a; done\n"
        "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 \"$last\""
        " > \"$JOIN_MARK.part\" && mv \"$JOIN_MARK.part\" \"$JOIN_MARK\"\n"
        "while kill -0 $PPID 2>/dev/null; do sleep 0.05; done\n";
    ASSERT_EQ(chmod((bin + "/ffmpeg").c_str(), 0755), 0);
    pid_t render = RenderStart("--frames 300 --fps 75 --video " + out + "/v.mp4",
                               "PATH=" + bin + ":$PATH NIVAFLARE_VIDEO_PIECES=2 TMPDIR=" + temp + " JOIN_MARK=" + mark,
                               dir + "/errors.txt");
    ASSERT_TRUE(PollFor(120000, [&] { return access(mark.c_str(), F_OK) == 0 || !ProcessAlive(render); }));
    ASSERT_EQ(access(mark.c_str(), F_OK), 0) << "the join never finished: " << RenderWait(render, dir + "/errors.txt").errors;
    std::vector<unsigned char> count = ReadFileBytes(mark);
    EXPECT_EQ(std::atoi(std::string(count.begin(), count.end()).c_str()), 301) << "the joined video is whole";
    EXPECT_EQ(FolderListing(out), "") << "nothing is named before the renderer names it";
    kill(render, SIGKILL);
    RenderWait(render, dir + "/errors.txt");
    EXPECT_EQ(ProcessesWithEnvironment("TMPDIR=" + temp, 5000), 0) << "the join outlived the renderer";
    EXPECT_EQ(FolderListing(out), "") << "a kill during the join leaves nothing beside the target";
    EXPECT_EQ(FolderListing(temp), "");
}

} // namespace
