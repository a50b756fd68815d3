// The program's spine, offscreen: the start-up order, the service checks and their
// messages, the launcher's two ways out, Escape in the first pass.
#include "helpers/show_run.h"
#include "kit/input.h"
#include "show/show.h"
#include <gtest/gtest.h>
#include <algorithm>

// Runs the whole show through RunShowOffscreen and judges it by what comes back: the trace of
// calls, the message boxes, the exit code, the number of presents and any kept frames. The options
// choose how the run ends or fails, and keepCall decides which calls are recorded, so a check that
// a call is absent means something only if the filter would have kept it. Names and InOrder reduce
// a trace to an ordered list of call names for the start-up test. The other tests look up calls by
// name and compare their arguments.
static bool KeepAll(const kit::TraceEntry& e)
{
    // Everything but the busy per-frame drawing and the random draws of the effects.
    return e.call != "SpriteDrawKeyed" && e.call != "QuadDraw" && e.call != "QuadSetSize" && e.call != "CanvasPixel";
}

// Keeps the calls of frames up to `uptoFrame` and folds a run of equal neighbours into one name,
// so seven SoundLoadFile calls in a row become one entry. The number of calls is lost here and has
// to be checked on the trace itself.
static std::vector<std::string> Names(const std::vector<kit::TraceEntry>& calls, int uptoFrame)
{
    std::vector<std::string> names;
    for (const auto& c : calls)
        if (c.frame <= uptoFrame && (names.empty() || names.back() != c.call))
            names.push_back(c.call);
    return names;
}

// Whether `wanted` appears in `names` in this order (other calls may come between).
static bool InOrder(const std::vector<std::string>& names, const std::vector<std::string>& wanted)
{
    // Index of the first name not yet used. With names A, B, A, C and wanted A, C, the first match
    // moves it to 1 and the second to 4. It may reach names.size(); the next search then starts at
    // the end and fails as it should.
    size_t at = 0;
    for (const auto& w : wanted) {
        auto it = std::find(names.begin() + at, names.end(), w);
        if (it == names.end())
            return false;
        // Stepping past the match keeps one call from serving two wanted entries. Taking the
        // earliest match is enough, since it leaves the longest remainder for the names that
        // follow.
        at = (size_t)(it - names.begin()) + 1;
    }
    return true;
}

TEST(StartUp, CallsComeInTheirOrder)
{
    ShowRunOptions o;
    o.escapeAt = 2;
    o.keepCall = KeepAll;
    ShowRun run = RunShowOffscreen(o);
    ASSERT_EQ(run.exitCode, 0);
    // Frame 0 is what happens before the first present, so the order below covers start-up alone
    // and not the passes of the show.
    std::vector<std::string> names = Names(run.calls, 0);
    EXPECT_TRUE(InOrder(names, {"GetTickCount", "DateNow", "DateFormat", "RandomReseed", "RandomUpTo", "VideoInit",
                                "KeyboardInit", "MouseInit", "QuadInit", "SoundInit", "MusicInit", "MusicLoadFile",
                                "SoundLoadFile", "WindowOpen", "WindowHandle", "WindowUseForControls",
                                "ControlAddButton", "ControlAddLabel", "WindowWaitEvent", "WindowEventControl",
                                "VideoOpenScreen", "VideoSetFrameCap", "SpriteLoadMemory", "QuadCreate",
                                "QuadSetFiltering", "SpriteLoadFile", "VideoClear", "MusicPlay"}));
    auto presents = CallsNamed(run.calls, "VideoPresent");
    ASSERT_FALSE(presents.empty());
    EXPECT_EQ(presents[0].frame, 1) << "the first present begins the first pass";
    // No random draw before the reseed; all 401 flakes and 3 rockets are set up before the checks.
    auto reseed = std::find_if(run.calls.begin(), run.calls.end(), [](auto& c) { return c.call == "RandomReseed"; });
    // Must hold before the iterator is read below, as the search gives end() when there was no
    // reseed.
    ASSERT_NE(reseed, run.calls.end());
    EXPECT_EQ(reseed->args[0].number, 0);
    for (auto it = run.calls.begin(); it != reseed; ++it)
        EXPECT_NE(it->call, "RandomUpTo");

    // The sounds go into their slots in the stated order, with bare names.
    std::vector<std::pair<long long, std::string>> loads;
    // Slot and file name are kept as pairs in call order, so the comparison catches a swapped slot
    // as well as a changed sequence.
    for (const auto& c : CallsNamed(run.calls, "SoundLoadFile"))
        loads.emplace_back(c.args[0].number, c.args[1].text);
    // The bang goes into slots 0, 1 and 2 and the whistle into the slot three higher each time: 0
    // and 3, 1 and 4, 2 and 5. Slot 10 is filled last with a sound of its own.
    EXPECT_EQ(loads, (std::vector<std::pair<long long, std::string>>{{0, "bang.ogg"},
                                                                     {3, "silbido.ogg"},
                                                                     {1, "bang.ogg"},
                                                                     {4, "silbido.ogg"},
                                                                     {2, "bang.ogg"},
                                                                     {5, "silbido.ogg"},
                                                                     {10, "bang1.ogg"}}));
    auto music = CallsNamed(run.calls, "MusicLoadFile");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].args[1].text, "music.xm");
}

TEST(StartUp, LauncherHasItsSixControls)
{
    // Closing the launcher ends the run right after the controls have been added, so no Escape
    // pass has to be set.
    ShowRunOptions o;
    o.launcher = kit::LAUNCHER_CLOSE;
    o.keepCall = KeepAll;
    ShowRun run = RunShowOffscreen(o);
    auto open = CallsNamed(run.calls, "WindowOpen");
    ASSERT_EQ(open.size(), 1u);
    // In WindowOpen, arguments 3 and 4 are the width and height, 5 the flags and 6 the title.
    EXPECT_EQ(Arg(open[0], 3), 180);
    EXPECT_EQ(Arg(open[0], 4), 170);
    EXPECT_EQ(Arg(open[0], 5), 0xC80001);
    EXPECT_EQ(open[0].args[6].text, "Nivaflare 2oo6");
    auto button = CallsNamed(run.calls, "ControlAddButton");
    ASSERT_EQ(button.size(), 1u);
    EXPECT_EQ(button[0].args[5].text, "START");
    EXPECT_EQ(Arg(button[0], 6), 4099);
    auto labels = CallsNamed(run.calls, "ControlAddLabel");
    ASSERT_EQ(labels.size(), 5u);
    const char* texts[] = {"Nivaflare 2oo6", "Orvane - Graphics, Idea", "Tessik - Code, Idea, add Graphics",
                           "Brumel - Music"};
    int ys[] = {8, 40, 60, 80, 150};
    for (int i = 0; i < 5; i++) {
        // Arguments of a label: 0 is its id, 2 its top edge, 5 its text and 6 its style. The ids
        // run on from 2 to 6 in the order of adding.
        EXPECT_EQ(Arg(labels[i], 0), i + 2);
        EXPECT_EQ(Arg(labels[i], 2), ys[i]);
        EXPECT_EQ(Arg(labels[i], 6), 1);
        // The fifth label is the contact line. It is checked apart, by its prefix only.
        if (i < 4) {
            EXPECT_EQ(labels[i].args[5].text, texts[i]);
        }
    }
    // rfind with position 0 can match only at the start, so this is a prefix test. The prefix is 8
    // characters long, and the size check below asks for something after it.
    EXPECT_EQ(labels[4].args[5].text.rfind("mailto: ", 0), 0u);
    EXPECT_GT(labels[4].args[5].text.size(), 8u);
}

// The program's notes (when the cork pops, a greeting file left out) each take a row
// below the contact line; the window grows by it and nothing else moves.
TEST(StartUp, LauncherNotesTakeRowsOfTheirOwn)
{
    // launcherNotes is a global that the show reads while it builds the launcher, so it has to be
    // set before the run.
    launcherNotes = {"the cork pops at 00:00, in 7 h 59 min", "greeting.txt: not UTF-8, not used"};
    ShowRunOptions o;
    o.launcher = kit::LAUNCHER_CLOSE;
    o.keepCall = [](const kit::TraceEntry& e) { return e.call == "WindowOpen" || e.call == "ControlAddLabel"; };
    ShowRun run = RunShowOffscreen(o);
    // Cleared before the first assertion: an ASSERT that leaves the test early would otherwise
    // hand the notes on to later runs in the same process, where the launcher is expected to have
    // five labels.
    launcherNotes.clear();
    auto open = CallsNamed(run.calls, "WindowOpen");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(Arg(open[0], 3), 180);
    // Two notes at 16 pixels a row make the window 202 high.
    EXPECT_EQ(Arg(open[0], 4), 170 + 2 * 16);
    auto labels = CallsNamed(run.calls, "ControlAddLabel");
    ASSERT_EQ(labels.size(), 7u);
    // The first five positions are those of the launcher without notes. The notes start at 168, 18
    // below the contact line, and follow each other 16 apart, with ids 7 and 8.
    int ys[] = {8, 40, 60, 80, 150, 168, 184};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(Arg(labels[i], 0), i + 2);
        EXPECT_EQ(Arg(labels[i], 2), ys[i]);
    }
    EXPECT_EQ(labels[5].args[5].text, "the cork pops at 00:00, in 7 h 59 min");
    EXPECT_EQ(labels[6].args[5].text, "greeting.txt: not UTF-8, not used");
}

TEST(StartUp, ClosingTheLauncherEndsWithoutScreenOrMusic)
{
    ShowRunOptions o;
    o.launcher = kit::LAUNCHER_CLOSE;
    o.keepCall = KeepAll;
    ShowRun run = RunShowOffscreen(o);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.presents, 0);
    EXPECT_TRUE(CallsNamed(run.calls, "VideoOpenScreen").empty());
    EXPECT_TRUE(CallsNamed(run.calls, "MusicPlay").empty());
    EXPECT_TRUE(CallsNamed(run.calls, "SpriteLoadMemory").empty());
    // Music is loaded before the launcher opens, so closing the launcher cannot avoid the load,
    // only the playing.
    EXPECT_EQ(CallsNamed(run.calls, "MusicLoadFile").size(), 1u) << "loaded, but never started";
    EXPECT_EQ(CallsNamed(run.calls, "KitShutdown").size(), 1u);
    EXPECT_TRUE(run.messages.empty());
}

TEST(StartUp, AFailedServiceShowsItsMessageAndEnds)
{
    // The failures are bit flags and can be combined. In the last case both video and sound fail,
    // and only the video message may appear, so the checks stop at the first failure.
    struct {
        unsigned fail;
        const char* text;
    } cases[] = {
        {kit::FAIL_VIDEO_INIT, "Can't open DirectX 7 Or later"},
        {kit::FAIL_KEYBOARD_INIT, "Can't open DirectX 7 Or later"},
        {kit::FAIL_MOUSE_INIT, "Can't open DirectX 7 Or later"},
        {kit::FAIL_QUAD_INIT, "Direct3D system can't be initialized correctly"},
        {kit::FAIL_SOUND_INIT, "Can't open DirectX or Sound Card is not present"},
        {kit::FAIL_VIDEO_INIT | kit::FAIL_SOUND_INIT, "Can't open DirectX 7 Or later"},
    };
    for (const auto& c : cases) {
        ShowRunOptions o;
        o.fail = c.fail;
        o.keepCall = KeepAll;
        ShowRun run = RunShowOffscreen(o);
        // A failed service still ends with exit code 0; only the message tells it apart from a
        // normal end.
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_EQ(run.messages.size(), 1u) << c.text;
        EXPECT_EQ(run.messages[0].first, "Error");
        EXPECT_EQ(run.messages[0].second, c.text);
        EXPECT_TRUE(CallsNamed(run.calls, "WindowOpen").empty()) << "the message comes before the launcher";
        EXPECT_TRUE(CallsNamed(run.calls, "MusicLoadFile").empty());
        // Exactly one shutdown: the early way out must not skip it, nor run it twice.
        EXPECT_EQ(CallsNamed(run.calls, "KitShutdown").size(), 1u);
    }
}

TEST(StartUp, ALauncherThatCannotOpenEndsSilently)
{
    // Unlike a failed service, this gives no message box. No control may be added either, as there
    // is no window to hold it.
    ShowRunOptions o;
    o.fail = kit::FAIL_WINDOW_OPEN;
    o.keepCall = KeepAll;
    ShowRun run = RunShowOffscreen(o);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_TRUE(CallsNamed(run.calls, "VideoOpenScreen").empty());
    EXPECT_TRUE(CallsNamed(run.calls, "ControlAddButton").empty());
}

TEST(StartUp, AScreenThatCannotOpenShowsItsBox)
{
    ShowRunOptions o;
    // The screen opens only after the launcher, so this failure comes later than the service
    // checks, and its box carries the show's title instead of "Error".
    o.fail = kit::FAIL_OPEN_SCREEN;
    o.keepCall = KeepAll;
    ShowRun run = RunShowOffscreen(o);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].first, "Nivaflare 2oo6");
    EXPECT_EQ(run.messages[0].second, "Could not open 800x600x16screen");
    auto box = CallsNamed(run.calls, "MessageBoxA");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_TRUE(CallsNamed(run.calls, "SpriteLoadMemory").empty());
    EXPECT_TRUE(CallsNamed(run.calls, "MusicPlay").empty());
    EXPECT_EQ(run.presents, 0);
}

TEST(StartUp, EscapeInTheFirstPassPresentsOnlyTheBlackFrame)
{
    ShowRunOptions o;
    o.escapeAt = 1;
    o.keepFrames = {0, 1};
    ShowRun run = RunShowOffscreen(o);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.presents, 1);
    // Has to be asserted before the frame is read: operator[] on the map would insert an empty
    // frame, and all_of over an empty range is true, so a missing frame would pass as black.
    ASSERT_EQ(run.frames.count(0), 1u);
    EXPECT_EQ(run.frames.count(1), 0u) << "the frame of the pass that sees Escape is never presented";
    const auto& frame = run.frames[0];
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint16_t p) { return p == 0; }));
}

TEST(StartUp, TwoRunsDrawTheSameRandomNumbers)
{
    // Compares where the sprites land instead of the random numbers themselves. Both runs share
    // one process, so state left over from the first run would show up as a difference too.
    auto draws = [] {
        ShowRunOptions o;
        o.escapeAt = 300;
        std::vector<long long> out;
        o.keepCall = [](const kit::TraceEntry& e) { return e.call == "SpriteDrawKeyed"; };
        ShowRun run = RunShowOffscreen(o);
        // Packs sprite, x and y into one number for a plain vector comparison: sprite 12 at 345,67
        // gives 12,345,067.
        for (const auto& c : run.calls)
            out.push_back(c.args[0].number * 1000000 + c.args[1].number * 1000 + c.args[2].number);
        return out;
    };
    std::vector<long long> first = draws();
    // Guards the comparison below, which two empty lists would also pass.
    EXPECT_GT(first.size(), 1000u);
    EXPECT_EQ(first, draws());
}
