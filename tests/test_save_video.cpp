// test_save_video.cpp -- Save video's choices: the videos folder as xdg-user-dir gives it
// (and the same without it, from user-dirs.dirs), a name that is never one already there,
// and what the button says without ffmpeg.
#include "helpers/fixtures.h"
#include "show/save_video.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Save video helpers are tested here through the process environment, which serves as their
// input. SetUp remembers PATH, XDG_CONFIG_HOME and HOME, then points the last two into a fresh
// temporary directory, so the settings of whoever runs the tests play no part. A test then changes
// PATH to make the outside tools findable or not, and TearDown puts the three variables back for
// the tests that follow.
struct SaveVideo : ::testing::Test {
    std::string dir, oldPath, oldConfig, oldHome;
    void SetUp() override
    {
        dir = MakeTempDir("save-video");
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("HOME", (dir + "/home").c_str(), 1);
        mkdir((dir + "/config").c_str(), 0755);
        mkdir((dir + "/home").c_str(), 0755);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        // SetUp stores an unset variable as an empty string, so empty here means unset it again.
        if (oldConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        setenv("HOME", oldHome.c_str(), 1);
    }
    // Opening the stream truncates the file, so each case sees its own setting alone. The stream
    // is a temporary: it closes at the end of the statement, and the text is on disk before
    // VideosFolder reads it.
    void UserDirs(const std::string& line) { std::ofstream(dir + "/config/user-dirs.dirs") << "# made here\n" << line << "\n"; }
};

} // namespace

TEST_F(SaveVideo, TheVideosFolderIsXdgUserDirsWithOrWithoutTheTool)
{
    struct Case {
        const char* line;
        std::string want;
    };
    const Case cases[] = {
        {"XDG_VIDEOS_DIR=\"$HOME/Filme\"", dir + "/home/Filme"},
        {"XDG_VIDEOS_DIR=\"/srv/clips\"", "/srv/clips"},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"", dir + "/home"},   // none set: home
    };
    ASSERT_EQ(std::system("command -v xdg-user-dir >/dev/null"), 0) << "xdg-user-dirs is installed by make setup";
    for (const Case& c : cases) {
        UserDirs(c.line);
        setenv("PATH", oldPath.c_str(), 1);
        EXPECT_EQ(VideosFolder(), c.want) << c.line << ", by xdg-user-dir";
        // This directory is never made, so a search along PATH finds no tool at all.
        setenv("PATH", (dir + "/nothing").c_str(), 1);
        EXPECT_EQ(VideosFolder(), c.want) << c.line << ", read by the program";
    }
}

TEST_F(SaveVideo, ANameAlreadyThereIsNeverTaken)
{
    std::string videos = dir + "/videos";
    mkdir(videos.c_str(), 0755);
    EXPECT_EQ(FreeVideoName(videos, 2027), videos + "/nivaflare-2027.mp4");
    std::ofstream(videos + "/nivaflare-2027.mp4") << "x";
    EXPECT_EQ(FreeVideoName(videos, 2027), videos + "/nivaflare-2027-2.mp4");
    std::ofstream(videos + "/nivaflare-2027-2.mp4") << "x";
    // A check that follows links would call this name free, since the link's target does not
    // exist.
    EXPECT_EQ(symlink("/nonexistent", (videos + "/nivaflare-2027-3.mp4").c_str()), 0);   // a dangling link too
    EXPECT_EQ(FreeVideoName(videos, 2027), videos + "/nivaflare-2027-4.mp4");
    EXPECT_EQ(FreeVideoName(videos, 2028), videos + "/nivaflare-2028.mp4");
}

TEST_F(SaveVideo, WithoutFfmpegTheButtonSaysHowToGetIt)
{
    setenv("PATH", (dir + "/nothing").c_str(), 1);
    EXPECT_EQ(VideoSaveProblem(), "Video: apt install ffmpeg");
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null"), 0);
    // The same call gave a problem a moment ago, so the answer has to follow the current PATH and
    // not be remembered.
    EXPECT_EQ(VideoSaveProblem(), "") << "ffmpeg here, and the build's renderer";
}
