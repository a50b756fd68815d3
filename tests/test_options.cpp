// The program's command line: what each option sets, the GNU answers to --help and
// --version, and the one-line complaint with exit 2 for anything wrong.
#include "show/options.h"
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Feeds argument lists to ParseOptions and checks the returned code, the options it filled in and
// the text it wrote to each stream. Parse builds the argument vector, collects both streams in
// memory and hands everything back in one value. A code of -1 means the show goes on, 0 that help
// or version was answered, and 2 that something was refused. The environment is shared by the
// whole process and read by the parser, so tests that depend on a variable clear it first and
// those that set one remove it at the end.
struct Parsed {
    int code;
    ShowOptions options;
    std::string out, err;
};

Parsed Parse(std::vector<std::string> words)
{
    // The program name goes in as argv[0]. This has to come before any pointer is taken, because
    // inserting moves the strings.
    words.insert(words.begin(), "nivaflare");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    // Ends the list with a null pointer as main's argv does. The count passed on is words.size(),
    // which leaves this entry out.
    argv.push_back(nullptr);
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0, errSize = 0;
    FILE* out = open_memstream(&outText, &outSize);
    FILE* err = open_memstream(&errText, &errSize);
    Parsed p;
    p.code = ParseOptions((int)words.size(), argv.data(), &p.options, out, err);
    // The text pointers of a memory stream are valid only after a flush or a close, so both
    // streams are closed before they are read. The buffers then belong to the caller and are freed
    // below.
    std::fclose(out);
    std::fclose(err);
    p.out = outText;
    p.err = errText;
    std::free(outText);
    std::free(errText);
    return p;
}

} // namespace

TEST(Options, NoneKeepsTodaysShow)
{
    unsetenv("XSCREENSAVER_WINDOW");
    Parsed p = Parse({});
    EXPECT_EQ(p.code, -1);
    EXPECT_FALSE(p.options.window || p.options.mute || p.options.sound || p.options.root);
    // -1 stands for no choice, since 0 is a screen that can be asked for.
    EXPECT_EQ(p.options.screen, -1);
    EXPECT_EQ(p.options.windowId, 0u);
    EXPECT_FALSE(ScreensaverMode(p.options));
    EXPECT_EQ(p.out + p.err, "");
}

TEST(Options, EachOptionSetsItsValue)
{
    unsetenv("XSCREENSAVER_WINDOW");
    // After the words come the expected fields in the order declared here. The saver column is the
    // answer of ScreensaverMode, true for a root or window id request and false for a plain
    // window. Ids are taken in decimal or hex: 4194311 is 0x400007.
    struct Case {
        std::vector<std::string> words;
        bool window, mute, sound, root, saver;
        int screen;
        unsigned long id;
    } cases[] = {
        {{"--window"}, true, false, false, false, false, -1, 0},
        {{"--mute", "--screen", "1"}, false, true, false, false, false, 1, 0},
        {{"--screen=0"}, false, false, false, false, false, 0, 0},
        {{"--root"}, false, false, false, true, true, -1, 0},
        {{"--root", "--sound"}, false, false, true, true, true, -1, 0},
        {{"--window-id", "4194311"}, false, false, false, false, true, -1, 4194311},
        {{"--window-id=0x40000a"}, false, false, false, false, true, -1, 0x40000a},
        // xscreensaver's spellings: one dash, the value as the next word
        {{"-root"}, false, false, false, true, true, -1, 0},
        {{"-root", "-sound"}, false, false, true, true, true, -1, 0},
        {{"-window-id", "0x40000a"}, false, false, false, false, true, -1, 0x40000a},
        {{"-screen=2", "-mute"}, false, true, false, false, false, 2, 0},
    };
    // Every field is compared for every row, so an option that also disturbs another one's value
    // fails.
    for (const Case& c : cases) {
        Parsed p = Parse(c.words);
        std::string name = c.words[0];
        ASSERT_EQ(p.code, -1) << name << ": " << p.err;
        EXPECT_EQ(p.options.window, c.window) << name;
        EXPECT_EQ(p.options.mute, c.mute) << name;
        EXPECT_EQ(p.options.sound, c.sound) << name;
        EXPECT_EQ(p.options.root, c.root) << name;
        EXPECT_EQ(ScreensaverMode(p.options), c.saver) << name;
        EXPECT_EQ(p.options.screen, c.screen) << name;
        EXPECT_EQ(p.options.windowId, c.id) << name;
    }
}

TEST(Options, ScaleFromTheCommandLineOrTheEnvironment)
{
    unsetenv("XSCREENSAVER_WINDOW");
    unsetenv("NIVAFLARE_SCALE");
    EXPECT_EQ(Parse({}).options.smooth, 1) << "smooth by default";
    EXPECT_EQ(Parse({"--scale", "nearest"}).options.smooth, 0);
    EXPECT_EQ(Parse({"-scale=smooth"}).options.smooth, 1);
    // The final 1 lets setenv replace a value that is already there.
    setenv("NIVAFLARE_SCALE", "nearest", 1);
    EXPECT_EQ(Parse({}).options.smooth, 0);
    EXPECT_EQ(Parse({"--scale", "smooth"}).options.smooth, 1) << "the command line wins";
    setenv("NIVAFLARE_SCALE", "blurry", 1);
    Parsed bad = Parse({});
    // A bad value in the environment is an error that names the variable; it does not fall back to
    // the default.
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("NIVAFLARE_SCALE"), std::string::npos) << bad.err;
    // Cleared before the next parse, so that the complaint checked there can only come from the
    // option.
    unsetenv("NIVAFLARE_SCALE");
    Parsed wrong = Parse({"--scale", "linear"});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_NE(wrong.err.find("bad value 'linear' for --scale"), std::string::npos) << wrong.err;
}

TEST(Options, DataFolderIsKeptAsGivenRelativeOrNot)
{
    unsetenv("XSCREENSAVER_WINDOW");
    // These folders exist wherever the test runs, which matters because a folder that does not
    // exist is refused. The text is kept as typed: "./" does not lose its slash.
    for (const char* folder : {".", "/", "./"}) {
        Parsed p = Parse({"--data", folder});
        ASSERT_EQ(p.code, -1) << folder << ": " << p.err;
        EXPECT_EQ(p.options.dataFolder, folder);
    }
    EXPECT_EQ(Parse({}).options.dataFolder, "");
}

TEST(Options, HelpAndVersionGoToStandardOutputAndSucceed)
{
    Parsed help = Parse({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    for (const char* option :
         {"--window", "--screen N", "--mute", "--root", "--window-id ID", "--sound", "--data DIR", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Every line fits an 80-column terminal.
    size_t start = 0;
    // The distance from start to the newline is the line's length without the newline, so a line
    // of exactly 80 characters passes.
    for (size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
    Parsed version = Parse({"--version"});
    EXPECT_EQ(version.code, 0);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for the prefix.
    EXPECT_EQ(version.out.rfind("nivaflare ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
}

TEST(Options, AnythingWrongIsOneLineAndExitTwo)
{
    unsetenv("XSCREENSAVER_WINDOW");
    // The number rows sit on the edges of what is accepted. A plain strtol would take " 1" and
    // "+1", so the parser has to be stricter than that; 0x100000000 is the first value beyond 32
    // bits. The row with "--scr" shows that long options cannot be shortened, as getopt_long would
    // allow.
    struct Case {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--screen"}, "needs a value"},
        {{"--screen", ""}, "bad value '' for --screen"},
        {{"--screen", " 1"}, "bad value ' 1' for --screen"},
        {{"--screen", "+1"}, "bad value '+1' for --screen"},
        {{"--screen", "64"}, "bad value '64' for --screen"},
        {{"--window-id", "0"}, "bad value '0' for --window-id"},
        {{"--window-id", "0x"}, "bad value '0x' for --window-id"},
        {{"--window-id", "0x1g"}, "bad value '0x1g' for --window-id"},
        {{"--window-id", "0x100000000"}, "bad value '0x100000000' for --window-id"},
        {{"--window=yes"}, "unknown option '--window=yes'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"-frobnicate"}, "unknown option '-frobnicate'"},
        {{"--root", "-rooot"}, "unknown option '-rooot'"},
        {{"-w"}, "unknown option '-w'"},                       // window or window-id
        {{"-window-id"}, "option '-window-id' needs a value"},
        {{"--", "--root"}, "unexpected argument '--root'"},
        {{"--data", "/nonexistent-folder"}, "bad value '/nonexistent-folder' for --data"},
        {{"--data="}, "bad value '' for --data"},
        {{"--greeting-file", ""}, "bad value '' for --greeting-file"},
        {{"--scr", "1"}, "unknown option '--scr'"},
        {{"--compose", "--greeting", "HI"}, "--compose takes the greeting in the launcher"},
        {{"--greeting-file=g.txt", "--compose"}, "--compose takes the greeting in the launcher"},
        {{"--compose=1"}, "unknown option '--compose=1'"},
        {{"--compose", "--root"}, "--compose needs the launcher"},
        {{"-root", "--compose"}, "--compose needs the launcher"},
        {{"--compose", "--window-id", "0x2a00007"}, "--compose needs the launcher"},
    };
    for (const Case& c : cases) {
        Parsed p = Parse(c.words);
        // Includes the second word, as many rows share their first one.
        std::string name = c.words[0] + (c.words.size() > 1 ? " '" + c.words[1] + "'" : "");
        EXPECT_EQ(p.code, 2) << name;
        EXPECT_EQ(p.out, "") << name;
        EXPECT_NE(p.err.find(c.says), std::string::npos) << name << ": " << p.err;
        // Counting newlines checks that the complaint is a single, finished line, with no usage
        // text after it.
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << name << ": " << p.err;
    }
}

TEST(Options, XscreensaverWindowNamesTheWindowUnlessAnOptionDoes)
{
    setenv("XSCREENSAVER_WINDOW", "0x2a00007", 1);
    Parsed p = Parse({"--root"});
    EXPECT_EQ(p.code, -1);
    EXPECT_EQ(p.options.windowId, 0x2a00007u);
    // The variable is still set here, so 77 can win only if the option goes before the
    // environment.
    Parsed given = Parse({"--window-id", "77"});
    EXPECT_EQ(given.options.windowId, 77u);
    setenv("XSCREENSAVER_WINDOW", "not-a-window", 1);
    Parsed bad = Parse({"--root"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("XSCREENSAVER_WINDOW"), std::string::npos) << bad.err;
    unsetenv("XSCREENSAVER_WINDOW");
}
