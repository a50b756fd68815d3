// The pattern table built from small pattern pictures of our own: centring, the
// full field, pictures too large, missing files, and the 5-6-5 colour bands.
#include "effects/burst_patterns.h"
#include "helpers/fixtures.h"
#include "helpers/show_run.h"
#include "kit/kit.h"
#include "kit/offscreen.h"
#include "show/state.h"
#include <gtest/gtest.h>
#include <unistd.h>

// Runs LoadBurstPatterns on PNG pictures made for each test and checks which spark class lands in
// which table cell. SetUp makes a temporary folder and opens an offscreen 16-bit screen. A test
// then calls Write for each picture it needs and Load once, and reads BurstPatternTable directly
// or through Cells. Write must come before Load, since the loader only finds pictures already on
// disk.
struct Patterns : ::testing::Test {
    std::string dir, oldCwd;
    void SetUp() override
    {
        dir = MakeTempDir("patterns");
        ASSERT_FALSE(dir.empty());
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd = buf;
        kit::OffscreenBegin(kit::OffscreenOptions{});
        ASSERT_NE(VideoInit(), 0);
        ASSERT_NE(VideoOpenScreen(800, 600, 16, "t"), 0);
        ResetShowState();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order. The final chdir also covers a test that stopped while
        // still inside the picture folder.
        KitShutdown();
        kit::OffscreenEnd();
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    }
    // A w x h picture, black but for the given pixels, written as pattern n.
    void Write(int n, int w, int h, std::vector<std::tuple<int, int, int, int, int>> pixels)
    {
        std::vector<unsigned char> rgb((size_t)w * h * 3, 0);
        for (auto [x, y, r, g, b] : pixels) {
            // Rows are packed without padding, three bytes a pixel: in a 10-wide picture, pixel
            // (9, 3) starts at byte (3 * 10 + 9) * 3 = 117.
            size_t i = ((size_t)y * w + x) * 3;
            rgb[i] = (unsigned char)r;
            rgb[i + 1] = (unsigned char)g;
            rgb[i + 2] = (unsigned char)b;
        }
        ASSERT_TRUE(WritePngRgb(dir + "/mess" + std::to_string(n) + ".png", rgb, w, h));
    }
    void Load()
    {
        // The loader is given no path, so the picture folder has to be the current directory while
        // it runs.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        LoadBurstPatterns();
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    }
    static int Cells(int pattern)
    {
        // Counts the whole 129 x 49 layer, including the spare last column and row, so a stray
        // cell outside the picture area shows up in the total.
        int n = 0;
        for (int c = 0; c < 129; c++)
            for (int r = 0; r < 49; r++)
                n += BurstPatternTable[c][r][pattern] != 0;
        return n;
    }
};

TEST_F(Patterns, SmallPicturesAreCentredWithTheOddSpareToTheRightAndBottom)
{
    // corners of a 10 x 4 and an 11 x 5 picture, in four colours
    Write(0, 10, 4, {{0, 0, 255, 0, 0}, {9, 0, 0, 255, 0}, {0, 3, 0, 0, 255}, {9, 3, 255, 255, 255}});
    Write(1, 11, 5, {{0, 0, 255, 0, 0}, {10, 4, 255, 255, 0}});
    Load();
    // The offsets are (128 - 10) >> 1 = 59 and (48 - 4) >> 1 = 22, so the far corner (9, 3) lands
    // on column 68, row 25.
    EXPECT_EQ(BurstPatternTable[59][22][0], SPARK_RED);
    EXPECT_EQ(BurstPatternTable[68][22][0], SPARK_GREEN);
    EXPECT_EQ(BurstPatternTable[59][25][0], SPARK_BLUE);
    EXPECT_EQ(BurstPatternTable[68][25][0], SPARK_WHITE);
    EXPECT_EQ(Cells(0), 4);
    // Odd sizes round down: (128 - 11) >> 1 = 58 and (48 - 5) >> 1 = 21, leaving 59 free columns
    // on the right against 58 on the left.
    EXPECT_EQ(BurstPatternTable[58][21][1], SPARK_RED);
    EXPECT_EQ(BurstPatternTable[68][25][1], SPARK_YELLOW);
    EXPECT_EQ(Cells(1), 2);
}

TEST_F(Patterns, AFullSizePictureFillsTheWholeField)
{
    std::vector<std::tuple<int, int, int, int, int>> px;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 128; x++)
            px.emplace_back(x, y, 255, 0, 255);
    Write(5, 128, 48, px);
    Load();
    EXPECT_EQ(Cells(5), 128 * 48);
    EXPECT_EQ(BurstPatternTable[0][0][5], SPARK_MAGENTA);
    EXPECT_EQ(BurstPatternTable[127][47][5], SPARK_MAGENTA);
    // The field is 128 x 48 inside a 129 x 49 table, so column 128 must stay empty even for a full
    // picture.
    for (int r = 0; r < 49; r++)
        EXPECT_EQ(BurstPatternTable[128][r][5], 0);
}

TEST_F(Patterns, APictureLargerThanTheFieldWritesOnlyInsideItsOwnLayer)
{
    std::vector<std::tuple<int, int, int, int, int>> px;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 300; x++)
            px.emplace_back(x, y, 0, 255, 255);
    Write(7, 300, 100, px);
    Load();
    // ox = (128 - 300) >> 1 = -86, oy = (48 - 100) >> 1 = -26: the middle of the
    // picture fills the field exactly.
    EXPECT_EQ(Cells(7), 128 * 48);
    // The neighbouring layers must stay empty, as an index running past the field could spill into
    // them.
    for (int p : {6, 8})
        EXPECT_EQ(Cells(p), 0) << "pattern " << p;
    // Picture row 48 + 26 = 74 exists and is coloured, so row 48 stays empty only if clipping
    // stops at the field, not at the table's edge.
    for (int c = 0; c < 129; c++)
        EXPECT_EQ(BurstPatternTable[c][48][7], 0);
}

TEST_F(Patterns, MissingAndBrokenFilesLeaveEmptyPatterns)
{
    Write(3, 4, 4, {{1, 1, 255, 0, 0}});
    // A PNG signature followed by a header chunk cut off after two letters of its name.
    std::vector<unsigned char> junk = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H'};
    ASSERT_TRUE(WriteFileBytes(dir + "/mess4.png", junk));
    Load();
    EXPECT_EQ(Cells(3), 1);
    for (int p : {0, 1, 2, 4, 5, 120})
        EXPECT_EQ(Cells(p), 0) << "pattern " << p;
    // Pattern n is looked up as sprite 1000 + n; the broken picture leaves width 0, the good one
    // keeps its 4 pixels.
    EXPECT_EQ(SpriteWidthOf(1004), 0);
    EXPECT_EQ(SpriteWidthOf(1003), 4);
}

TEST_F(Patterns, ColoursMatchByTheir565Values)
{
    // Matching happens after red and blue drop their low 3 bits and green its low 2. Orange needs
    // green 128 to 131, all giving 32, while 124 gives 31 and 132 gives 33. Likewise red 248 still
    // counts as full (31), but 247 gives 30 and matches nothing.
    struct {
        int r, g, b, sparkClass;
    } cases[] = {
        {255, 128, 0, SPARK_ORANGE}, {255, 124, 0, 0},         {255, 130, 0, SPARK_ORANGE}, {248, 131, 7, SPARK_ORANGE},
        {255, 132, 0, 0},            {248, 0, 0, SPARK_RED},   {247, 0, 0, 0},              {0, 252, 0, SPARK_GREEN},
        {0, 251, 0, 0},              {7, 3, 255, SPARK_BLUE},  {8, 0, 255, 0},              {0, 4, 255, 0},
        {255, 255, 255, SPARK_WHITE},{0, 255, 255, SPARK_CYAN},{255, 255, 0, SPARK_YELLOW}, {255, 0, 255, SPARK_MAGENTA},
        {0, 0, 0, 0},                {40, 40, 40, 0},          {128, 128, 128, 0},
    };
    std::vector<std::tuple<int, int, int, int, int>> px;
    int i = 0;
    for (const auto& c : cases)
        px.emplace_back(i++, 0, c.r, c.g, c.b);
    int w = (int)px.size();
    Write(9, w, 1, px);
    Load();
    // One pixel per case in a single row: 19 cases give ox = 54 and oy = 23.
    int ox = (128 - w) >> 1, oy = (48 - 1) >> 1;
    i = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(BurstPatternTable[ox + i][oy][9], c.sparkClass) << c.r << "," << c.g << "," << c.b;
        i++;
    }
}
