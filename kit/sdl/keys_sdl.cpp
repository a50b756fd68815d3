// keys_sdl.cpp -- the one place that binds desktop keys: SDL's scancodes to the kit's
// classic PC scan codes (the show's key table), and the keys the kit answers to itself:
// Escape, Enter, Tab and Space in the launcher, F11 and Alt+Enter on the screen, M, +
// and - for the sound. The show's own keys (Escape, F) it reads by scan code.
#include "kit/sdl/keys_sdl.h"

namespace kit {

// Turns SDL key events into the kit's own key names, in three separate translations that keep no
// state and leave the event as it was. ScanCodeOfSdl feeds the held-key table in input_sdl.cpp,
// LauncherKeyOf serves windows with controls such as the message box, and DesktopKeyOf names the
// screen and volume keys. One press may mean something to more than one of them: F11 is 87 in the
// table and also the screen toggle.
struct SdlKey {
    SDL_Scancode sdl;
    int scanCode;
};
// Codes 1 to 83 run without a gap, then come 87 and 88. Each code above those is that of a related
// key plus 128: keypad Enter is 28 + 128 = 156, Home is keypad 7's 71 + 128 = 199. OnKeyEvent
// drops a code that is not below KEY_COUNT, so a larger one added here needs that bound raised.
static const SdlKey sdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4}, {SDL_SCANCODE_4, 5}, {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8}, {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19}, {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23}, {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29}, {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37}, {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40}, {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56}, {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64}, {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68}, {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_MINUS, 74}, {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88}, {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205}, {SDL_SCANCODE_END, 207}, {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211},
};

int ScanCodeOfSdl(SDL_Scancode sdl)
{
    for (const SdlKey& k : sdlKeys)
        if (k.sdl == sdl)
            return k.scanCode;
    // No entry uses 0, so OnKeyEvent's test for code > 0 drops unlisted keys.
    return 0;
}

static bool IsEnter(SDL_Scancode key) { return key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER; }

// Read *key only when this returns true: a release of another key than Space writes it and still
// returns false.
bool LauncherKeyOf(const SDL_Event& e, LauncherKey* key)
{
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP)
        return false;
    SDL_Scancode code = e.key.keysym.scancode;
    bool repeat = e.key.repeat != 0;
    if (e.type == SDL_KEYUP) {
        *key = LAUNCHER_KEY_RELEASE;
        // Space alone needs its release, as a button goes down on the press and acts when let go.
        return code == SDL_SCANCODE_SPACE;
    }
    // The repeat tests keep a key still held from an earlier window from closing this one. Tab,
    // the arrows and the deleting keys go on repeating. Enter with Alt falls through to false.
    if (code == SDL_SCANCODE_ESCAPE && !repeat)
        *key = LAUNCHER_KEY_CLOSE;
    else if (IsEnter(code) && !repeat && !(e.key.keysym.mod & KMOD_ALT))
        *key = LAUNCHER_KEY_DEFAULT;
    else if (code == SDL_SCANCODE_TAB)
        *key = (e.key.keysym.mod & KMOD_SHIFT) ? LAUNCHER_KEY_PREVIOUS : LAUNCHER_KEY_NEXT;
    else if (code == SDL_SCANCODE_SPACE && !repeat)
        *key = LAUNCHER_KEY_PRESS;
    else if (code == SDL_SCANCODE_BACKSPACE)
        *key = LAUNCHER_KEY_BACKSPACE;
    else if (code == SDL_SCANCODE_DELETE)
        *key = LAUNCHER_KEY_DELETE;
    else if (code == SDL_SCANCODE_LEFT)
        *key = LAUNCHER_KEY_LEFT;
    else if (code == SDL_SCANCODE_RIGHT)
        *key = LAUNCHER_KEY_RIGHT;
    else if (code == SDL_SCANCODE_HOME)
        *key = LAUNCHER_KEY_HOME;
    else if (code == SDL_SCANCODE_END)
        *key = LAUNCHER_KEY_END;
    else if ((code == SDL_SCANCODE_V && (e.key.keysym.mod & KMOD_CTRL)) ||
             (code == SDL_SCANCODE_INSERT && (e.key.keysym.mod & KMOD_SHIFT)))
        *key = LAUNCHER_KEY_PASTE;
    else
        return false;
    return true;
}

DesktopKey DesktopKeyOf(const SDL_Event& e)
{
    // One press gives one answer however long it is held, so a held F11 does not flip the screen
    // back and forth.
    if (e.type != SDL_KEYDOWN || e.key.repeat)
        return DESKTOP_KEY_NONE;
    SDL_Scancode code = e.key.keysym.scancode;
    if (code == SDL_SCANCODE_F11 || (IsEnter(code) && (e.key.keysym.mod & KMOD_ALT)))
        return DESKTOP_KEY_SCREEN_TOGGLE;
    // The symbol follows the keyboard layout, the scan code the key's position. On a French
    // keyboard the M key gives 39 in the table above, yet mutes here.
    switch (e.key.keysym.sym) {
    case SDLK_m: return DESKTOP_KEY_MUTE;
    // Layouts with a + key of its own send this one.
    case SDLK_PLUS:
    case SDLK_EQUALS:                     // + on the main keyboard is shifted =
    case SDLK_KP_PLUS: return DESKTOP_KEY_LOUDER;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return DESKTOP_KEY_SOFTER;
    default: return DESKTOP_KEY_NONE;
    }
}

} // namespace kit
