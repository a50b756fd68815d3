// nivaflare-render, the real binary, and what its outputs are afterwards: whole, or as they
// were. A run that fails or is stopped leaves every file that was there untouched and no
// new file or folder; what cannot work is refused before the show runs; streams work.
#include "helpers/fixtures.h"
#include "helpers/render_tool.h"
#include "helpers/case_name.h"
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Builds the string from the whole byte range, so zero bytes survive and two files compare equal
// only when their bytes do.
std::string Text(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Asks for both programs because VideoFrames needs ffprobe. It searches with the test's own PATH,
// not with one a test hands to the renderer.
bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0; }

// One row of `keeps`. The strings must not be null: mountSize is tested by its first character,
// and the others are pasted into a script or a message.
struct KeepCase {
    const char* name;
    const char* mountSize;      // a tmpfs of this size on $D (skipped where mounts are not allowed); "" none
    // Pasted into the script unquoted, so the shell expands $D and splits the words.
    const char* args;           // the renderer's options; $D holds old.wav, old.jsonl, frames/frame-00001.png
    int stopWith;               // a signal sent two seconds in; 0 none
    // The script's exit status, which is the renderer's own: 128 plus the signal number for a
    // stopped run, such as 143 for SIGTERM (15).
    int status;
    const char* says;
};

// googletest finds this by argument-dependent lookup, so it has to stay in KeepCase's namespace.
// Without it a failing row is shown as the raw bytes of the struct.
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

// Empty, as it only carries the parameter type. Each row is a test of its own, so a skipped mount
// row does not skip the others.
class RenderKeeps : public ::testing::TestWithParam<KeepCase> {};

// The folder's names and every file's bytes, before and after, from inside the mount
// namespace (its mounts vanish with it).
TEST_P(RenderKeeps, AFailedOrStoppedRunLeavesEveryFileAsItWas)
{
    const KeepCase& c = GetParam();
    bool mount = c.mountSize[0] != '\0';
    if (mount && !PrivateMountsWork())
        GTEST_SKIP() << "cannot mount a tmpfs in a private mount namespace here (needs root): " << c.name;
    std::string dir = MakeTempDir("render-keeps");
    // $T lies beside $D, so temporary files neither use up the small tmpfs nor show in the listing
    // of $D. The cd makes ./no-such-folder a name in this fresh folder, where only d and t exist.
    std::string script = "D=" + dir + "/d; T=" + dir + "/t; mkdir -p $D $T; cd " + dir + "\n";
    // The mount comes before the old files are written, because a mount hides what its folder
    // held. Status 99 tells a failed mount from the statuses the rows expect.
    if (mount)
        script += std::string("mount -t tmpfs -o size=") + c.mountSize + " tmpfs $D || exit 99\n";
    // state prints the names first, then the three files' contents. Its ls -A also shows names
    // that begin with a dot, so a hidden half-written output counts as a change. The cd is in a
    // subshell and leaves the script's folder alone, and before.txt lies outside $D, so it is not
    // in its own listing and needs no room on the tmpfs.
    script += "printf 'old sound' > $D/old.wav; printf 'old trace' > $D/old.jsonl; mkdir $D/frames\n"
              "printf 'old frame' > $D/frames/frame-00001.png\n"
              "state() { (cd $D && ls -AR . && cat old.wav old.jsonl frames/frame-00001.png); }\n"
              "state > " + dir + "/before.txt\n";
    // The renderer runs in the background so that the script can signal it, and wait then yields
    // its status. A shell without job control starts background commands with SIGINT ignored, so
    // the Ctrl+C row also depends on the renderer installing its own handler.
    if (c.stopWith)
        script += std::string("TMPDIR=$T \"$RENDER\" ") + c.args + " & pid=$!\nsleep 2; kill -" +
                  std::to_string(c.stopWith) + " $pid; wait $pid; rc=$?\n";
    else
        script += std::string("TMPDIR=$T \"$RENDER\" ") + c.args + "; rc=$?\n";
    // rc was saved before this because state and ls replace $?. The final exit hands it to
    // out.status.
    script += "state > " + dir + "/after.txt; ls -A $T > " + dir + "/t.txt; exit $rc\n";
    RenderOutcome out = RunRendererScript(script, mount);
    // Ends the test here, since after a failed mount the script stopped before the renderer ran
    // and there is nothing to compare.
    ASSERT_NE(out.status, 99) << "the tmpfs mount failed";
    EXPECT_EQ(out.status, c.status) << out.errors;
    EXPECT_EQ(out.ErrorLines(), 1) << out.errors;
    EXPECT_NE(out.errors.find(c.says), std::string::npos) << out.errors;
    // One comparison covers names and contents: a leftover $D/pat adds a line to the listing, and
    // an overwritten old.wav changes the text after it.
    EXPECT_EQ(Text(dir + "/after.txt"), Text(dir + "/before.txt")) << "an old file changed or a new one stayed";
    EXPECT_EQ(Text(dir + "/t.txt"), "") << "a temporary file is left in TMPDIR";
}

const KeepCase keeps[] = {
    // The data folder is checked before any output is opened.
    {"a missing data folder", "",
     "--data ./no-such-folder --frames 10 --wav $D/old.wav --trace $D/old.jsonl --png $D/frames --video $D/v.mp4 "
     "--patterns-out $D/pat",
     0, 1, "cannot enter the data directory ./no-such-folder"},
    {"Ctrl+C", "", "--frames 100000 --wav $D/old.wav --trace $D/old.jsonl --png $D/frames --png-frames 1-3000",
     SIGINT, 128 + SIGINT, "stopped by SIGINT"},
    {"SIGTERM", "", "--frames 100000 --wav $D/old.wav --trace $D/old.jsonl --png $D/new --patterns-out $D/pat",
     SIGTERM, 128 + SIGTERM, "stopped by SIGTERM"},
    {"a WAV over an old one on a full disk", "2m", "--frames 100000 --wav $D/old.wav", 0, 1,
     "old.wav: No space left on device"},
    {"a trace over an old one on a full disk", "1m", "--frames 3000 --trace $D/old.jsonl", 0, 1,
     "old.jsonl: No space left on device"},
    {"patterns on a full disk", "64k", "--frames 1 --patterns-out $D/pat", 0, 1, "No space left on device"},
};
INSTANTIATE_TEST_SUITE_P(Outputs, RenderKeeps, ::testing::ValuesIn(keeps), CaseName());

// What cannot work is refused at once, in one line with exit 2, and nothing is written.
TEST(RenderOutputs, WhatCannotBeFinishedIsRefusedBeforeTheShow)
{
    std::string dir = MakeTempDir("render-refused");
    // The FIFO has no reader, and a plain open for writing would wait for one. The rows that name
    // it therefore need the renderer to look at the kind of file before it opens anything.
    ASSERT_EQ(std::system(("mkdir " + dir + "/folder && mkfifo " + dir + "/fifo").c_str()), 0);
    // With .mp4 added the name is 260 bytes, over the limit of 255.
    std::string longName(256, 'v');
    struct Case {
        std::string env, args, says;
    } cases[] = {
        {"", "--video " + dir + "/v.m3u8", "a list of files"},
        {"", "--video " + dir + "/V.MPD", "a list of files"},
        {"", "--png " + dir + "/p --png-frames 99999 --frames 10", "--png-frames asks for frame 99999"},
        {"", "--png " + dir + "/p --png-frames 5-11 --frames 10", "past the last of 10"},
        {"", "--video " + dir + "/folder/", "is a folder"},
        {"", "--wav " + dir + "/folder", "is a folder"},
        {"", "--png " + dir + "/fifo", "is not a folder"},
        {"", "--video " + dir + "/" + longName + ".mp4", "longer than 255 bytes"},
        {"", "--video " + dir + "/fifo", "is not a file"},
        {"", "--video -", "is not a file"},
        {"", "--wav " + dir + "/fifo --video " + dir + "/v.mp4", "is a stream"},
        {"", "--greeting-file ''", "bad value '' for --greeting-file"},
    };
    // The checks in the loop are EXPECTs, so one failing row does not hide the rows after it.
    for (const Case& c : cases) {
        RenderOutcome out = RunRenderer(c.args, c.env);
        EXPECT_EQ(out.status, 2) << c.args << ": " << out.errors;
        EXPECT_EQ(out.ErrorLines(), 1) << c.args << ": " << out.errors;
        EXPECT_NE(out.errors.find(c.says), std::string::npos) << c.args << ": " << out.errors;
        // Position 0 means the message starts with the program's name; an absent name gives npos
        // and fails as well.
        EXPECT_EQ(out.errors.find("nivaflare-render: "), 0u) << "the program names itself: " << out.errors;
    }
    // The two entries are those made above, so an output, a folder or a hidden temporary file left
    // by one of the rows would show up here.
    EXPECT_EQ(FolderListing(dir), "fifo folder") << "nothing was written";
    EXPECT_EQ(FolderListing(dir + "/folder"), "");
}

TEST(RenderOutputs, VideoPiecesAreOneToSixteenElseOneLineAndExitTwo)
{
    std::string dir = MakeTempDir("render-pieces");
    // 0 and 17 lie just outside the range. "2abc" and " 2" are values a lenient number parser
    // would read as 2, and "" shows that a variable set to nothing is refused too. The single
    // quotes below carry the blank and the empty value through the shell.
    for (const char* bad : {"0", "-1", "abc", "100", "17", "2abc", "", " 2"}) {
        RenderOutcome out = RunRenderer("--frames 10 --video " + dir + "/v.mp4",
                                        std::string("NIVAFLARE_VIDEO_PIECES='") + bad + "'");
        EXPECT_EQ(out.status, 2) << "'" << bad << "': " << out.errors;
        EXPECT_EQ(out.ErrorLines(), 1) << out.errors;
        EXPECT_NE(out.errors.find("NIVAFLARE_VIDEO_PIECES takes a number of pieces from 1 to 16"), std::string::npos)
            << out.errors;
    }
    // Checked before the good values write their videos into the same folder. The refusals need no
    // ffmpeg, so they are tested even where the rest is skipped.
    EXPECT_EQ(FolderListing(dir), "");
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is installed by make setup";
    // The two ends of the range, both accepted. Only the exit status is checked here.
    for (const char* good : {"1", "16"}) {
        RenderOutcome out = RunRenderer("--frames 40 --video " + dir + "/v" + good + ".mp4",
                                        std::string("NIVAFLARE_VIDEO_PIECES=") + good);
        EXPECT_EQ(out.status, 0) << good << ": " << out.errors;
    }
}

// -count_frames makes ffprobe decode the video and count, so the result does not rest on a number
// in the file's header. A failed ffprobe gives -1 and output without a number gives 0, neither of
// which a caller expects. The path goes into the command unquoted, so it may not hold blanks. The
// .count file stays beside the video and shows in later listings of that folder.
int VideoFrames(const std::string& path)
{
    std::string count = "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                        "-of csv=p=0 " + path + " > " + path + ".count";
    if (std::system(count.c_str()) != 0)
        return -1;
    return std::atoi(Text(path + ".count").c_str());
}

// However short: a piece of a frame or two is still a file ffmpeg can join.
TEST(RenderOutputs, AVideoOfOneToFiveFramesHasEveryFrame)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-short");
    for (const char* pieces : {"", "NIVAFLARE_VIDEO_PIECES=2"})
        for (int frames = 1; frames <= 5; frames++) {
            // The "-2" suffix keeps the second round from writing over the first round's videos,
            // whose success could otherwise hide a failure.
            std::string video = dir + "/v" + std::to_string(frames) + (pieces[0] ? "-2" : "") + ".mp4";
            RenderOutcome out = RunRenderer("--frames " + std::to_string(frames) + " --fps 75 --video " + video, pieces);
            ASSERT_EQ(out.status, 0) << frames << " frames " << pieces << ": " << out.errors;
            // The pass that sees the end of the run presents a frame too, so --frames 1 gives 2
            // frames and --frames 5 gives 6.
            EXPECT_EQ(VideoFrames(video), frames + 1) << frames << " frames " << pieces;
        }
}

// A WAV into a pipe or a FIFO keeps its streaming header; every sample arrives.
TEST(RenderOutputs, AWavIntoAStreamHasAStreamingHeaderAndEverySample)
{
    std::string dir = MakeTempDir("render-stream");
    const int frames = 10;
    // The 44-byte header, then 588 stereo samples of 4 bytes for each of 11 presents: 44 + 11 *
    // 2352 = 25916.
    const size_t bytes = 44 + (size_t)(frames + 1) * 588 * 4;
    struct Case {
        const char* name;
        // A pipeline's status is that of its last command, here cat, so the first two scripts pass
        // the renderer's status through a file. In the FIFO script the reader starts first,
        // because the renderer's open waits for one. The wait lets cat finish its copy before the
        // size is read, and rc keeps the status that wait would replace.
        std::string script;
    } cases[] = {
        {"a pipe", "{ \"$RENDER\" --frames 10 --wav /dev/stdout; echo $? > " + dir + "/rc1; } | cat > " + dir +
                       "/s1.wav; exit $(cat " + dir + "/rc1)"},
        {"-", "{ \"$RENDER\" --frames 10 --wav -; echo $? > " + dir + "/rc2; } | cat > " + dir + "/s2.wav; exit $(cat " +
                  dir + "/rc2)"},
        {"a FIFO", "mkfifo " + dir + "/fifo; cat " + dir + "/fifo > " + dir + "/s3.wav & \"$RENDER\" --frames 10 --wav " +
                       dir + "/fifo; rc=$?; wait; exit $rc"},
    };
    // Counts along with the rows, so the first script must write s1.wav, the second s2.wav and the
    // third s3.wav.
    int k = 1;
    for (const Case& c : cases) {
        RenderOutcome out = RunRendererScript(c.script);
        EXPECT_EQ(out.status, 0) << c.name << ": " << out.errors;
        std::vector<unsigned char> wav = ReadFileBytes(dir + "/s" + std::to_string(k++) + ".wav");
        // An ASSERT, because the lines below index into the header and would read past the end of
        // a short file.
        ASSERT_EQ(wav.size(), bytes) << c.name;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // Offsets 4 and 40 hold the RIFF size and the data size. A stream cannot be rewound to
        // fill them in, so both stay at the largest value. The AND of four bytes is 0xFF only if
        // each of them is 0xFF.
        for (int at : {4, 40})
            EXPECT_EQ(wav[at] & wav[at + 1] & wav[at + 2] & wav[at + 3], 0xFF) << c.name << ": sizes of a stream";
    }
    // A file still gets its true sizes.
    ASSERT_EQ(RunRenderer("--frames 10 --wav " + dir + "/file.wav").status, 0);
    std::vector<unsigned char> wav = ReadFileBytes(dir + "/file.wav");
    ASSERT_EQ(wav.size(), bytes);
    // The data size is little-endian: 25872 is 0x6510, stored as 10 65 00 00. The cast keeps the
    // top byte's shift by 24 out of signed arithmetic.
    EXPECT_EQ(wav[40] | wav[41] << 8 | wav[42] << 16 | (uint32_t)wav[43] << 24, bytes - 44);
}

// Where the temporary files go and how long a name is: the whole show works, not fails at its end.
TEST(RenderOutputs, ARelativeTmpdirAndALongNameWork)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-names");
    std::string longName = std::string(251, 'n') + ".mp4";     // 255 bytes: the hidden name must be cut
    // The renderer works inside the data folder, so a relative TMPDIR has to be resolved against
    // the folder it was started in. The && makes status 0 mean that both runs succeeded.
    RenderOutcome out = RunRendererScript("cd " + dir + " && mkdir tmp && TMPDIR=tmp \"$RENDER\" --frames 60 --fps 75 --video v.mp4 "
                                          "&& \"$RENDER\" --frames 60 --video " + longName);
    EXPECT_EQ(out.status, 0) << out.errors;
    EXPECT_EQ(VideoFrames(dir + "/v.mp4"), 61);
    EXPECT_EQ(FolderListing(dir + "/tmp"), "");
    // VideoFrames cannot be used on this name, as .count would bring it to 261 bytes, so the test
    // only asks that the file has content.
    EXPECT_EQ(ReadFileBytes(dir + "/" + longName).empty(), false);
    // A TMPDIR that is not a folder fails before the show.
    std::string file = dir + "/plain";
    ASSERT_TRUE(WriteFileBytes(file, {1}));
    out = RunRenderer("--frames 60 --video " + dir + "/w.mp4", "TMPDIR=" + file);
    // Status 1, not 2: the options themselves are well formed, and it is the place for temporary
    // files that fails.
    EXPECT_EQ(out.status, 1) << out.errors;
    EXPECT_NE(out.errors.find("cannot make a temporary file in " + file), std::string::npos) << out.errors;
}

// A stand-in ffmpeg in a folder of its own: `body` is its shell script.
std::string FakeFfmpeg(const std::string& dir, const std::string& body)
{
    std::string bin = dir + "/bin";
    std::filesystem::create_directories(bin);
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before anything tries to run it.
    std::ofstream(bin + "/ffmpeg") << "#!/bin/sh\n" << body << "\n";
    // A new file has no execute bit, and a PATH search needs one. The add option leaves the other
    // permission bits as they are.
    std::filesystem::permissions(bin + "/ffmpeg", std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    // The folder, not the program: callers put it in front of $PATH so that this ffmpeg is found
    // first.
    return bin;
}

TEST(RenderOutputs, AnFfmpegThatWritesNothingIsAFailure)
{
    std::string dir = MakeTempDir("render-nothing"), out = MakeTempDir("render-nothing-out");
    // It reads all its input and reports success, so neither a broken pipe nor an exit status
    // gives it away. Only a look at the output can.
    std::string bin = FakeFfmpeg(dir, "cat >/dev/null; exit 0");
    RenderOutcome result = RunRenderer("--frames 60 --video " + out + "/v.mp4", "PATH=" + bin + ":$PATH");
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_NE(result.errors.find("ffmpeg wrote nothing for " + out + "/v.mp4"), std::string::npos) << result.errors;
    EXPECT_EQ(FolderListing(out), "");
}

// An empty PATH entry is the folder the renderer starts in, never the data folder it runs in.
TEST(RenderOutputs, FfmpegIsFoundBeforeTheDataFolderIsEntered)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-path"), data = dir + "/data", start = dir + "/start";
    // Links to the real data files make a usable data folder in which a false ffmpeg can be
    // planted without touching the source tree.
    ASSERT_EQ(std::system(("mkdir " + data + " " + start + " && ln -s " + SourcePath("data") + "/* " + data).c_str()), 0);
    // If this one runs it leaves a file named ran beside data and start, and it fails, so both the
    // listing and the exit status would tell.
    std::ofstream(data + "/ffmpeg") << "#!/bin/sh\ntouch " << dir << "/ran\nexit 1\n";
    ASSERT_EQ(std::system(("chmod +x " + data + "/ffmpeg").c_str()), 0);
    // The leading colon is the empty entry. The start folder holds no ffmpeg, so the search moves
    // on to the real one; done after entering the data folder, the same search would find the
    // planted script.
    RenderOutcome out = RunRendererScript("cd " + start + " && PATH=\":$PATH\" \"$RENDER\" --data " + data +
                                          " --frames 30 --fps 75 --video v.mp4");
    EXPECT_EQ(out.status, 0) << out.errors;
    EXPECT_EQ(FolderListing(dir), "data start") << "the data folder's ffmpeg ran";
    EXPECT_EQ(VideoFrames(start + "/v.mp4"), 31);
}

// A piece whose ffmpeg stops taking frames fails within its time limit, and its ffmpeg is killed.
TEST(RenderOutputs, AStalledFfmpegFailsInTimeAndIsKilled)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-stall"), out = MakeTempDir("render-stall-out");
    // A TMPDIR of its own also marks this run's processes, as children inherit it and can be found
    // by it afterwards.
    std::string temp = MakeTempDir("render-stall-tmp");
    // Only calls that read frames from pipe:0 stall; the others go to the real ffmpeg. exec
    // replaces the shell, so a kill sent to the started process hits sleep itself. Without it the
    // shell could die and leave a sleep behind for ten minutes.
    std::string bin = FakeFfmpeg(dir, "case \"$*\" in *pipe:0*) exec sleep 600;; esac\nexec /usr/bin/ffmpeg \"$@\"");
    RenderOutcome result = RunRenderer("--frames 3000 --video " + out + "/v.mp4",
                                       "NIVAFLARE_VIDEO_PIECES=2 TMPDIR=" + temp + " PATH=" + bin + ":$PATH");
    EXPECT_EQ(result.status, 1) << result.errors;
    // Two pieces may stall together, yet the user gets a single line.
    EXPECT_EQ(result.ErrorLines(), 1) << result.errors;
    EXPECT_NE(result.errors.find("ffmpeg took no frame of frames"), std::string::npos) << result.errors;
    EXPECT_EQ(ProcessesWithEnvironment("TMPDIR=" + temp, 3000), 0) << "a stalled ffmpeg was left running";
    EXPECT_EQ(FolderListing(out), "");
}

// A stopped (SIGSTOP) real ffmpeg: SIGTERM still ends the renderer at once, every piece's
// ffmpeg with it, none left to init.
TEST(RenderOutputs, StoppingWithAStoppedFfmpegKillsIt)
{
    if (!HaveFfmpeg())
        GTEST_SKIP() << "ffmpeg is installed by make setup";
    std::string dir = MakeTempDir("render-sigstop"), out = MakeTempDir("render-sigstop-out");
    std::string temp = MakeTempDir("render-sigstop-tmp");
    pid_t render = RenderStart("--frames 20000 --video " + out + "/v.mp4", "NIVAFLARE_VIDEO_PIECES=3 TMPDIR=" + temp,
                               dir + "/errors.txt");
    pid_t ffmpeg = DescendantNamed(render, "ffmpeg", 60000);
    ASSERT_GT(ffmpeg, 0) << "ffmpeg never started";
    kill(ffmpeg, SIGSTOP);
    ASSERT_TRUE(PollFor(60000, [&] { return PipeFull(ffmpeg, 0); })) << "the frames never filled the stopped ffmpeg's pipe";
    kill(render, SIGTERM);
    RenderOutcome result = RenderWait(render, dir + "/errors.txt");
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.errors;
    // A piece that stops kills its ffmpeg before it ends, and the renderer ends after its
    // pieces. One that waited out its kill instead would be killed itself, leaving its
    // stopped ffmpeg behind.
    EXPECT_FALSE(ProcessAlive(ffmpeg)) << "the piece did not stop its ffmpeg itself";
    EXPECT_EQ(ProcessesWithEnvironment("TMPDIR=" + temp, 3000), 0) << "an ffmpeg outlived the renderer";
    EXPECT_EQ(FolderListing(out), "");
}

} // namespace
