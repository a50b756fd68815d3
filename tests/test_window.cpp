// test_window.cpp -- the launcher window: offscreen (scripted events, failure, handles,
// controls, painting, message boxes, the tick count) and on SDL's dummy video driver
// (clicks, keys, close requests, repaints, messages with no display, a failed start).
#include "kit/internal/groups.h"
#include "kit/offscreen.h"
#include "kit/platform.h"
#include "kit/video.h"
#include "kit/window.h"
#include "kit/internal/window_draw.h"
#include <SDL.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <time.h>
#include <utility>
#include <vector>

namespace {

// Checks the launcher window through two fixtures. Launcher works offscreen: Begin installs hooks
// that record calls and messages, a test opens windows and adds controls, then waits for scripted
// events or paints a WindowPicture whose pixels Px, IsInk and InkIn examine. DesktopLauncher opens
// a real SDL window on the dummy driver, pushes SDL events and reads the window surface back. In
// both, the mode or driver has to be chosen before WindowOpen, and WindowUseForControls has to
// name the window before controls are added. Plain tests cover the real clock and messages on
// standard error.
struct Launcher : ::testing::Test {
    std::vector<kit::TraceEntry> calls;
    std::vector<std::pair<std::string, std::string>> messages;

    // Takes the options by value, so a test can set a script, a failure or a tick start first;
    // both hooks are then overwritten. They capture this, so offscreen mode has to end before the
    // fixture goes away. The recorded calls and messages are not cleared when a test begins more
    // than once.
    void Begin(kit::OffscreenOptions o = {})
    {
        o.onTrace = [this](const kit::TraceEntry& e) { calls.push_back(e); };
        o.onMessage = [this](const char* caption, const char* text) { messages.emplace_back(caption, text); };
        kit::OffscreenBegin(o);
    }
    // A test may also call this by hand, after which gtest calls it again, so both shutdowns have
    // to tolerate running twice in a row.
    void TearDown() override
    {
        kit::WindowShutdown();
        kit::OffscreenEnd();
    }
    // The launcher as the show builds it.
    void OpenLauncher()
    {
        // A failed ASSERT returns from this helper alone and the calling test carries on. The
        // trace test lists this sequence of calls, so a control added here changes what it
        // expects.
        ASSERT_NE(WindowOpen(0, 0, 0, 180, 170, WINDOW_FLAGS_LAUNCHER, "Nivaflare 2oo6"), 0);
        WindowUseForControls(WindowHandle(0));
        ASSERT_NE(ControlAddButton(1, 60, 115, 60, 20, "START", CONTROL_BUTTON_TOGGLE), 0);
        ASSERT_NE(ControlAddLabel(2, 0, 8, 180, 16, "Nivaflare 2oo6", CONTROL_LABEL_CENTRED), 0);
        ASSERT_NE(ControlAddLabel(3, 0, 40, 180, 16, "Orvane - Graphics, Idea", CONTROL_LABEL_CENTRED), 0);
        ASSERT_NE(ControlAddLabel(4, 0, 60, 180, 16, "Tessik - Code, Idea, add Graphics", CONTROL_LABEL_CENTRED), 0);
        ASSERT_NE(ControlAddLabel(5, 0, 80, 180, 16, "Brumel - Music", CONTROL_LABEL_CENTRED), 0);
        ASSERT_NE(ControlAddLabel(6, 0, 150, 180, 16, "mailto: someone@example.org", CONTROL_LABEL_CENTRED), 0);
    }
};

// Packs one pixel as 0xRRGGBB, the form of the WINDOW_*_RGB constants. Rows are stored without
// padding at three bytes a pixel: in a 180-wide picture (5, 100) starts at byte (100 * 180 + 5) *
// 3 = 54015. The coordinates are not checked.
uint32_t Px(const kit::WindowPicture& p, int x, int y)
{
    const uint8_t* c = &p.rgb[((size_t)y * p.width + x) * 3];
    return ((uint32_t)c[0] << 16) | ((uint32_t)c[1] << 8) | c[2];
}

// The faintest edge pixels of a glyph, blended close to the grey, miss the limit of 150, so a box
// of ink can be slightly tighter than the glyph.
bool IsInk(uint32_t rgb) // text is black, anti-aliased over the face grey
{
    return ((rgb >> 16) & 255) < 150 && ((rgb >> 8) & 255) < 150 && (rgb & 255) < 150;
}

// Both corners are inclusive. The start values are inverted so that the first pixel found replaces
// them through min and max; x1 still at -1 means there was none.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < 0; }
};

Box InkIn(const kit::WindowPicture& p, int x, int y, int w, int h)
{
    Box b;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            if (IsInk(Px(p, i, j))) {
                b.x0 = std::min(b.x0, i);
                b.y0 = std::min(b.y0, j);
                b.x1 = std::max(b.x1, i);
                b.y1 = std::max(b.y1, j);
            }
    return b;
}

} // namespace

// ---- Scripted events ----

TEST_F(Launcher, TheScriptGivesItsOneEventThenCloseRequests)
{
    struct {
        kit::LauncherScript script;
        int first;
        int control;
        bool pressed;
    } cases[] = {
        {kit::LAUNCHER_START, EVENT_CONTROL, 1, true},
        {kit::LAUNCHER_CLOSE, EVENT_CLOSE, 0, false},
    };
    for (const auto& c : cases) {
        kit::OffscreenOptions o;
        o.launcher = c.script;
        Begin(o);
        OpenLauncher();
        EXPECT_EQ(WindowWaitEvent(), c.first);
        EXPECT_EQ(WindowEventControl(), c.control);
        EXPECT_EQ(WindowWaitEvent(), EVENT_CLOSE) << "a caller that keeps waiting gets out";
        EXPECT_EQ(WindowWaitEvent(), EVENT_CLOSE);
        const auto* controls = kit::WindowControlsOf(0);
        ASSERT_NE(controls, nullptr);
        EXPECT_EQ((*controls)[0].checked, c.pressed);
        TearDown();
    }
}

// Relies on the default options scripting the START click. The button covers x 60 to 119 (60 + 60
// - 1) and y 115 to 134 (115 + 20 - 1), so the two sampled points are its opposite corners.
TEST_F(Launcher, StartLeavesTheButtonDrawnPressed)
{
    Begin();
    OpenLauncher();
    kit::WindowPicture before, after;
    ASSERT_TRUE(kit::WindowPaint(0, &before));
    ASSERT_EQ(WindowWaitEvent(), EVENT_CONTROL);
    ASSERT_TRUE(kit::WindowPaint(0, &after));
    // Raised: lit top-left corner, dark bottom-right; pressed: the other way round.
    EXPECT_EQ(Px(before, 60, 115), WINDOW_HILIGHT_RGB);
    EXPECT_EQ(Px(before, 119, 134), WINDOW_DARK_RGB);
    EXPECT_EQ(Px(after, 60, 115), WINDOW_DARK_RGB);
    EXPECT_EQ(Px(after, 119, 134), WINDOW_HILIGHT_RGB);
    // The rest of the window is untouched face grey.
    EXPECT_EQ(Px(after, 5, 100), WINDOW_FACE_RGB);
    EXPECT_EQ(Px(after, 175, 140), WINDOW_FACE_RGB);
}

// ---- Failure, handles, controls ----

TEST_F(Launcher, AWindowMadeToFailOpensNothing)
{
    kit::OffscreenOptions o;
    o.fail = kit::FAIL_WINDOW_OPEN;
    Begin(o);
    EXPECT_EQ(WindowOpen(0, 0, 0, 180, 170, WINDOW_FLAGS_LAUNCHER, "Nivaflare 2oo6"), 0);
    // The failed open leaves id 0 without a handle. Passing that 0 to WindowUseForControls selects
    // no window, so both adds below must report failure.
    EXPECT_EQ(WindowHandle(0), 0u);
    WindowUseForControls(WindowHandle(0));
    EXPECT_EQ(ControlAddButton(1, 60, 115, 60, 20, "START", CONTROL_BUTTON_TOGGLE), 0);
    EXPECT_EQ(ControlAddLabel(2, 0, 8, 180, 16, "x", CONTROL_LABEL_CENTRED), 0);
    EXPECT_EQ(kit::WindowControlsOf(0), nullptr);
}

TEST_F(Launcher, HandlesAreNonzeroDistinctAndReplacedWithTheirWindow)
{
    Begin();
    ASSERT_NE(WindowOpen(0, 0, 0, 180, 170, WINDOW_FLAGS_LAUNCHER, "a"), 0);
    ASSERT_NE(WindowOpen(3, 10, 10, 50, 40, 0, "b"), 0);
    uintptr_t h0 = WindowHandle(0), h3 = WindowHandle(3);
    EXPECT_NE(h0, 0u);
    EXPECT_NE(h3, 0u);
    EXPECT_NE(h0, h3);
    EXPECT_EQ(WindowHandle(1), 0u);

    // h0 stays selected for controls across the reopening below, because nothing selects again.
    // That is what lets the last add try a stale handle.
    WindowUseForControls(h0);
    ASSERT_NE(ControlAddLabel(2, 0, 8, 180, 16, "old", CONTROL_LABEL_CENTRED), 0);
    ASSERT_NE(WindowOpen(0, 0, 0, 180, 170, WINDOW_FLAGS_LAUNCHER, "a again"), 0);
    EXPECT_NE(WindowHandle(0), h0) << "reusing an id makes a new window";
    EXPECT_TRUE(kit::WindowControlsOf(0)->empty()) << "the old window's controls went with it";
    EXPECT_EQ(ControlAddLabel(3, 0, 8, 180, 16, "stale", 0), 0) << "the old handle names no window";
}

TEST_F(Launcher, ControlsGoToTheChosenWindowAndReplaceByIdInPlace)
{
    Begin();
    ASSERT_NE(WindowOpen(0, 0, 0, 180, 170, 0, "a"), 0);
    ASSERT_NE(WindowOpen(1, 0, 0, 100, 100, 0, "b"), 0);
    WindowUseForControls(WindowHandle(1));
    ControlAddLabel(7, 0, 0, 100, 16, "first", 0);
    ControlAddLabel(8, 0, 20, 100, 16, "second", 0);
    // The id 7 is already present, so this overwrites its entry instead of adding a third. The
    // entry keeps its place ahead of id 8 and takes the new text and y 40.
    ControlAddLabel(7, 5, 40, 90, 16, "first again", CONTROL_LABEL_CENTRED);
    EXPECT_TRUE(kit::WindowControlsOf(0)->empty());
    const auto& c = *kit::WindowControlsOf(1);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].id, 7);
    EXPECT_EQ(c[0].text, "first again");
    EXPECT_EQ(c[0].y, 40);
    EXPECT_EQ(c[1].text, "second");
}

TEST_F(Launcher, TheFirstButtonTakesTheFocus)
{
    Begin();
    ASSERT_NE(WindowOpen(0, 0, 0, 180, 170, 0, "a"), 0);
    WindowUseForControls(WindowHandle(0));
    ControlAddLabel(2, 0, 8, 180, 16, "label", CONTROL_LABEL_CENTRED);
    EXPECT_EQ(kit::WindowFocusOf(0), -1) << "a label is no tab stop";
    ControlAddButton(1, 60, 115, 60, 20, "START", CONTROL_BUTTON_TOGGLE);
    EXPECT_EQ(kit::WindowFocusOf(0), 1);
    ControlAddButton(9, 10, 140, 40, 20, "other", CONTROL_BUTTON_TOGGLE);
    EXPECT_EQ(kit::WindowFocusOf(0), 1) << "a later button leaves the focus where it is";

    // The focus mark is drawn on the focused button only.
    kit::WindowPicture p;
    ASSERT_TRUE(kit::WindowPaint(0, &p));
    // Both samples lie three pixels in from a button's top-left corner: (60 + 3, 115 + 3) for
    // START and (10 + 3, 140 + 3) for the other.
    EXPECT_EQ(Px(p, 63, 118), WINDOW_TEXT_RGB);
    EXPECT_EQ(Px(p, 13, 143), WINDOW_FACE_RGB);
}

TEST_F(Launcher, EveryCallIsTracedWithItsArguments)
{
    Begin();
    OpenLauncher();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].call, "WindowOpen");
    ASSERT_EQ(calls[0].args.size(), 7u);
    long long want[] = {0, 0, 0, 180, 170, 0xC80001};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(calls[0].args[i].number, want[i]);
    EXPECT_EQ(calls[0].args[6].text, "Nivaflare 2oo6");
    std::vector<std::string> names;
    for (const auto& c : calls)
        names.push_back(c.call);
    // WindowHandle comes before WindowUseForControls because OpenLauncher evaluates it as that
    // call's argument. The button is therefore entry 3, the index used below.
    std::vector<std::string> expected = {"WindowOpen", "WindowHandle", "WindowUseForControls", "ControlAddButton"};
    for (int i = 0; i < 5; i++)
        expected.push_back("ControlAddLabel");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(calls[3].args[5].text, "START");
    EXPECT_EQ(calls[3].args[6].number, 4099);
}

// ---- Painting ----

TEST_F(Launcher, LabelsAreCentredOrLeftAlignedAndFitTheirWidth)
{
    ASSERT_GT(kit::FontLineHeight(13), 0) << "the kit's font must be linked";
    Begin();
    OpenLauncher();
    WindowUseForControls(WindowHandle(0));
    ControlAddLabel(7, 20, 100, 140, 14, "left", 0);
    kit::WindowPicture p;
    ASSERT_TRUE(kit::WindowPaint(0, &p));
    const auto& controls = *kit::WindowControlsOf(0);
    for (const auto& c : controls) {
        if (c.kind != kit::CONTROL_KIND_LABEL)
            continue;
        Box ink = InkIn(p, c.x, c.y, c.width, c.height);
        ASSERT_FALSE(ink.Empty()) << c.text;
        // The strict bounds demand a blank column on either side, since ink that touches the edge
        // could belong to a clipped glyph.
        EXPECT_GT(ink.x0, c.x) << c.text << ": cut at the left edge";
        EXPECT_LT(ink.x1, c.x + c.width - 1) << c.text << ": cut at the right edge";
        if (c.flags & 1) {
            double centre = (ink.x0 + ink.x1) / 2.0;
            // A label at x 0 and 180 wide has its centre at 90, so ink whose middle lies between
            // 88 and 92 passes.
            EXPECT_NEAR(centre, c.x + c.width / 2.0, 2.0) << c.text;
        } else {
            EXPECT_LE(ink.x0, c.x + 2) << c.text;
        }
    }
    // Nothing dark lies outside the controls: no text spills out of its place.
    int stray = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            bool inside = false;
            for (const auto& c : controls)
                inside |= x >= c.x && y >= c.y && x < c.x + c.width && y < c.y + c.height;
            stray += !inside && IsInk(Px(p, x, y));
        }
    EXPECT_EQ(stray, 0);
    // The button's caption is centred in the button.
    Box start = InkIn(p, 63, 118, 54, 14);
    ASSERT_FALSE(start.Empty());
    // The button starts at (60, 115) and measures 60 by 20, so its centre is 60 + 30 = 90 across
    // and 115 + 10 = 125 down.
    EXPECT_NEAR((start.x0 + start.x1) / 2.0, 90.0, 2.0);
    EXPECT_NEAR((start.y0 + start.y1) / 2.0, 125.0, 2.5);
}

TEST_F(Launcher, TheTextShrinksOnlyAsFarAsTheLongestLabelNeeds)
{
    ASSERT_GT(kit::FontLineHeight(13), 0) << "the kit's font must be linked";
    const char* longLines[] = {"START", "Tessik - Code, Idea, add Graphics",
                               "Tessik - Code, Idea, add Graphics, and a good deal more"};
    for (const char* line : longLines) {
        std::vector<kit::WindowControl> controls(2);
        controls[0].width = 60;
        controls[0].text = "START";
        controls[1].width = 180;
        controls[1].text = line;
        int size = kit::WindowFontPixels(controls);
        EXPECT_GE(size, WINDOW_FONT_MIN) << line;
        EXPECT_LE(size, WINDOW_FONT_PIXELS) << line;
        // Together the two checks pin the size: above the minimum the line must fit in 180 pixels,
        // and below the full size one step larger must not fit. At the minimum the line may still
        // be too wide, so the first check is skipped there.
        if (size > WINDOW_FONT_MIN) {
            EXPECT_LE(kit::FontTextWidth(line, size), 180) << line << " fits at " << size;
        }
        if (size < WINDOW_FONT_PIXELS) {
            EXPECT_GT(kit::FontTextWidth(line, size + 1), 180) << line << ": one size larger would not fit";
        }
    }
}

// ---- Messages ----

TEST_F(Launcher, MessagesGoToTheHookWithCaptionFirst)
{
    Begin();
    MessageShow("Error", "Can't open", 0);
    // MessageBoxA takes the text before the caption, the reverse of MessageShow. The hook must
    // still get the caption first, while the trace keeps each call's own argument order.
    EXPECT_EQ(MessageBoxA(nullptr, "Could not open", "Nivaflare 2oo6", MB_ICONINFORMATION), 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], std::make_pair(std::string("Error"), std::string("Can't open")));
    EXPECT_EQ(messages[1], std::make_pair(std::string("Nivaflare 2oo6"), std::string("Could not open")));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call, "MessageShow");
    EXPECT_EQ(calls[0].args[0].text, "Error");
    EXPECT_EQ(calls[0].args[1].text, "Can't open");
    EXPECT_EQ(calls[0].args[2].number, 0);
    EXPECT_EQ(calls[1].call, "MessageBoxA");
    EXPECT_EQ(calls[1].args[1].text, "Could not open");
    EXPECT_EQ(calls[1].args[2].text, "Nivaflare 2oo6");
    EXPECT_EQ(calls[1].args[3].number, MB_ICONINFORMATION);
}

// ---- Tick count ----

TEST_F(Launcher, OffscreenTicksAdvanceAFrameOfSeventyFiveAPresent)
{
    struct {
        // The expected ticks are start + presents * 1000 / 75, rounded down: one present adds
        // 13.33 and gives 1013, two add 26.67 and give 1026, three add exactly 40. A step rounded
        // to 13 for each frame would show at 7500 presents, giving 97500 instead of 100000.
        // 0xFFFFFF00 is 256 short of wrapping, so adding 1000 leaves 744.
        uint32_t start;
        int presents;
        uint32_t ticks;
    } cases[] = {
        {1000, 0, 1000},  {1000, 1, 1013},     {1000, 2, 1026},       {1000, 3, 1040},
        {1000, 75, 2000}, {1000, 7500, 101000}, {0xFFFFFF00u, 75, 744}, // 0xFFFFFF00 + 1000 wraps
    };
    for (const auto& c : cases) {
        kit::OffscreenOptions o;
        o.tickStart = c.start;
        Begin(o);
        for (int i = 0; i < c.presents; i++)
            kit::CountPresent();
        EXPECT_EQ(GetTickCount(), c.ticks) << c.presents << " presents";
        EXPECT_EQ(GetTickCount(), c.ticks) << "the clock stands still within a pass";
        kit::OffscreenEnd();
    }
    EXPECT_EQ(calls.back().call, "GetTickCount");
}

TEST(TickCount, TheDesktopClockFollowsRealTime)
{
    uint32_t a = GetTickCount();
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    uint32_t b = GetTickCount();
    // Unsigned subtraction gives the right difference even if the counter wraps between the
    // readings. The upper bound is loose so that a busy machine still passes.
    EXPECT_GE(b - a, 50u);
    EXPECT_LT(b - a, 10000u);
}

// ---- The desktop back end, on SDL's dummy video driver ----
// Real SDL windows and window surfaces, with the user's clicks and keys pushed as SDL
// events. Each case ends its events with a quit request, so a click that does nothing
// shows up as a close event instead of a wait that never ends.

namespace {

struct DesktopLauncher : ::testing::Test {
    void SetUp() override
    {
        // SDL reads this variable when its video starts, so it has to be set before WindowOpen.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_NE(WindowOpen(0, 0, 0, 180, 170, WINDOW_FLAGS_LAUNCHER, "Nivaflare 2oo6"), 0) << SDL_GetError();
        handle = WindowHandle(0);
        ASSERT_NE(handle, 0u);
        WindowUseForControls(handle);
        ASSERT_NE(ControlAddButton(1, 60, 115, 60, 20, "START", CONTROL_BUTTON_TOGGLE), 0);
        ASSERT_NE(ControlAddButton(7, 10, 140, 40, 20, "Other", CONTROL_BUTTON_TOGGLE), 0);
        ASSERT_NE(ControlAddLabel(2, 0, 8, 180, 16, "Nivaflare 2oo6", CONTROL_LABEL_CENTRED), 0);
        // Drops whatever opening the window has queued, so that a test deals with the events it
        // pushes itself.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { kit::WindowShutdown(); }

    // On this back end the kit's handle is the SDL window ID, which is why it can be cast for
    // events and lookups.
    uintptr_t handle = 0;
    // SDL_PushEvent returns 1 when the event is queued and 0 when it is filtered out, so a dropped
    // event fails the test instead of passing for an ignored click.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    void Mouse(Uint32 type, int x, int y)
    {
        SDL_Event e = {};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = (Uint32)handle;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = (Uint32)handle;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        Push(e);
    }
    void Key(Uint32 type, SDL_Scancode code, Uint16 mod = 0)
    {
        SDL_Event e = {};
        e.type = type;
        e.key.windowID = (Uint32)handle;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        Push(e);
    }
    void Click(int x, int y)
    {
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
    }
    // The next kit event, after the events pushed so far and a closing quit request.
    int Next()
    {
        // The quit goes in last, so whatever was pushed before it is handled first. When the wait
        // returns a control event, the quit can remain in the queue.
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return WindowWaitEvent();
    }
    uint32_t SurfacePixel(int x, int y)
    {
        SDL_Surface* s = SDL_GetWindowSurface(SDL_GetWindowFromID((Uint32)handle));
        // The error value has bits set above the 24 that a colour uses, so it equals no colour a
        // test expects.
        if (!s)
            return 0xFFFFFFFFu;
        Uint32 raw = 0;
        // Rows are stepped by pitch, which may exceed the width times the pixel size. The pixel
        // format is SDL's choice, so the raw bytes are copied and SDL_GetRGB decodes them.
        SDL_memcpy(&raw, (uint8_t*)s->pixels + y * s->pitch + x * s->format->BytesPerPixel,
                   s->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(raw, s->format, &r, &g, &b);
        return ((uint32_t)r << 16) | ((uint32_t)g << 8) | b;
    }
};

} // namespace

TEST_F(DesktopLauncher, TheWindowShowsItsPaintedClientArea)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(SDL_GetWindowFromID((Uint32)handle), &w, &h);
    EXPECT_EQ(w, 180);
    EXPECT_EQ(h, 170);
    EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID((Uint32)handle)), "Nivaflare 2oo6");
    // No test code has waited for an event yet, so these colours show that opening the window and
    // adding controls is enough to paint it.
    EXPECT_EQ(SurfacePixel(5, 100), WINDOW_FACE_RGB);
    EXPECT_EQ(SurfacePixel(60, 115), WINDOW_HILIGHT_RGB);
    EXPECT_EQ(SurfacePixel(119, 134), WINDOW_DARK_RGB);
}

TEST_F(DesktopLauncher, MouseAndKeysActivateButtons)
{
    struct Case {
        const char* what;
        std::function<void(DesktopLauncher*)> act;
        int event;
        int control;
    };
    // START covers x 60 to 119 and y 115 to 134: (119, 134) is its last pixel, (120, 125) is in
    // the first column outside, and (90, 12) falls in the label at y 8 to 23.
    Case cases[] = {
        {"a click on START", [](DesktopLauncher* t) { t->Click(90, 125); }, EVENT_CONTROL, 1},
        {"a click on its last pixel", [](DesktopLauncher* t) { t->Click(119, 134); }, EVENT_CONTROL, 1},
        {"a click just outside", [](DesktopLauncher* t) { t->Click(120, 125); }, EVENT_CLOSE, 0},
        {"a click on a label", [](DesktopLauncher* t) { t->Click(90, 12); }, EVENT_CLOSE, 0},
        {"pressed on START, released outside",
         [](DesktopLauncher* t) {
             // A click needs its press and its release on the same button; this case and the next
             // break one half each.
             t->Mouse(SDL_MOUSEBUTTONDOWN, 90, 125);
             t->Mouse(SDL_MOUSEMOTION, 150, 60);
             t->Mouse(SDL_MOUSEBUTTONUP, 150, 60);
         },
         EVENT_CLOSE, 0},
        {"pressed outside, released on START",
         [](DesktopLauncher* t) {
             t->Mouse(SDL_MOUSEBUTTONDOWN, 150, 60);
             t->Mouse(SDL_MOUSEBUTTONUP, 90, 125);
         },
         EVENT_CLOSE, 0},
        {"Space on the first button, which has the focus",
         [](DesktopLauncher* t) {
             t->Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
             t->Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
         },
         EVENT_CONTROL, 1},
        {"Tab, then Space",
         [](DesktopLauncher* t) {
             // START has the focus at first, so one Tab moves it to the button with id 7; the
             // label is no stop.
             t->Key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
             t->Key(SDL_KEYUP, SDL_SCANCODE_TAB);
             t->Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
             t->Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
         },
         EVENT_CONTROL, 7},
        {"Tab twice comes back round, then Space",
         [](DesktopLauncher* t) {
             // Key-downs alone move the focus. With two buttons the second Tab wraps from 7 back
             // to 1.
             t->Key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
             t->Key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
             t->Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
             t->Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
         },
         EVENT_CONTROL, 1},
        {"Shift+Tab goes back, then Space",
         [](DesktopLauncher* t) {
             // Going back from the first button wraps to the last, id 7.
             t->Key(SDL_KEYDOWN, SDL_SCANCODE_TAB, KMOD_LSHIFT);
             t->Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
             t->Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
         },
         EVENT_CONTROL, 7},
        {"Space held, the focus lost before release",
         [](DesktopLauncher* t) {
             // Losing the focus has to cancel the held key, or the release below would activate
             // START.
             t->Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
             SDL_Event e = {};
             e.type = SDL_WINDOWEVENT;
             e.window.windowID = (Uint32)t->handle;
             e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
             t->Push(e);
             t->Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
         },
         EVENT_CLOSE, 0},
        {"the close box",
         [](DesktopLauncher* t) {
             SDL_Event e = {};
             e.type = SDL_WINDOWEVENT;
             e.window.windowID = (Uint32)t->handle;
             e.window.event = SDL_WINDOWEVENT_CLOSE;
             t->Push(e);
             t->Click(90, 125); // too late: the close request comes first
         },
         EVENT_CLOSE, 0},
    };
    for (const Case& c : cases) {
        // A pressed toggle takes no more clicks, so the cases cannot share a window. gtest has
        // already run SetUp once, hence TearDown first; the last window is left for gtest's own
        // TearDown.
        TearDown();
        SetUp();
        c.act(this);
        EXPECT_EQ(Next(), c.event) << c.what;
        if (c.event == EVENT_CONTROL) {
            EXPECT_EQ(WindowEventControl(), c.control) << c.what;
        }
    }
}

TEST_F(DesktopLauncher, AClickedToggleStaysPressedAndTakesNoMoreClicks)
{
    Click(90, 125);
    ASSERT_EQ(Next(), EVENT_CONTROL);
    // Left in the queue, that quit would be handled ahead of the second click, and the test would
    // pass without having tried it.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); // the closing quit request is not needed
    EXPECT_EQ(SurfacePixel(60, 115), WINDOW_DARK_RGB) << "drawn sunken";
    EXPECT_EQ(SurfacePixel(119, 134), WINDOW_HILIGHT_RGB);
    Click(90, 125);
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
    EXPECT_EQ(Next(), EVENT_CLOSE) << "no second control event";
    EXPECT_EQ(SurfacePixel(60, 115), WINDOW_DARK_RGB) << "still pressed";
}

TEST_F(DesktopLauncher, AnExposedWindowIsPaintedAgain)
{
    SDL_Surface* s = SDL_GetWindowSurface(SDL_GetWindowFromID((Uint32)handle));
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 0, 255)); // as if another window had been over it
    // Confirms that the fill took effect; otherwise the repaint check below could pass on a
    // surface that was never spoiled.
    ASSERT_NE(SurfacePixel(5, 100), WINDOW_FACE_RGB);
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = (Uint32)handle;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    Push(e);
    EXPECT_EQ(Next(), EVENT_CLOSE);
    EXPECT_EQ(SurfacePixel(5, 100), WINDOW_FACE_RGB);
    EXPECT_EQ(SurfacePixel(60, 115), WINDOW_HILIGHT_RGB);
}

TEST_F(DesktopLauncher, ReopeningAnIdReplacesTheWindow)
{
    // Kept as an ID because the window is about to be destroyed: an ID can still be looked up
    // afterwards, while a pointer would dangle.
    Uint32 old = (Uint32)handle;
    ASSERT_NE(WindowOpen(0, 0, 0, 100, 80, WINDOW_FLAGS_LAUNCHER, "again"), 0);
    EXPECT_EQ(SDL_GetWindowFromID(old), nullptr) << "the first window is destroyed";
    SDL_Window* now = SDL_GetWindowFromID((Uint32)WindowHandle(0));
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(now), "again");
    kit::WindowShutdown();
    EXPECT_EQ(SDL_GetWindowFromID((Uint32)WindowHandle(0)), nullptr);
    EXPECT_EQ(WindowHandle(0), 0u);
}

TEST(DesktopMessage, WithNoDisplayTheTextGoesToStandardError)
{
    // No display of any kind, so SDL cannot show the box.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    testing::internal::CaptureStderr();
    MessageShow("Error", "Can't open DirectX 7 Or later", 0);
    EXPECT_EQ(MessageBoxA(nullptr, "Could not open 800x600x16screen", "Nivaflare 2oo6", MB_ICONINFORMATION), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Can't open DirectX 7 Or later\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Nivaflare 2oo6: Could not open 800x600x16screen\n"), std::string::npos) << err;
}

// A service that fails to start says why on standard error, in one line beside the show's
// text: in the box's place when there is no display for it, and as a screensaver.
TEST(DesktopMessage, AFailedVideoStartIsOneLineWithSdlsReason)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (int screensaver = 0; screensaver <= 1; screensaver++) {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        MessageUseStandardError(screensaver);
        // The capture starts before VideoInit, so anything the failed start printed by itself
        // would count against the one-line limit below.
        testing::internal::CaptureStderr();
        EXPECT_EQ(VideoInit(), 0);
        setenv("SDL_VIDEODRIVER", "dummy", 1);   // the box then has no display either
        MessageShow("Error", "Can't open DirectX 7 Or later", 0);
        std::string err = testing::internal::GetCapturedStderr();
        // Put back before the checks, so that the next round and later tests do not inherit the
        // setting.
        MessageUseStandardError(0);
        kit::VideoShutdown();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("nivaflare: Error: Can't open DirectX 7 Or later (SDL: "), std::string::npos) << err;
        // SDL's own words name the driver it could not start.
        EXPECT_NE(err.find("no-such-driver"), std::string::npos) << err;
    }
    unsetenv("SDL_VIDEODRIVER");
}
