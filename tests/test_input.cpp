// The key table: scripted keys, the held state of a snapshot, the release rule.
#include "kit/input.h"
#include "kit/kit.h"
#include "kit/offscreen.h"
#include <gtest/gtest.h>
#include <SDL.h>
#include <cstdlib>
#include <set>

// Checks the keyboard calls against two sources of keys: a scripted set under the offscreen kit,
// and SDL events pushed on the dummy video driver. In the scripted fixture a test changes `down`,
// KeyboardPoll takes the snapshot, and KeyboardHeld and KeyboardReleased answer from it. Offscreen
// mode begins before KeyboardInit and ends after KitShutdown. Key names and forced start failures
// are checked without a fixture.
struct ScriptedKeys : ::testing::Test {
    std::set<int> down;      // keys held for the next poll
    void SetUp() override
    {
        kit::OffscreenOptions o;
        // The lambda reads `down` through `this` when it is called, so a test can change the set
        // without beginning offscreen mode again. The fixture must outlive that mode, which
        // TearDown ends.
        o.keyHeld = [this](int, int key) { return down.count(key) > 0; };
        kit::OffscreenBegin(o);
        ASSERT_NE(KeyboardInit(), 0);
    }
    void TearDown() override
    {
        KitShutdown();
        kit::OffscreenEnd();
    }
    void Poll(std::set<int> keys)
    {
        down = keys;
        KeyboardPoll();
    }
};

TEST_F(ScriptedKeys, HeldFollowsTheLastSnapshotOnly)
{
    EXPECT_EQ(KeyboardHeld(KEY_ESCAPE), 0);
    // Set directly and not through Poll, so that the script and the snapshot differ for one check.
    down = {KEY_ESCAPE};
    EXPECT_EQ(KeyboardHeld(KEY_ESCAPE), 0) << "a key counts only once polled";
    KeyboardPoll();
    EXPECT_NE(KeyboardHeld(KEY_ESCAPE), 0);
    EXPECT_EQ(KeyboardHeld(KEY_F), 0);
    Poll({});
    EXPECT_EQ(KeyboardHeld(KEY_ESCAPE), 0);
}

TEST_F(ScriptedKeys, ReleasedIsTrueOnceAfterACallSawTheKeyDown)
{
    // Each step: keys down at the poll, then what KeyboardReleased(F) answers.
    struct Step {
        bool fDown;
        int released;
    } steps[] = {
        {false, 0}, {true, 0}, {true, 0}, {false, 1}, {false, 0}, {false, 0}, {true, 0}, {false, 1}, {false, 0},
    };
    int i = 0;
    // KeyboardReleased is asked exactly once per poll, because the call itself remembers what it
    // saw: steps 1 and 2 see the key down, step 3 answers 1, and step 4 is back to 0.
    for (const Step& step : steps) {
        Poll(step.fDown ? std::set<int>{KEY_F} : std::set<int>{});
        EXPECT_EQ(KeyboardReleased(KEY_F), step.released) << "step " << i;
        i++;
    }
}

TEST_F(ScriptedKeys, AReleaseNotSeenDownByACallIsNotReported)
{
    Poll({KEY_F});          // down, but nobody asks
    Poll({});
    EXPECT_EQ(KeyboardReleased(KEY_F), 0);
}

TEST_F(ScriptedKeys, OutOfRangeCodesAreIgnored)
{
    Poll({KEY_ESCAPE});
    // 0 and 256 lie just outside the valid codes on either side. Escape is held meanwhile, so the
    // table is not merely empty.
    for (int code : {0, -1, 256, 100000}) {
        EXPECT_EQ(KeyboardHeld(code), 0);
        EXPECT_EQ(KeyboardReleased(code), 0);
    }
}

TEST(KeyNames, NamesGiveClassicScanCodes)
{
    // Case does not matter and a key may have several names: "ESC" and "escape" both give 1. An
    // unknown name gives 0, a code that never reads as held.
    struct {
        const char* name;
        int code;
    } cases[] = {{"ESC", 1}, {"escape", 1}, {"F", 33}, {"SPACE", 57}, {"A", 30}, {"1", 2}, {"F1", 59},
                 {"F12", 88}, {"ENTER", 28}, {"nonsense", 0}, {"", 0}};
    for (auto& c : cases)
        EXPECT_EQ(KeyScanCodeOfName(c.name), c.code) << c.name;
}

TEST(KeyboardInitCheck, FailsWhenTheServiceIsMadeToFail)
{
    kit::OffscreenOptions o;
    o.fail = kit::FAIL_KEYBOARD_INIT | kit::FAIL_MOUSE_INIT;
    kit::OffscreenBegin(o);
    EXPECT_EQ(KeyboardInit(), 0);
    EXPECT_EQ(MouseInit(), 0);
    kit::OffscreenEnd();
    // A second session with default options shows that the forced failure ends with the session
    // that asked for it.
    kit::OffscreenBegin(kit::OffscreenOptions{});
    EXPECT_NE(KeyboardInit(), 0);
    EXPECT_NE(MouseInit(), 0);
    KitShutdown();
    kit::OffscreenEnd();
}

// The desktop key table, fed real SDL events on SDL's dummy video driver.
struct DesktopKeys : ::testing::Test {
    void SetUp() override
    {
        // SDL reads this variable when its video part starts, so it must be set before VideoInit.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_NE(VideoInit(), 0) << SDL_GetError();
        ASSERT_NE(KeyboardInit(), 0);
        // Drops whatever start-up queued, so that a test's polls begin from its own events.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        KitShutdown();
        unsetenv("SDL_VIDEODRIVER");
    }
    static void Push(Uint32 type, SDL_Scancode key)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = key;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        // SDL copies the event into its queue, so a local variable is enough.
        SDL_PushEvent(&e);
    }
};

TEST_F(DesktopKeys, ATapBetweenTwoPollsCountsAsHeldAtTheNextPoll)
{
    Push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    Push(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    KeyboardPoll();
    EXPECT_NE(KeyboardHeld(KEY_ESCAPE), 0) << "a press and release between polls was lost";
    KeyboardPoll();
    EXPECT_EQ(KeyboardHeld(KEY_ESCAPE), 0) << "the tap counts at one poll only";
    // A key held across polls stays held, and reads as released once let go.
    Push(SDL_KEYDOWN, SDL_SCANCODE_F);
    KeyboardPoll();
    EXPECT_NE(KeyboardHeld(KEY_F), 0);
    KeyboardPoll();
    EXPECT_NE(KeyboardHeld(KEY_F), 0);
    // This call has to see the key down: it is what lets the last check answer 1 after the key
    // goes up.
    EXPECT_EQ(KeyboardReleased(KEY_F), 0);
    Push(SDL_KEYUP, SDL_SCANCODE_F);
    KeyboardPoll();
    EXPECT_EQ(KeyboardHeld(KEY_F), 0);
    EXPECT_EQ(KeyboardReleased(KEY_F), 1);
}

TEST_F(DesktopKeys, QuitRequestsReadAsEscapeHeldFromThenOn)
{
    struct Case {
        const char* what;
        SDL_Event event;
    } cases[2] = {{"SDL_QUIT (SIGTERM, SIGINT)", {}}, {"a window's close request", {}}};
    cases[0].event.type = SDL_QUIT;
    cases[1].event.type = SDL_WINDOWEVENT;
    cases[1].event.window.event = SDL_WINDOWEVENT_CLOSE;
    for (Case& c : cases) {
        // A quit request stays in force, so each case restarts the kit; otherwise the second would
        // begin with Escape already held.
        KitShutdown();
        ASSERT_NE(VideoInit(), 0);
        ASSERT_NE(KeyboardInit(), 0);
        KeyboardPoll();
        EXPECT_EQ(KeyboardHeld(KEY_ESCAPE), 0) << c.what;
        SDL_PushEvent(&c.event);
        KeyboardPoll();
        EXPECT_NE(KeyboardHeld(KEY_ESCAPE), 0) << c.what;
        KeyboardPoll();
        EXPECT_NE(KeyboardHeld(KEY_ESCAPE), 0) << c.what << ": the request is not forgotten";
    }
}
