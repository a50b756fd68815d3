// test_data_folder.cpp -- what a data folder lacks, as the warning for --data names it: the
// real data/ whole, an empty folder, and copies of data/ with files taken away or replaced
// by what is not a file.
#include "helpers/fixtures.h"
#include "show/data_folder.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// A copy of the real data folder, without the files named in `gone`.
std::string DataWithout(const std::string& tag, const std::vector<std::string>& gone)
{
    std::string dir = MakeTempDir(tag);
    std::vector<std::string> names = {"music.xm", "bang.ogg", "silbido.ogg", "bang1.ogg", "tick.ogg", "chime.ogg"};
    for (int k = 0; k <= 120; k++)
        names.push_back("mess" + std::to_string(k) + ".png");
    for (const std::string& name : names) {
        bool skip = false;
        for (const std::string& g : gone)
            skip = skip || g == name;
        if (!skip) {
            EXPECT_TRUE(WriteFileBytes(dir + "/" + name, ReadFileBytes(SourcePath("data/" + name)))) << name;
        }
    }
    return dir;
}

} // namespace

TEST(DataFolder, TheRealDataLacksNothing)
{
    EXPECT_EQ(MissingDataFiles(SourcePath("data"), false), "");
    EXPECT_EQ(MissingDataFiles(SourcePath("data"), true), "");
}

TEST(DataFolder, AnEmptyFolderLacksEverySoundAndEveryPattern)
{
    std::string dir = MakeTempDir("data-empty");
    EXPECT_EQ(MissingDataFiles(dir, false),
              "music.xm, bang.ogg, silbido.ogg, bang1.ogg and 121 of the 121 patterns (mess0.png .. mess120.png)");
    // The midnight's two sounds only with --midnight.
    EXPECT_EQ(MissingDataFiles(dir, true), "music.xm, bang.ogg, silbido.ogg, bang1.ogg, tick.ogg, chime.ogg and 121 "
                                           "of the 121 patterns (mess0.png .. mess120.png)");
}

TEST(DataFolder, EachGapIsNamedAndWhatIsNoFileCountsAsMissing)
{
    struct Case {
        std::vector<std::string> gone;
        std::string folderInstead;     // made a folder under this name
        bool midnight;
        std::string says;
    };
    const Case cases[] = {
        {{"music.xm"}, "", false, "music.xm"},
        {{"bang1.ogg", "mess7.png"}, "", false, "bang1.ogg and 1 of the 121 patterns (mess0.png .. mess120.png)"},
        {{"mess0.png", "mess120.png"}, "mess60.png", false, "3 of the 121 patterns (mess0.png .. mess120.png)"},
        {{"tick.ogg"}, "", false, ""},
        {{"tick.ogg"}, "", true, "tick.ogg"},
        {{}, "silbido.ogg", false, "silbido.ogg"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::vector<std::string> gone = c.gone;
        if (!c.folderInstead.empty())
            gone.push_back(c.folderInstead);
        std::string dir = DataWithout("data-gaps-" + std::to_string(n++), gone);
        if (!c.folderInstead.empty()) {
            ASSERT_EQ(mkdir((dir + "/" + c.folderInstead).c_str(), 0755), 0);
        }
        EXPECT_EQ(MissingDataFiles(dir, c.midnight), c.says) << c.says;
    }
}
