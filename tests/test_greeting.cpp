// A greeting of one's own: phrases become message patterns of the spark colours,
// centred in the field, in one line or two, in any script an installed font has;
// {year} is the coming year; every bad greeting on the command line is a one-line
// message and exit 2, a bad greeting file of the user's own one line of advice.
#include "common/greeting_patterns.h"
#include "effects/burst_patterns.h"
#include "effects/fireworks.h"
#include "helpers/fixtures.h"
#include "helpers/show_run.h"
#include "kit/date.h"
#include "show/greeting.h"
#include "common/pixel_face.h"
#include "kit/internal/groups.h"
#include "kit/text.h"
#include "show/greeting_options.h"
#include "show/state.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static const std::set<int> sparkClasses = {SPARK_BLUE,  SPARK_RED,    SPARK_MAGENTA, SPARK_GREEN,
                                           SPARK_CYAN,  SPARK_YELLOW, SPARK_ORANGE,  SPARK_WHITE};

static CellPicture Pattern(const std::string& phrase, int index = 0)
{
    CellPicture picture;
    std::string error;
    EXPECT_TRUE(MakeGreetingPattern(phrase, index, &picture, &error)) << phrase << ": " << error;
    return picture;
}

static int Cell(const CellPicture& p, int x, int y) { return p.cells[(size_t)y * p.width + x]; }

static int Sparks(const CellPicture& p)
{
    int n = 0;
    for (int32_t c : p.cells)
        n += c != 0;
    return n;
}

// The rows that hold ink, as runs: one run per line of text (a single empty row, as
// under the breve of Й, does not part two lines).
static std::vector<std::pair<int, int>> InkRowRuns(const CellPicture& p)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < p.height; y++) {
        bool ink = false;
        for (int x = 0; x < p.width; x++)
            ink = ink || Cell(p, x, y);
        if (ink && (runs.empty() || runs.back().second < y - 2))
            runs.push_back({y, y});
        else if (ink)
            runs.back().second = y;
    }
    return runs;
}

TEST(Greeting, PhrasesAreSparkCellsThatReadAsStrokes)
{
    struct Case {
        const char* phrase;
        size_t lines;
    } cases[] = {
        {"HAPPY 2027", 1},
        {"ANNA AND TOM", 2},                                 // one line would leave the screen
        {"GOODBYEYES", 1},                                   // ten letters stay on one
        {"С НОВЫМ ГОДОМ", 2},                               // Cyrillic, in the pixel face
        {"ЁЛКА", 1},                                         // Cyrillic, one line
        {"Καλή χρονιά", 2},                                  // Greek
        {"新年快乐", 1},                                     // CJK, from a fallback font, 16 rows
        {"A VERY HAPPY NEW YEAR TO ALL OF YOU", 2},
        {"ЗДРАВСТВУЙ, НОВЫЙ ГОД!", 2},
    };
    for (const Case& c : cases) {
        CellPicture p = Pattern(c.phrase);
        ASSERT_GT(p.width, 0) << c.phrase;
        EXPECT_LE(p.width, 128) << c.phrase;
        EXPECT_LE(p.height, 48) << c.phrase;
        int sparks = Sparks(p);
        EXPECT_GE(sparks, 20) << c.phrase;
        EXPECT_LE(sparks, 511) << c.phrase << ": a burst holds 511 particles";
        EXPECT_EQ(InkRowRuns(p).size(), c.lines) << c.phrase;
        // Cut to the ink: every edge row and column holds a spark.
        bool top = false, bottom = false, left = false, right = false;
        for (int x = 0; x < p.width; x++) {
            top = top || Cell(p, x, 0);
            bottom = bottom || Cell(p, x, p.height - 1);
        }
        for (int y = 0; y < p.height; y++) {
            left = left || Cell(p, 0, y);
            right = right || Cell(p, p.width - 1, y);
        }
        EXPECT_TRUE(top && bottom && left && right) << c.phrase;
        // Strokes stay thin: no spark is buried among eight others, or the letters
        // would blur into blobs as the sparks fly apart.
        int buried = 0;
        for (int y = 1; y + 1 < p.height; y++)
            for (int x = 1; x + 1 < p.width; x++) {
                int around = 0;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++)
                        around += Cell(p, x + dx, y + dy) != 0;
                buried += around == 9;
            }
        EXPECT_LE(buried, sparks / 20) << c.phrase;
        for (int32_t cell : p.cells)
            if (cell) {
                ASSERT_TRUE(sparkClasses.count(cell)) << c.phrase << ": cell class " << cell;
            }
    }
}

// A line is one colour, whichever face draws it: the pair's first, a second line its second.
TEST(Greeting, EachLineIsOneColourOfThePhrasesPair)
{
    struct Case {
        const char* phrase;
        int index;
        size_t lines;
        int first, second;
    } cases[] = {
        {"II I", 0, 1, SPARK_YELLOW, 0},                                 // the pixel face
        {"ANNA AND TOM", 3, 2, SPARK_RED, SPARK_YELLOW},
        {"HAPPY NEW YEAR TO ANNA AND TOM", 4, 2, SPARK_GREEN, SPARK_CYAN},  // the face, in two lines
        {"A VERY HAPPY NEW YEAR TO ALL OF YOU", 1, 2, SPARK_CYAN, SPARK_WHITE},  // too wide for it: FreeType
        {"新年快乐", 6, 1, SPARK_ORANGE, 0},                              // a script the face lacks
    };
    for (const Case& c : cases) {
        CellPicture p = Pattern(c.phrase, c.index);
        auto runs = InkRowRuns(p);
        ASSERT_EQ(runs.size(), c.lines) << c.phrase;
        for (size_t line = 0; line < runs.size(); line++)
            for (int y = runs[line].first; y <= runs[line].second; y++)
                for (int x = 0; x < p.width; x++)
                    if (Cell(p, x, y)) {
                        ASSERT_EQ(Cell(p, x, y), line == 0 ? c.first : c.second) << c.phrase << " line " << line;
                    }
        // Each line is centred on the widest: its ink's margins differ by at most a cell or two.
        for (size_t line = 0; line < runs.size(); line++) {
            int x0 = p.width, x1 = -1;
            for (int y = runs[line].first; y <= runs[line].second; y++)
                for (int x = 0; x < p.width; x++)
                    if (Cell(p, x, y)) {
                        x0 = std::min(x0, x);
                        x1 = std::max(x1, x);
                    }
            EXPECT_LE(std::abs(x0 - (p.width - 1 - x1)), 2) << c.phrase << " line " << line;
        }
    }
}

// The sparks of a picture as a set of cells, colours left out.
static std::set<std::pair<int, int>> Shape(const CellPicture& p)
{
    std::set<std::pair<int, int>> cells;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (Cell(p, x, y))
                cells.insert({x, y});
    return cells;
}

// A glyph of the pixel face cut to its ink, as a greeting of that one letter would be.
static std::set<std::pair<int, int>> GlyphShape(uint32_t code)
{
    std::set<std::pair<int, int>> cells;
    auto glyph = ThePixelFace().glyphs.find(code);
    if (glyph == ThePixelFace().glyphs.end())
        return cells;
    int left = INT_MAX, top = INT_MAX;
    for (auto c : glyph->second.cells) {
        left = std::min(left, c.first);
        top = std::min(top, c.second);
    }
    for (auto c : glyph->second.cells)
        cells.insert({c.first - left, c.second - top});
    return cells;
}

// Latin with its accents, Cyrillic and Greek come from the pixel face, small letters as
// capitals; a letter the face lacks sends the phrase to the installed fonts.
TEST(Greeting, LatinCyrillicAndGreekAreDrawnInThePixelFaceAndTheRestByTheFonts)
{
    struct Case {
        const char* letter;
        uint32_t code;
    } faceLetters[] = {
        {"A", 'A'}, {"Ä", 0xC4}, {"É", 0xC9}, {"ß", 0xDF}, {"Ж", 0x416}, {"Й", 0x419}, {"Я", 0x42F},
        {"Ω", 0x3A9}, {"Δ", 0x394}, {"ж", 0x416}, {"ω", 0x3A9}, {"é", 0xC9},
    };
    for (const Case& c : faceLetters) {
        std::set<std::pair<int, int>> glyph = GlyphShape(c.code);
        ASSERT_FALSE(glyph.empty()) << c.letter << " is in the face";
        EXPECT_EQ(Shape(Pattern(c.letter)), glyph) << c.letter;
    }
    // Whole phrases: every line's capitals as tall as the face's, the same sparks in small letters.
    for (const char* phrase : {"С НОВЫМ ГОДОМ", "ΚΑΛΗ ΧΡΟΝΙΑ", "ANNA AND TOM"}) {
        CellPicture p = Pattern(phrase);
        for (auto run : InkRowRuns(p))
            EXPECT_EQ(run.second - run.first + 1, ThePixelFace().height) << phrase;
    }
    EXPECT_EQ(Shape(Pattern("Καλή χρονιά")), Shape(Pattern("ΚΑΛΗ ΧΡΟΝΙΑ")));
    EXPECT_EQ(Shape(Pattern("Anna and Tom")), Shape(Pattern("ANNA AND TOM")));
    // CJK is not in the face: the phrase is the fonts' one-bit rendering at one of the greeting ems.
    EXPECT_EQ(ThePixelFace().glyphs.count(0x65B0), 0u);
    CellPicture cjk = Pattern("新年");
    bool fromFonts = false;
    for (int pixels = GREETING_MIN_PIXELS; pixels <= GREETING_TALL_MAX_PIXELS && !fromFonts; pixels++) {
        TextMask mask;
        ASSERT_TRUE(TextRenderLine("新年", pixels, &mask));
        if (mask.width != cjk.width || mask.height != cjk.height)
            continue;
        fromFonts = true;
        for (int i = 0; i < mask.width * mask.height; i++)
            fromFonts = fromFonts && (mask.ink[i] != 0) == (cjk.cells[i] != 0);
    }
    EXPECT_TRUE(fromFonts) << "新年 drawn by the installed fonts";
}

// The show's own words and a greeting of the same words are one face: the message
// patterns in data/ have the very sparks a greeting of their text gets.
TEST(Greeting, TheShowsOwnWordsAreInTheSameFace)
{
    struct Case {
        int pattern;
        const char* text;
    } cases[] = {{4, "YEAR"}, {6, "GOODBYE"}, {16, "PEACE"}, {21, "HOMES"}};
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = ReadFileBytes(SourcePath("data/mess" + std::to_string(c.pattern) + ".png"));
        kit::Image image;
        ASSERT_TRUE(kit::DecodeImage(bytes.data(), bytes.size(), &image)) << c.pattern;
        std::set<std::pair<int, int>> file;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const uint8_t* px = &image.rgb[((size_t)y * image.width + x) * 3];
                if (px[0] || px[1] || px[2])
                    file.insert({x, y});
            }
        EXPECT_EQ(Shape(Pattern(c.text)), file) << "mess" << c.pattern << " " << c.text;
    }
}

// CJK characters stand at least 16 rows, with their strokes apart: few full 2 x 2 blocks
// of ink, where two strokes would blur into one.
TEST(Greeting, CjkCharactersAreTallWithTheirStrokesApart)
{
    for (const char* phrase : {"新年快乐", "恭喜发财", "新年"}) {
        CellPicture p = Pattern(phrase);
        int blocks = 0;
        for (int y = 0; y + 1 < p.height; y++)
            for (int x = 0; x + 1 < p.width; x++)
                blocks += Cell(p, x, y) && Cell(p, x + 1, y) && Cell(p, x, y + 1) && Cell(p, x + 1, y + 1);
        for (auto run : InkRowRuns(p))
            EXPECT_GE(run.second - run.first + 1, 16) << phrase;
        EXPECT_LE(blocks * 4, Sparks(p)) << phrase;
    }
}

// The sparks of message pattern n as the burst table holds them.
static int MessageSparks(int n)
{
    int sparks = 0;
    for (int x = 0; x < 128; x++)
        for (int y = 0; y < 48; y++)
            sparks += BurstPatternTable[x][y][n] != 0;
    return std::min(sparks, 511);
}

// The message bursts as the show draws them: every spark quad of a line of ten letters
// is still on the 800 x 600 screen when its burst is 100 frames old, for the show's own
// words (THE NEW YEAR) and for a greeting's.
TEST(Greeting, LinesOfTenLettersStayOnTheScreenUntilTheBurstIs100FramesOld)
{
    struct Case {
        const char* greeting;
        int bursts;                                   // message bursts to look at
    } cases[] = {{"", 2}, {"GOODBYEYES|SNOWFLAKES|HAPPY 2027|WONDERLAND|ANNA AND TOM|MOONLIGHTS", 6}};
    for (const Case& c : cases) {
        ResetShowState();
        std::string error;
        if (*c.greeting) {
            ASSERT_TRUE(MakeGreeting(c.greeting, '|', "--greeting", 0, &greetingPatterns, &error)) << error;
        }
        ShowRunOptions o;
        o.escapeAt = 2563 + 250 * c.bursts + 120;
        o.keepCall = [](const kit::TraceEntry& e) { return e.call.rfind("Quad", 0) == 0; };
        ShowRun run = RunShowOffscreen(o);
        // Each rocket's batch: whether it draws the first flash, its particle quads' boxes.
        struct Batch {
            bool flash = false;
            int draws = 0, left = INT_MAX, right = INT_MIN;
        };
        std::map<int, std::vector<Batch>> batches;
        int width = 0;
        for (const kit::TraceEntry& e : run.calls) {
            if (e.call == "QuadBegin")
                batches[e.frame].push_back(Batch());
            if (batches[e.frame].empty())
                continue;
            Batch& b = batches[e.frame].back();
            if (e.call == "QuadSetSize") {
                width = (int)Arg(e, 1);
                b.flash = b.flash || (Arg(e, 0) == 39 && width == 482);
            } else if (e.call == "QuadDraw" && Arg(e, 0) != 39 && Arg(e, 0) != 0) {
                b.draws++;
                b.left = std::min(b.left, (int)Arg(e, 1));
                b.right = std::max(b.right, (int)Arg(e, 1) + width);
            }
        }
        // A message burst is the batch that draws the first flash and two quads for each
        // spark of the next message pattern; 100 frames on, the batch with as many quads.
        int seen = 0;
        for (auto& [frame, list] : batches)
            for (const Batch& b : list) {
                if (!b.flash || seen >= c.bursts || b.draws != 2 * MessageSparks(seen))
                    continue;
                const Batch* later = nullptr;
                for (const Batch& l : batches[frame + 100])
                    later = l.draws == b.draws ? &l : later;
                ASSERT_NE(later, nullptr) << "burst at " << frame << " is still there";
                EXPECT_GE(later->left, 0) << c.greeting << " burst at " << frame;
                EXPECT_LE(later->right, 800) << c.greeting << " burst at " << frame;
                seen++;
            }
        EXPECT_GE(seen, c.bursts) << c.greeting;
        greetingPatterns.clear();
    }
}

TEST(Greeting, ThePhrasesTakeTheMessageSlotsCentredInTheField)
{
    ResetShowState();
    std::string error;
    ASSERT_TRUE(MakeGreeting("HI|ANNA", '|', "--greeting", 0, &greetingPatterns, &error)) << error;
    ASSERT_EQ(MessagePatternCount(), 2);
    ShowRunOptions o;
    o.escapeAt = 1;
    RunShowOffscreen(o);
    for (int n = 0; n < 2; n++) {
        const CellPicture& p = greetingPatterns[n];
        int ox = (128 - p.width) >> 1, oy = (48 - p.height) >> 1;
        int inTable = 0;
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 128; x++) {
                int expected = 0;
                if (x >= ox && x < ox + p.width && y >= oy && y < oy + p.height)
                    expected = Cell(p, x - ox, y - oy);
                ASSERT_EQ(BurstPatternTable[x][y][n], expected) << n << " at " << x << "," << y;
                inTable += expected != 0;
            }
        EXPECT_EQ(inTable, Sparks(p));
    }
    int third = 0;                                      // pattern 2 still comes from its file
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 128; x++)
            third += BurstPatternTable[x][y][2] != 0;
    EXPECT_GT(third, 20);
    greetingPatterns.clear();
}

static int64_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    return DateLocal(year, month, day, hour, minute, second);
}

TEST(Greeting, YearIsTheComingYearFromTheFirstOfDecember)
{
    struct Case {
        int64_t date;
        int year;
    } cases[] = {
        {LocalTime(2026, 11, 30, 23, 59, 59), 2026},
        {LocalTime(2026, 12, 1, 0, 0, 0), 2027},
        {LocalTime(2026, 12, 31, 23, 59, 59), 2027},
        {LocalTime(2027, 1, 1, 0, 0, 0), 2027},
        {LocalTime(2027, 7, 1, 12, 0, 0), 2027},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComingYear(c.date), c.year) << c.date;
    EXPECT_EQ(ExpandYear("HAPPY {year}! {year}", 2027), "HAPPY 2027! 2027");
    EXPECT_EQ(ExpandYear("{YEAR} {year", 2027), "{YEAR} {year");
    EXPECT_EQ(SplitPhrases(" A | |B\r", '|'), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(SplitPhrases("ONE\r\nTWO\n\nTHREE\n", '\n'), (std::vector<std::string>{"ONE", "TWO", "THREE"}));
}

// ---- The programs ----

struct Outcome {
    int code;
    std::string output;                                 // standard error and output
};

static Outcome RunCommand(const std::string& command)
{
    std::string capture = MakeTempDir("greeting-out") + "/out.txt";
    int status = std::system((command + " >" + capture + " 2>&1 </dev/null").c_str());
    std::vector<unsigned char> bytes = ReadFileBytes(capture);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(bytes.begin(), bytes.end())};
}

static std::string Quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

static void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Greeting, EveryBadGreetingIsOneLineAndExitTwoBeforeAnyWindow)
{
    std::string dir = MakeTempDir("greeting-errors");
    std::string many;
    for (int i = 0; i < 41; i++)
        many += "P" + std::to_string(i) + "|";
    WriteFile(dir + "/latin1.txt", "GR\xDC" "SSE\n");
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        {"--greeting " + Quoted("HELLO \xFF"), "not UTF-8"},
        {"--greeting-file " + dir + "/latin1.txt", "not UTF-8"},
        {"--greeting " + Quoted(many), "41 phrases"},
        {"--greeting " + Quoted("THIS PHRASE IS FAR TOO LONG TO FIT INTO ONE BURST OF SPARKS EVEN WHEN IT IS SPLIT"),
         "does not fit"},
        {"--greeting " + Quoted("HELLO \xF4\x8F\xBF\xBD"), "U+10FFFD"},
        {"--greeting-file " + dir + "/missing.txt", "cannot read"},
        {"--greeting-file " + dir, "not a regular file"},
        {"--greeting", "needs a value"},
        {"--greeting A --greeting-file " + dir + "/latin1.txt", "cannot be combined"},
        {"--greeting " + Quoted("HAPPY {YEAR}"), "unknown placeholder {YEAR}"},
        {"--greeting " + Quoted("{year}|HI {name}"), "unknown placeholder {name}"},
    };
    const std::string fonts = ProjectFontsEnv();
    for (const std::string& program : {std::string(NIVA_RENDER_TOOL), std::string(NIVA_BINARY_DIR) + "/nivaflare"}) {
        for (const Case& c : cases) {
            // No display: a program that got as far as a window would fail differently.
            Outcome out = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + fonts + program + " " + c.args);
            EXPECT_EQ(out.code, 2) << program << " " << c.args << ": " << out.output;
            EXPECT_NE(out.output.find(c.says), std::string::npos) << c.args << ": " << out.output;
            std::string firstLine = out.output.substr(0, out.output.find('\n'));
            EXPECT_NE(firstLine.find(c.says), std::string::npos) << "one line naming the problem: " << out.output;
        }
    }
}

// Text a burst cannot draw right is refused with its reason, and what the message echoes
// of the text never reaches the terminal raw: no control character but the line's end.
TEST(Greeting, TextThatCannotBeDrawnRightIsRefusedWithItsReasonAndShownEscaped)
{
    // Only the project's fonts: a machine's font that has glyphs for control characters
    // must change nothing (they are refused whatever a font draws for them).
    const std::string fonts = ProjectFontsEnv();
    bool emoji = access("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", R_OK) == 0;
    struct Case {
        std::string args, says;
        bool needsEmoji;
    } cases[] = {
        {"--greeting " + Quoted("HAPPY \xF0\x9F\x8E\x86 NEW YEAR"), "U+1F386", true},
        {"--greeting " + Quoted("HAPPY \xF0\x9F\x8E\x86 NEW YEAR"), "only a colour picture", true},
        {"--greeting " + Quoted("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"), "right-to-left", false},     // Hebrew
        {"--greeting " + Quoted("\xD8\xB3\xD9\x86\xD8\xA9 \xD8\xB3\xD8\xB9\xD9\x8A\xD8\xAF\xD8\xA9"), "right-to-left",
         false},                                                                                  // Arabic
        {"--greeting " + Quoted("HELLO \x1B[2J\x1B]0;owned\x07 WORLD"), "\\x1b[2J\\x1b]0;owned\\x07", false},
        {"--greeting " + Quoted("ABC\xC2\x9B" "31m"), "\\u009b", false},
        {"--greeting " + Quoted("ABC\xE2\x80\xAE" "DEF"), "\\u202e", false},
    };
    for (const std::string& program : {std::string(NIVA_RENDER_TOOL), std::string(NIVA_BINARY_DIR) + "/nivaflare"}) {
        for (const Case& c : cases) {
            if (c.needsEmoji && !emoji)
                continue;                 // fonts-noto-color-emoji comes with make setup
            Outcome out = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + fonts + program + " " + c.args);
            EXPECT_EQ(out.code, 2) << program << " " << c.args << ": " << out.output;
            EXPECT_NE(out.output.find(c.says), std::string::npos) << c.args << ": " << out.output;
            EXPECT_EQ(std::count(out.output.begin(), out.output.end(), '\n'), 1) << out.output;
            for (unsigned char ch : out.output)
                EXPECT_TRUE(ch >= 0x20 || ch == '\n') << "a raw control byte " << (int)ch << " in: " << out.output;
            EXPECT_EQ(out.output.find("\xC2\x9B"), std::string::npos) << out.output;
            EXPECT_EQ(out.output.find("\xE2\x80\xAE"), std::string::npos) << out.output;
        }
    }
    if (!emoji)
        GTEST_SKIP() << "no colour emoji font installed (fonts-noto-color-emoji)";
}

// However long, a phrase that cannot fit is refused at once, from the command line, a
// file or the user's own file: the bound on its width comes before any layout. (The
// timeout only keeps a regression from hanging the suite.)
TEST(Greeting, APhraseOfAnyLengthThatCannotFitIsRefusedAtOnce)
{
    std::string dir = MakeTempDir("greeting-long");
    mkdir((dir + "/nivaflare").c_str(), 0755);
    std::string years;
    for (int i = 0; i < 1000; i++)
        years += "{year}";
    std::string letters(400, 'A'), spaced;
    for (int i = 0; i < 300; i++)
        spaced += "AB ";
    std::string cjk;
    for (int i = 0; i < 2000; i++) {
        uint32_t c = 0x4E00 + i;
        cjk += (char)(0xE0 | (c >> 12));
        cjk += (char)(0x80 | ((c >> 6) & 0x3F));
        cjk += (char)(0x80 | (c & 0x3F));
    }
    WriteFile(dir + "/years.txt", years + "\n");
    WriteFile(dir + "/cjk.txt", cjk + "\n");
    WriteFile(dir + "/nivaflare/greeting.txt", letters + "\n");
    std::string render = NIVA_RENDER_TOOL, show = std::string(NIVA_BINARY_DIR) + "/nivaflare";
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ";
    std::string commands[] = {
        noDisplay + "timeout 20 " + render + " --greeting " + letters,
        noDisplay + "timeout 20 " + render + " --greeting " + Quoted(spaced),
        noDisplay + "timeout 20 " + render + " --greeting-file " + dir + "/years.txt",
        noDisplay + "timeout 20 " + render + " --greeting-file " + dir + "/cjk.txt",
        noDisplay + "timeout 20 " + show + " --greeting-file " + dir + "/years.txt",
        noDisplay + "XDG_CONFIG_HOME=" + dir + " timeout 20 " + show,   // advice: on to the display check
    };
    for (const std::string& command : commands) {
        Outcome out = RunCommand(command);
        int wanted = command.find("XDG_CONFIG_HOME") != std::string::npos ? 1 : 2;
        EXPECT_EQ(out.code, wanted) << command.substr(0, 160) << ": " << out.output.substr(0, 300);
        EXPECT_NE(out.output.find("does not fit"), std::string::npos) << out.output.substr(0, 300);
        // The phrase is quoted cut to 80 characters and an ellipsis, whatever the path before it.
        std::string line = out.output.substr(0, out.output.find('\n'));
        size_t open = line.find('"'), close = line.find('"', open + 1);
        ASSERT_NE(close, std::string::npos) << line.substr(0, 300);
        int characters = 0;
        for (size_t k = open + 1; k < close; k++)
            characters += ((unsigned char)line[k] & 0xC0) != 0x80;
        EXPECT_LE(characters, 83) << "the message cuts the phrase: " << line.substr(0, 300);
    }
}

// XDG_CONFIG_HOME: a relative one is ignored, as if unset; one naming a file means there
// is no greeting file, which is no error. Without a display the show then ends with 1.
TEST(Greeting, AnUnusableConfigHomeMeansNoGreetingFile)
{
    std::string dir = MakeTempDir("greeting-xdg");
    std::string many;
    for (int i = 0; i < 41; i++)
        many += "LINE\n";
    mkdir((dir + "/rel").c_str(), 0755);
    mkdir((dir + "/rel/nivaflare").c_str(), 0755);
    WriteFile(dir + "/rel/nivaflare/greeting.txt", many);
    WriteFile(dir + "/plain", "x");
    std::string show = std::string(NIVA_BINARY_DIR) + "/nivaflare";
    struct Case {
        std::string env;
    } cases[] = {{"XDG_CONFIG_HOME=" + dir + "/plain"}, {"XDG_CONFIG_HOME=rel"}, {"XDG_CONFIG_HOME=./rel"}};
    for (const Case& c : cases) {
        Outcome out = RunCommand("cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + dir + " " + c.env + " " + show);
        EXPECT_EQ(out.code, 1) << c.env << ": " << out.output;
        EXPECT_NE(out.output.find("no display"), std::string::npos) << c.env << ": " << out.output;
    }
}

TEST(Greeting, UnknownPlaceholdersAreNamedAndLoneBracesDrawn)
{
    struct Case {
        const char* phrase;
        const char* unknown;
    } cases[] = {
        {"HAPPY {year}", ""}, {"HAPPY {YEAR}", "{YEAR}"}, {"{year} {name}!", "{name}"},
        {"A {b c} D", ""},    {"{} {", ""},               {"{year}{x_1}", "{x_1}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnknownPlaceholder(c.phrase), c.unknown) << c.phrase;
}

// The user's own file is advice: whatever is wrong with it, one line says so, the
// launcher says so, and the show keeps its own words (here: no display, exit 1).
TEST(Greeting, AnUnusableUserFileIsOneWarningAndTheShowGoesOn)
{
    // A folder deep enough that its file's name is longer than a phrase may be shown:
    // the message must still name the whole file.
    std::string config = MakeTempDir("greeting-config") + "/a-folder-with-a-name-long-enough-to-pass-eighty";
    mkdir(config.c_str(), 0755);
    mkdir((config + "/nivaflare").c_str(), 0755);
    std::string file = config + "/nivaflare/greeting.txt";
    ASSERT_GT(file.size(), 80u);
    std::string lines;
    for (int i = 0; i < 41; i++)
        lines += "LINE\n";
    struct Case {
        std::string text;
        const char* says;
        const char* launcher;
    } cases[] = {
        {"GR\xC3\x9C\xC3\x9F DICH\n\xFF\n", "not UTF-8", "greeting.txt: not UTF-8, not used"},
        {lines, "holds 41 phrases", "greeting.txt: too many phrases, not used"},
        {"HAPPY {YEAR}\n", "unknown placeholder {YEAR}", "greeting.txt: unknown {YEAR}, not used"},
        {"THIS PHRASE IS FAR TOO LONG TO FIT INTO ONE BURST OF SPARKS EVEN WHEN IT IS SPLIT\n", "does not fit",
         "greeting.txt: a phrase too long, not used"},
    };
    for (const Case& c : cases) {
        WriteFile(file, c.text);
        struct stat before;
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        Outcome out = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + config + " " + NIVA_BINARY_DIR +
                                 "/nivaflare");
        EXPECT_EQ(out.code, 1) << "on to the display check: " << out.output;
        std::string first = out.output.substr(0, out.output.find('\n'));
        EXPECT_NE(first.find(file), std::string::npos) << "names the file: " << out.output;
        EXPECT_NE(first.find(c.says), std::string::npos) << out.output;
        EXPECT_NE(first.find("plays its own greeting"), std::string::npos) << out.output;
        EXPECT_NE(out.output.find("no display"), std::string::npos) << out.output;
        EXPECT_EQ(std::count(out.output.begin(), out.output.end(), '\n'), 2) << out.output;
        std::vector<unsigned char> bytes = ReadFileBytes(file);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.text) << "never changed";
        struct stat after;
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(before.st_mtime, after.st_mtime);

        // In process: no patterns of its own, the launcher's line.
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        GreetingOptions none;
        std::string error;
        GreetingAdvice advice;
        greetingPatterns.push_back(CellPicture());
        EXPECT_TRUE(PrepareGreeting(none, true, 0, &error, &advice)) << error;
        EXPECT_TRUE(greetingPatterns.empty());
        EXPECT_EQ(advice.launcherLine, c.launcher);
        unsetenv("XDG_CONFIG_HOME");
    }
    // The same text named on the command line is refused.
    Outcome given = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(NIVA_BINARY_DIR) +
                               "/nivaflare --greeting-file " + file);
    EXPECT_EQ(given.code, 2) << given.output;
    // With HOME and no XDG_CONFIG_HOME the file under ~/.config is the one read.
    std::string home = MakeTempDir("greeting-home");
    mkdir((home + "/.config").c_str(), 0755);
    mkdir((home + "/.config/nivaflare").c_str(), 0755);
    WriteFile(home + "/.config/nivaflare/greeting.txt", lines);
    Outcome out = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME=" + home + " " +
                             NIVA_BINARY_DIR + "/nivaflare");
    EXPECT_EQ(out.code, 1) << out.output;
    EXPECT_NE(out.output.find(home + "/.config/nivaflare/greeting.txt holds 41 phrases"), std::string::npos)
        << out.output;
    // An unreadable one (a folder under its name) is advice too.
    std::string folderHome = MakeTempDir("greeting-folder");
    ASSERT_EQ(system(("mkdir -p " + folderHome + "/nivaflare/greeting.txt").c_str()), 0);
    out = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + folderHome + " " + NIVA_BINARY_DIR +
                     "/nivaflare");
    EXPECT_EQ(out.code, 1) << out.output;
    EXPECT_NE(out.output.find("not a regular file"), std::string::npos) << out.output;
}

TEST(Greeting, AGoodUserFileIsUsed)
{
    std::string config = MakeTempDir("greeting-good");
    mkdir((config + "/nivaflare").c_str(), 0755);
    WriteFile(config + "/nivaflare/greeting.txt", "HAPPY {year}\nANNA\n");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    GreetingOptions none;
    std::string error;
    GreetingAdvice advice;
    EXPECT_TRUE(PrepareGreeting(none, true, 0, &error, &advice)) << error;
    EXPECT_EQ(greetingPatterns.size(), 2u);
    EXPECT_EQ(advice.message + advice.launcherLine, "");
    greetingPatterns.clear();
    unsetenv("XDG_CONFIG_HOME");
}

TEST(Greeting, PatternsOutWritesTheTableTheShowUsedInTheDataFormat)
{
    std::string dir = MakeTempDir("greeting-patterns");
    Outcome out = RunCommand(std::string(NIVA_RENDER_TOOL) + " --frames 1 --clock 2026-12-20T20:00:00 --greeting " +
                      Quoted("HAPPY {year}|ANNA AND TOM") + " --patterns-out " + dir);
    ASSERT_EQ(out.code, 0) << out.output;
    // The files read back through the show's own loader give the table of that run.
    std::vector<CellPicture> expected;
    std::string error;
    ASSERT_TRUE(MakeGreeting("HAPPY {year}|ANNA AND TOM", '|', "--greeting", LocalTime(2026, 12, 20, 20, 0, 0),
                             &expected, &error));
    ShowRunOptions o;
    o.escapeAt = 1;
    greetingPatterns = expected;
    RunShowOffscreen(o);
    std::vector<int32_t> used(&BurstPatternTable[0][0][0], &BurstPatternTable[0][0][0] + 129 * 49 * 129);
    greetingPatterns.clear();
    o.dataDir = dir;
    RunShowOffscreen(o);
    std::vector<int32_t> reread(&BurstPatternTable[0][0][0], &BurstPatternTable[0][0][0] + 129 * 49 * 129);
    EXPECT_TRUE(used == reread) << "the written patterns load back into the same table";
    // Unchanged patterns are cut as the data files are: same size as the file in data/.
    for (int n : {3, 40, 120}) {
        std::vector<unsigned char> a = ReadFileBytes(dir + "/mess" + std::to_string(n) + ".png");
        std::vector<unsigned char> b = ReadFileBytes(std::string(NIVA_SOURCE_DIR) + "/data/mess" + std::to_string(n) + ".png");
        ASSERT_GT(a.size(), 33u);
        ASSERT_GT(b.size(), 33u);
        EXPECT_TRUE(std::equal(a.begin() + 16, a.begin() + 26, b.begin() + 16)) << "IHDR of mess" << n;
    }
}

TEST(Greeting, TheRocketSpellsThePhrasesInOrderThenGoesOnWithTheOtherPatterns)
{
    for (int year : {2005, 2006, 2007}) {
        ResetShowState();
        std::string error;
        ASSERT_TRUE(MakeGreeting("ONE|TWO|THREE", '|', "--greeting", 0, &greetingPatterns, &error)) << error;
        std::vector<int> messageBursts;
        int lastState = -1;
        ShowRunOptions o;
        o.year = year;
        o.escapeAt = 2434 + 6000;
        o.atPresent = [&](int) {
            const Rocket& r = rockets[0];
            if (r.state == ROCKET_BURST && lastState != ROCKET_BURST)
                messageBursts.push_back((int)r.swayAmplitude);
            lastState = r.state;
        };
        RunShowOffscreen(o);
        greetingPatterns.clear();
        ASSERT_GE(messageBursts.size(), 6u) << year;
        // No year skips a phrase of one's own.
        EXPECT_EQ(std::vector<int>(messageBursts.begin(), messageBursts.begin() + 3), (std::vector<int>{0, 1, 2}))
            << year;
        for (size_t k = 3; k < messageBursts.size(); k++)
            EXPECT_GE(messageBursts[k], 40) << year << ": burst " << k << " after the greeting";
        EXPECT_EQ(messageCounter, 3) << year;
    }
}
