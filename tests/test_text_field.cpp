// test_text_field.cpp -- the launcher's text field and the controls beside it, on SDL's
// dummy video driver with real SDL events: text typed and composed in any script, the
// editing keys by whole characters, Ctrl+V with line breaks, Space and Enter in the field,
// Tab past hidden and disabled controls, the timed wait, and how each control is painted.
#include "kit/internal/groups.h"
#include "kit/sdl/events_sdl.h"
#include "kit/window.h"
#include "kit/internal/window_draw.h"
#include <SDL.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the launcher's controls by putting SDL events in the queue and letting the kit's own wait
// loop handle them. The fixture builds a small window with one control of each kind needed and
// puts the focus in the field. Type, Key and Click only queue events; nothing reaches a control
// until Events or a wait call takes them out, so texts and focus are read after that. Painting is
// checked apart from the events, by rendering the window into an RGB picture and probing pixels at
// the positions given in SetUp.
#define START 1
#define FIELD 8
#define SAVE 11
#define BAR 12
#define HIDDEN 13

struct TextField : ::testing::Test {
    uintptr_t handle = 0;
    void SetUp() override
    {
        // Must come before the window is opened, as SDL reads the variable when its video starts.
        // The last argument overrides a value already set, so the tests need no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_NE(WindowOpen(0, 0, 0, 180, 320, WINDOW_FLAGS_LAUNCHER, "Nivaflare 2oo6"), 0) << SDL_GetError();
        handle = WindowHandle(0);
        // Chooses the window that the ControlAdd calls below put their controls into, so it has to
        // come first.
        WindowUseForControls(handle);
        ASSERT_NE(ControlAddButton(START, 60, 265, 60, 20, "START", CONTROL_BUTTON_TOGGLE), 0);
        ASSERT_NE(ControlAddLabel(2, 0, 8, 180, 16, "Nivaflare 2oo6", CONTROL_LABEL_CENTRED), 0);
        ASSERT_NE(ControlAddEdit(FIELD, 8, 120, 164, 20, ""), 0);
        ASSERT_NE(ControlAddButton(SAVE, 40, 196, 100, 20, "Save video", CONTROL_BUTTON_PUSH), 0);
        ASSERT_NE(ControlAddProgress(BAR, 8, 223, 110, 14), 0);
        ASSERT_NE(ControlAddButton(HIDDEN, 122, 220, 50, 20, "Cancel", CONTROL_BUTTON_PUSH), 0);
        ControlShow(HIDDEN, 0);
        ControlFocus(FIELD);
        // Opening the window and moving the focus can queue SDL events of their own. They are
        // dropped here so that a test sees only what it pushes, and the timed wait starts with an
        // empty queue.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { kit::WindowShutdown(); }

    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // Text goes straight to the kit's listeners, after the events queued before it: SDL 2
    // over SDL 3 (sdl2-compat) loses a pushed text event's text on the way through the queue.
    void Type(const char* utf8)
    {
        SDL_Event e = {};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = (Uint32)handle;
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        SDL_Event queued;
        while (SDL_PeepEvents(&queued, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
            kit::DispatchEvent(queued);
        kit::DispatchEvent(e);
    }
    void Key(SDL_Scancode code, Uint16 mod = 0, bool up = true)
    {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.windowID = (Uint32)handle;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        Push(e);
        if (up) {
            e.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            Push(e);
        }
    }
    void Click(int x, int y)
    {
        SDL_Event e = {};
        e.button.windowID = (Uint32)handle;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.type = SDL_MOUSEBUTTONDOWN;
        Push(e);
        e.type = SDL_MOUSEBUTTONUP;
        Push(e);
    }
    // Every kit event the pushed events make, as "control id" or "close", up to the quit pushed last.
    std::vector<std::string> Events()
    {
        SDL_Event quit = {};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        std::vector<std::string> got;
        for (;;) {
            int e = WindowWaitEvent();
            if (e == EVENT_CLOSE)
                return got;
            got.push_back(std::to_string(WindowEventControl()));
        }
    }
    int FocusedId()
    {
        int i = kit::WindowFocusOf(0);
        return i < 0 ? 0 : (*kit::WindowControlsOf(0))[i].id;
    }
};

uint32_t Px(const kit::WindowPicture& p, int x, int y)
{
    // Rows follow each other without gaps, 3 bytes a pixel. The result is 0xRRGGBB, with no bounds
    // check on x and y.
    const uint8_t* c = &p.rgb[((size_t)y * p.width + x) * 3];
    return ((uint32_t)c[0] << 16) | ((uint32_t)c[1] << 8) | c[2];
}

} // namespace

TEST_F(TextField, TextInAnyScriptGoesIntoTheFocusedFieldEachChangeAnEvent)
{
    Type("HAPPY ");
    Type("Новый год ");
    Type("新年");
    // One event for each text sent, not for each character: three pushes, three times the field's
    // id.
    EXPECT_EQ(Events(), (std::vector<std::string>{"8", "8", "8"}));
    EXPECT_STREQ(ControlText(FIELD), "HAPPY Новый год 新年");
}

TEST_F(TextField, EditingKeysMoveAndDeleteWholeCharacters)
{
    struct Case {
        const char* what;
        std::vector<SDL_Scancode> keys;
        const char* after;
    };
    // The text "aé新b" mixes characters of 1, 2, 3 and 1 bytes, so an edit that moved or deleted by
    // single bytes would leave broken UTF-8 and fail the comparison.
    const Case cases[] = {
        {"Backspace at the end", {SDL_SCANCODE_BACKSPACE}, "aé新"},
        {"Left, Backspace: the character before", {SDL_SCANCODE_LEFT, SDL_SCANCODE_BACKSPACE}, "aéb"},
        {"Left twice, Delete", {SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_DELETE}, "aéb"},
        {"Home, Delete", {SDL_SCANCODE_HOME, SDL_SCANCODE_DELETE}, "é新b"},
        {"Home, Right, Delete: é whole", {SDL_SCANCODE_HOME, SDL_SCANCODE_RIGHT, SDL_SCANCODE_DELETE}, "a新b"},
        {"Home, Backspace: nothing before", {SDL_SCANCODE_HOME, SDL_SCANCODE_BACKSPACE}, "aé新b"},
        {"End, Delete: nothing after", {SDL_SCANCODE_HOME, SDL_SCANCODE_END, SDL_SCANCODE_DELETE}, "aé新b"},
    };
    for (const Case& c : cases) {
        // Text and focus are set again for each case, which leaves the insertion point at the end;
        // the first case, a bare Backspace, depends on that.
        ControlSetText(FIELD, "aé新b");
        ControlFocus(FIELD);
        for (SDL_Scancode k : c.keys)
            Key(k);
        // The returned ids are not needed here, but the call is: it is what makes the queued keys
        // take effect.
        Events();
        EXPECT_STREQ(ControlText(FIELD), c.after) << c.what;
    }
    // Typing goes in where the insertion point was moved to.
    ControlSetText(FIELD, "HAPPY YEAR");
    // Four steps left from the end of "HAPPY YEAR" put the insertion point just before "YEAR".
    for (int i = 0; i < 4; i++)
        Key(SDL_SCANCODE_LEFT);
    Type("NEW ");
    Events();
    EXPECT_STREQ(ControlText(FIELD), "HAPPY NEW YEAR");
}

TEST_F(TextField, PasteTurnsLinesIntoPhrasesAndDropsControlCharacters)
{
    // Covers a lone line feed, a CR LF pair that must give one bar and not two, a tab that becomes
    // a space, a control character that vanishes, and a line break at the very end.
    ASSERT_EQ(SDL_SetClipboardText("HAPPY NEW YEAR\nANNA\r\nTOM\tAND\x01 ME\n"), 0) << SDL_GetError();
    Key(SDL_SCANCODE_V, KMOD_LCTRL);
    // The whole paste counts as one change, however many lines it brings.
    EXPECT_EQ(Events(), (std::vector<std::string>{"8"}));
    EXPECT_STREQ(ControlText(FIELD), "HAPPY NEW YEAR|ANNA|TOM AND ME|");
    // Shift+Insert pastes as well, and at the insertion point, which the first paste left after
    // its own text.
    Key(SDL_SCANCODE_INSERT, KMOD_LSHIFT);
    Events();
    EXPECT_STREQ(ControlText(FIELD), "HAPPY NEW YEAR|ANNA|TOM AND ME|HAPPY NEW YEAR|ANNA|TOM AND ME|");
}

TEST_F(TextField, ItHoldsAtMost2000BytesAndNeverHalfACharacter)
{
    std::string many;
    for (int i = 0; i < 700; i++)
        many += "新";                       // 3 bytes each
    ASSERT_EQ(SDL_SetClipboardText(many.c_str()), 0);
    Key(SDL_SCANCODE_V, KMOD_LCTRL);
    Events();
    std::string text = ControlText(FIELD);
    // 700 characters are 2100 bytes. 666 of them make 1998, and the next would end at 2001, so the
    // field stops 2 bytes short of its limit.
    EXPECT_EQ(text.size(), 1998u);
    EXPECT_EQ(text, many.substr(0, 1998));
}

TEST_F(TextField, SpaceTypesASpaceAndEnterStartsTheShow)
{
    // SDL sends Space as a key and as text: only the text counts in a field.
    Key(SDL_SCANCODE_SPACE, 0, false);
    Type(" ");
    SDL_Event up = {};
    up.type = SDL_KEYUP;
    up.key.windowID = (Uint32)handle;
    up.key.keysym.scancode = SDL_SCANCODE_SPACE;
    Push(up);
    // One event for press, text and release together: handling the key as well would give a second
    // event or a second space.
    EXPECT_EQ(Events(), (std::vector<std::string>{"8"}));
    EXPECT_STREQ(ControlText(FIELD), " ");

    Key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Events(), (std::vector<std::string>{"1"})) << "Enter in the field is START";
    // START disabled (a greeting that cannot be drawn): Enter does nothing, not the next button.
    TearDown();
    // Builds the window anew, because START is a toggle button and has just been set off by Enter.
    SetUp();
    ControlEnable(START, 0);
    Key(SDL_SCANCODE_RETURN);
    // This point lies inside START, which covers 60 to 119 across and 265 to 284 down, so the
    // click really tests the disabled button.
    Click(90, 275);
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(TextField, TabGoesRoundTheFieldAndTheButtonsThatShow)
{
    EXPECT_EQ(FocusedId(), FIELD);
    std::vector<int> order;
    for (int i = 0; i < 4; i++) {
        Key(SDL_SCANCODE_TAB);
        // Each Tab has to be handled before the focus is read, hence the call inside the loop.
        Events();
        order.push_back(FocusedId());
    }
    EXPECT_EQ(order, (std::vector<int>{SAVE, START, FIELD, SAVE})) << "the hidden Cancel is skipped";
    Key(SDL_SCANCODE_SPACE);
    EXPECT_EQ(Events(), (std::vector<std::string>{"11"}));
    // A push button goes on answering; disabled, it hands the focus on.
    Key(SDL_SCANCODE_SPACE);
    EXPECT_EQ(Events(), (std::vector<std::string>{"11"}));
    ControlShow(HIDDEN, 1);
    // SAVE holds the focus at this point. HIDDEN was shown first, so it can take the focus over
    // when SAVE is disabled.
    ControlEnable(SAVE, 0);
    EXPECT_EQ(FocusedId(), HIDDEN);
    Key(SDL_SCANCODE_TAB, KMOD_LSHIFT);
    Events();
    EXPECT_EQ(FocusedId(), FIELD) << "back past the disabled button";
    Click(90, 206);
    EXPECT_EQ(Events(), std::vector<std::string>{}) << "a disabled button takes no click";
    // A click in the field gives it the keyboard.
    ControlFocus(START);
    Click(20, 130);
    Type("x");
    EXPECT_EQ(Events(), (std::vector<std::string>{"8"}));
    EXPECT_EQ(FocusedId(), FIELD);
}

TEST_F(TextField, TheTimedWaitEndsWithNothingOrWithTheEvent)
{
    uint32_t before = SDL_GetTicks();
    EXPECT_EQ(WindowWaitEventFor(120), 0);
    // Unsigned subtraction gives the right span even if the tick counter wraps in between.
    EXPECT_GE(SDL_GetTicks() - before, 120u);
    Type("a");
    // The 5000 ms are only an upper limit; the event is already in the queue.
    EXPECT_EQ(WindowWaitEventFor(5000), EVENT_CONTROL);
    EXPECT_EQ(WindowEventControl(), FIELD);
}

TEST_F(TextField, EachControlPaintsWhereItIs)
{
    ControlSetText(FIELD, "HI");
    ControlSetProgress(BAR, 500);
    // Eight pixels, 4 across and 2 down, with only the red byte of each set.
    std::vector<uint8_t> red(4 * 2 * 3, 0);
    for (size_t i = 0; i < red.size(); i += 3)
        red[i] = 255;
    ASSERT_NE(ControlAddPicture(20, 8, 150, 164, 40), 0);
    ControlSetPicture(20, red.data(), 4, 2);
    kit::WindowPicture p;
    ASSERT_TRUE(kit::WindowPaint(0, &p));
    // Far to the right of the short text "HI", so only the ground of the field can be there.
    EXPECT_EQ(Px(p, 160, 130), WINDOW_FIELD_RGB) << "the field's white ground";
    EXPECT_EQ(Px(p, 8, 120), WINDOW_SHADOW_RGB) << "sunken";
    // Counts the pixels that are not ground near the left edge, asking for a small minimum, so the
    // check does not depend on the exact shapes of the letters.
    int ink = 0;
    for (int y = 122; y < 138; y++)
        for (int x = 11; x < 40; x++)
            ink += Px(p, x, y) != WINDOW_FIELD_RGB;
    EXPECT_GT(ink, 10) << "its text and insertion point";
    // The bar: done to half its inside, white after.
    EXPECT_EQ(Px(p, 10 + 50, 230), WINDOW_BAR_RGB);
    // The bar's middle is at 8 + 110 / 2 = 63. The two probes, 60 and 70, lie on either side of it
    // with some room for rounding.
    EXPECT_EQ(Px(p, 10 + 60, 230), WINDOW_FIELD_RGB);
    // A 4 x 2 picture in 164 x 40: blown up 20 times, centred.
    EXPECT_EQ(Px(p, 90, 170), 0xFF0000u);
    // Width would allow 164 / 4 = 41 times, height only 40 / 2 = 20, and the smaller wins. The
    // picture is then 80 wide and starts at 8 + (164 - 80) / 2 = 50, so column 50 is red and
    // column 49 still shows the face.
    EXPECT_EQ(Px(p, 90 - 40, 150 + 0), 0xFF0000u);
    EXPECT_EQ(Px(p, 90 - 41, 170), WINDOW_FACE_RGB);
    // Hidden, a control leaves the face grey.
    EXPECT_EQ(Px(p, 147, 230), WINDOW_FACE_RGB) << "the hidden Cancel";
    ControlShow(20, 0);
    // `p` is a picture of an earlier moment, so the window must be painted again before the change
    // can be seen.
    ASSERT_TRUE(kit::WindowPaint(0, &p));
    EXPECT_EQ(Px(p, 90, 170), WINDOW_FACE_RGB);
}

TEST_F(TextField, ANoteWrapsAndLeavesTheLabelsTheirSize)
{
    const std::vector<kit::WindowControl>& before = *kit::WindowControlsOf(0);
    // Taken before the note is added: `before` is a reference to the control list, not a copy, so
    // it cannot serve later as a record of the old state.
    int size = kit::WindowFontPixels(before);
    ASSERT_NE(ControlAddLabel(21, 8, 240, 164, 28,
                              "The greeting: \"A VERY LONG PHRASE INDEED\" does not fit a burst even in two lines",
                              CONTROL_LABEL_NOTE),
              0);
    EXPECT_EQ(kit::WindowFontPixels(*kit::WindowControlsOf(0)), size);
    kit::WindowPicture p;
    ASSERT_TRUE(kit::WindowPaint(0, &p));
    int firstLine = 0, secondLine = 0;
    for (int x = 8; x < 172; x++) {
        // The note starts at y = 240. Dark pixels are counted in two bands, 240 to 251 and 253 to
        // 265, one for each expected line; a pixel counts as text when its red value is below 150.
        for (int y = 240; y < 252; y++)
            firstLine += (Px(p, x, y) >> 16) < 150;
        for (int y = 253; y < 266; y++)
            secondLine += (Px(p, x, y) >> 16) < 150;
    }
    EXPECT_GT(firstLine, 20);
    EXPECT_GT(secondLine, 20) << "wrapped onto a second line";
}
