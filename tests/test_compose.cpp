// test_compose.cpp -- the composing launcher offscreen (START clicked by the script): its
// rows below the credits with the launcher's own where they were, moved down; the field
// prefilled from the greeting file; the show started with that greeting and the field saved
// back; a greeting that cannot be drawn keeps START from starting anything.
#include "common/greeting_patterns.h"
#include "helpers/fixtures.h"
#include "helpers/show_run.h"
#include "show/greeting.h"
#include "show/options.h"
#include "show/state.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

// Runs the whole show from its launcher against a private configuration directory, then judges it
// by the recorded kit calls, the global greetingPatterns and the greeting file left on disk. A
// test writes the file first, or leaves it out, and then calls Run, which returns once the show
// has ended. The options, the patterns and XDG_CONFIG_HOME belong to the whole process, so they
// are set before each test and put back after it.
struct Compose : ::testing::Test {
    std::string config, old;
    bool hadConfig = false;
    void SetUp() override
    {
        config = MakeTempDir("compose-config");
        // Made in advance because an ofstream creates a file but not its directory; it also means
        // that a missing file after a run is not due to a missing directory.
        mkdir((config + "/nivaflare").c_str(), 0755);
        const char* was = std::getenv("XDG_CONFIG_HOME");
        hadConfig = was != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv gave; hadConfig tells a
        // variable that was unset from one set to an empty string, so TearDown can restore either.
        old = was ? was : "";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        showOptions = ShowOptions();
        showOptions.compose = true;
        greetingPatterns.clear();
    }
    void TearDown() override
    {
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        showOptions = ShowOptions();
        greetingPatterns.clear();
    }
    std::string File() { return config + "/nivaflare/greeting.txt"; }
    std::string Text()
    {
        std::vector<unsigned char> b = ReadFileBytes(File());
        return std::string(b.begin(), b.end());
    }
    ShowRun Run()
    {
        ShowRunOptions o;
        o.escapeAt = 1;
        // The prefix test keeps buttons, labels and edit fields alike. A call the tests look up
        // must pass this filter, or CallsNamed finds none of it and a check for zero calls would
        // prove nothing.
        o.keepCall = [](const kit::TraceEntry& e) {
            return e.call == "WindowOpen" || e.call.compare(0, 10, "ControlAdd") == 0 || e.call == "VideoOpenScreen";
        };
        return RunShowOffscreen(o);
    }
};

bool Same(const std::vector<CellPicture>& a, const std::vector<CellPicture>& b)
{
    // Sizes first, so that the loop can index b by a's length.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].cells != b[i].cells)
            return false;
    return true;
}

} // namespace

TEST_F(Compose, TheFileFillsTheFieldTheShowSpellsItAndTheFieldIsSavedBack)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before Run
    // reads it. The stray spaces and the blank line must be gone from both the field and the saved
    // file.
    std::ofstream(File()) << "  HELLO SKY\n\nANNA  \n";
    ShowRun run = Run();
    ASSERT_EQ(run.exitCode, 0);
    std::vector<kit::TraceEntry> open = CallsNamed(run.calls, "WindowOpen");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(Arg(open[0], 3), 180);
    EXPECT_EQ(Arg(open[0], 4), 320) << "170 and the greeting's rows";
    std::vector<kit::TraceEntry> buttons = CallsNamed(run.calls, "ControlAddButton");
    ASSERT_GE(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].Json().find("\"START\"") != std::string::npos, true) << buttons[0].Json();
    EXPECT_EQ(Arg(buttons[0], 2), 265) << "START below the greeting's rows";
    std::vector<kit::TraceEntry> labels = CallsNamed(run.calls, "ControlAddLabel");
    // Five are needed because labels[4] is read below; further labels are allowed.
    ASSERT_GE(labels.size(), 5u);
    const long long rows[] = {8, 40, 60, 80};
    for (size_t k = 0; k < 4; k++)
        EXPECT_EQ(Arg(labels[k], 2), rows[k]) << "the title and credits stay put";
    EXPECT_EQ(Arg(labels[4], 2), 300) << "the mailto line moves down";
    std::vector<kit::TraceEntry> edit = CallsNamed(run.calls, "ControlAddEdit");
    ASSERT_EQ(edit.size(), 1u);
    EXPECT_NE(edit[0].Json().find("\"HELLO SKY | ANNA\""), std::string::npos) << edit[0].Json();
    EXPECT_EQ(CallsNamed(run.calls, "VideoOpenScreen").size(), 1u) << "START started the show";

    std::vector<CellPicture> want;
    std::string error;
    // The expected pictures are built straight from the phrases, with a bare separator where the
    // field shows one with spaces around it, so those spaces must not change what is spelled.
    ASSERT_TRUE(MakeGreeting("HELLO SKY|ANNA", '|', "x", 0, &want, &error)) << error;
    EXPECT_TRUE(Same(greetingPatterns, want)) << "the show spells the field's phrases";
    EXPECT_EQ(Text(), "HELLO SKY\nANNA\n") << "saved one phrase a line";
}

TEST_F(Compose, WithNoFileTheShowSaysItsOwnWordsAndWritesNothing)
{
    ShowRun run = Run();
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(CallsNamed(run.calls, "VideoOpenScreen").size(), 1u);
    // Empty patterns mean that no greeting was made, though the show did open its screen.
    EXPECT_TRUE(greetingPatterns.empty());
    struct stat st;
    EXPECT_NE(stat(File().c_str(), &st), 0) << "an empty field leaves no file";
}

TEST_F(Compose, AGreetingThatCannotBeDrawnStartsNothingAndIsKept)
{
    const std::string text = "THIS PHRASE IS FAR TOO LONG TO FIT ONE BURST EVEN IN TWO LINES AT THE SMALLEST SIZE\n";
    std::ofstream(File()) << text;
    ShowRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << "the launcher shows the reason; nothing ends with code 2";
    // Run keeps VideoOpenScreen calls, so a count of zero means the screen was never opened.
    EXPECT_EQ(CallsNamed(run.calls, "VideoOpenScreen").size(), 0u) << "START is disabled";
    EXPECT_EQ(run.presents, 0);
    // Compared byte for byte, final newline included, so a phrase that is too long stays in the
    // file for its writer to shorten.
    EXPECT_EQ(Text(), text) << "the file is left as it was";
}
