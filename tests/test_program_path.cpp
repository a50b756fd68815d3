// test_program_path.cpp -- finding ffmpeg, the renderer and xdg-user-dir on PATH: the first
// executable file wins, and a relative entry names the folder the caller was in.
#include "helpers/fixtures.h"
#include "common/program_path.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Program(const std::string& path, mode_t mode)
{
    std::ofstream(path) << "#!/bin/sh\n";
    chmod(path.c_str(), mode);
}

struct ProgramPath : ::testing::Test {
    std::string dir, oldPath;
    char* oldFolder = nullptr;
    void SetUp() override
    {
        dir = MakeTempDir("program-path");
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        oldFolder = getcwd(nullptr, 0);
        for (const char* sub : {"/a", "/b", "/c", "/c/tool"})
            mkdir((dir + sub).c_str(), 0755);
        Program(dir + "/a/tool", 0644);      // not executable
        Program(dir + "/b/tool", 0755);
        Program(dir + "/a/other", 0755);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        if (oldFolder && chdir(oldFolder) != 0)
            ADD_FAILURE() << "cannot go back to " << oldFolder;
        std::free(oldFolder);
    }
};

} // namespace

TEST_F(ProgramPath, TheFirstExecutableFileWins)
{
    struct Case {
        std::string path, name, want;
    } cases[] = {
        {dir + "/a:" + dir + "/b", "tool", dir + "/b/tool"},            // a's is not executable
        {dir + "/c:" + dir + "/b", "tool", dir + "/b/tool"},            // c's is a folder
        {dir + "/a:" + dir + "/b", "other", dir + "/a/other"},
        {dir + "/b:" + dir + "/a", "other", dir + "/a/other"},
        {dir + "/a:" + dir + "/c", "tool", ""},
        {dir + "/nothing", "tool", ""},
    };
    for (const Case& c : cases) {
        setenv("PATH", c.path.c_str(), 1);
        EXPECT_EQ(FindOnPath(c.name), c.want) << c.path << " " << c.name;
    }
}

TEST_F(ProgramPath, ARelativeEntryIsTheCurrentFolderMadeAbsolute)
{
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char* here = getcwd(nullptr, 0);
    std::string real = here;     // the temporary folder with its links resolved
    std::free(here);
    struct Case {
        const char* path;
        std::string folder, want;
    } cases[] = {
        {"a:b", real, real + "/b/tool"},
        {":" , real + "/b", real + "/b/tool"},         // an empty entry is the folder itself
        {"a::b", real, real + "/b/tool"},
        {"../b", real + "/a", real + "/a/../b/tool"},
    };
    for (const Case& c : cases) {
        setenv("PATH", c.path, 1);
        ASSERT_EQ(chdir(c.folder.c_str()), 0);
        EXPECT_EQ(FindOnPath("tool"), c.want) << c.path << " in " << c.folder;
    }
}
