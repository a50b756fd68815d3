// input.cpp -- the key table (filled from SDL events, or from the offscreen script),
// its per-frame snapshot, and the mouse.
#include "kit/input.h"
#include "kit/internal.h"
#include "kit/trace.h"
#include <SDL.h>
#include <cstring>
#include <strings.h>

#define KEY_COUNT 256

static bool keyboardOpen = false;
static bool mouseOpen = false;
static bool keyDown[KEY_COUNT];      // live state, from events
static bool keySnapshot[KEY_COUNT];  // as of the last KeyboardPoll
static bool keySeenDown[KEY_COUNT];  // KeyboardReleased saw the key down
static bool keyPressed[KEY_COUNT];   // went down since the last poll: a tap between two polls still counts
static bool quitRequested = false;   // a close request, SIGTERM or SIGINT (SDL's quit event)
static int mouseX, mouseY;
static unsigned mouseButtons;

// Classic PC scan codes (set 1) and names, with the SDL scancode of each key.
struct KeyName {
    int scanCode;
    const char* name;
    SDL_Scancode sdl;
};
static const KeyName keyNames[] = {
    {1, "ESC", SDL_SCANCODE_ESCAPE},     {2, "1", SDL_SCANCODE_1},           {3, "2", SDL_SCANCODE_2},
    {4, "3", SDL_SCANCODE_3},            {5, "4", SDL_SCANCODE_4},           {6, "5", SDL_SCANCODE_5},
    {7, "6", SDL_SCANCODE_6},            {8, "7", SDL_SCANCODE_7},           {9, "8", SDL_SCANCODE_8},
    {10, "9", SDL_SCANCODE_9},           {11, "0", SDL_SCANCODE_0},          {12, "MINUS", SDL_SCANCODE_MINUS},
    {13, "EQUALS", SDL_SCANCODE_EQUALS}, {14, "BACKSPACE", SDL_SCANCODE_BACKSPACE},
    {15, "TAB", SDL_SCANCODE_TAB},       {16, "Q", SDL_SCANCODE_Q},          {17, "W", SDL_SCANCODE_W},
    {18, "E", SDL_SCANCODE_E},           {19, "R", SDL_SCANCODE_R},          {20, "T", SDL_SCANCODE_T},
    {21, "Y", SDL_SCANCODE_Y},           {22, "U", SDL_SCANCODE_U},          {23, "I", SDL_SCANCODE_I},
    {24, "O", SDL_SCANCODE_O},           {25, "P", SDL_SCANCODE_P},          {26, "LBRACKET", SDL_SCANCODE_LEFTBRACKET},
    {27, "RBRACKET", SDL_SCANCODE_RIGHTBRACKET}, {28, "ENTER", SDL_SCANCODE_RETURN},
    {29, "LCTRL", SDL_SCANCODE_LCTRL},   {30, "A", SDL_SCANCODE_A},          {31, "S", SDL_SCANCODE_S},
    {32, "D", SDL_SCANCODE_D},           {33, "F", SDL_SCANCODE_F},          {34, "G", SDL_SCANCODE_G},
    {35, "H", SDL_SCANCODE_H},           {36, "J", SDL_SCANCODE_J},          {37, "K", SDL_SCANCODE_K},
    {38, "L", SDL_SCANCODE_L},           {39, "SEMICOLON", SDL_SCANCODE_SEMICOLON},
    {40, "APOSTROPHE", SDL_SCANCODE_APOSTROPHE}, {41, "GRAVE", SDL_SCANCODE_GRAVE},
    {42, "LSHIFT", SDL_SCANCODE_LSHIFT}, {43, "BACKSLASH", SDL_SCANCODE_BACKSLASH},
    {44, "Z", SDL_SCANCODE_Z},           {45, "X", SDL_SCANCODE_X},          {46, "C", SDL_SCANCODE_C},
    {47, "V", SDL_SCANCODE_V},           {48, "B", SDL_SCANCODE_B},          {49, "N", SDL_SCANCODE_N},
    {50, "M", SDL_SCANCODE_M},           {51, "COMMA", SDL_SCANCODE_COMMA},  {52, "PERIOD", SDL_SCANCODE_PERIOD},
    {53, "SLASH", SDL_SCANCODE_SLASH},   {54, "RSHIFT", SDL_SCANCODE_RSHIFT},
    {55, "KP_MULTIPLY", SDL_SCANCODE_KP_MULTIPLY}, {56, "LALT", SDL_SCANCODE_LALT},
    {57, "SPACE", SDL_SCANCODE_SPACE},   {58, "CAPSLOCK", SDL_SCANCODE_CAPSLOCK},
    {59, "F1", SDL_SCANCODE_F1},         {60, "F2", SDL_SCANCODE_F2},        {61, "F3", SDL_SCANCODE_F3},
    {62, "F4", SDL_SCANCODE_F4},         {63, "F5", SDL_SCANCODE_F5},        {64, "F6", SDL_SCANCODE_F6},
    {65, "F7", SDL_SCANCODE_F7},         {66, "F8", SDL_SCANCODE_F8},        {67, "F9", SDL_SCANCODE_F9},
    {68, "F10", SDL_SCANCODE_F10},       {69, "NUMLOCK", SDL_SCANCODE_NUMLOCKCLEAR},
    {70, "SCROLLLOCK", SDL_SCANCODE_SCROLLLOCK}, {71, "KP_7", SDL_SCANCODE_KP_7},
    {72, "KP_8", SDL_SCANCODE_KP_8},     {73, "KP_9", SDL_SCANCODE_KP_9},    {74, "KP_MINUS", SDL_SCANCODE_KP_MINUS},
    {75, "KP_4", SDL_SCANCODE_KP_4},     {76, "KP_5", SDL_SCANCODE_KP_5},    {77, "KP_6", SDL_SCANCODE_KP_6},
    {78, "KP_PLUS", SDL_SCANCODE_KP_PLUS}, {79, "KP_1", SDL_SCANCODE_KP_1},  {80, "KP_2", SDL_SCANCODE_KP_2},
    {81, "KP_3", SDL_SCANCODE_KP_3},     {82, "KP_0", SDL_SCANCODE_KP_0},    {83, "KP_PERIOD", SDL_SCANCODE_KP_PERIOD},
    {87, "F11", SDL_SCANCODE_F11},       {88, "F12", SDL_SCANCODE_F12},
    {156, "KP_ENTER", SDL_SCANCODE_KP_ENTER}, {157, "RCTRL", SDL_SCANCODE_RCTRL},
    {181, "KP_DIVIDE", SDL_SCANCODE_KP_DIVIDE}, {184, "RALT", SDL_SCANCODE_RALT},
    {199, "HOME", SDL_SCANCODE_HOME},    {200, "UP", SDL_SCANCODE_UP},       {201, "PAGEUP", SDL_SCANCODE_PAGEUP},
    {203, "LEFT", SDL_SCANCODE_LEFT},    {205, "RIGHT", SDL_SCANCODE_RIGHT}, {207, "END", SDL_SCANCODE_END},
    {208, "DOWN", SDL_SCANCODE_DOWN},    {209, "PAGEDOWN", SDL_SCANCODE_PAGEDOWN},
    {210, "INSERT", SDL_SCANCODE_INSERT}, {211, "DELETE", SDL_SCANCODE_DELETE},
};

static int ScanCodeOfSdl(SDL_Scancode sdl)
{
    for (const KeyName& k : keyNames)
        if (k.sdl == sdl)
            return k.scanCode;
    return 0;
}

int KeyScanCodeOfName(const char* name)
{
    if (!name)
        return 0;
    if (strcasecmp(name, "ESCAPE") == 0)
        return KEY_ESCAPE;
    for (const KeyName& k : keyNames)
        if (strcasecmp(k.name, name) == 0)
            return k.scanCode;
    return 0;
}

static void OnKeyEvent(const SDL_Event& event)
{
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        quitRequested = true;
        return;
    }
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return;
    int code = ScanCodeOfSdl(event.key.keysym.scancode);
    if (code > 0 && code < KEY_COUNT) {
        keyDown[code] = event.type == SDL_KEYDOWN;
        if (event.type == SDL_KEYDOWN)
            keyPressed[code] = true;
    }
}

int KeyboardInit()
{
    KIT_TRACE("KeyboardInit");
    if (kit::Failing(kit::FAIL_KEYBOARD_INIT))
        return 0;
    std::memset(keyDown, 0, sizeof keyDown);
    std::memset(keySnapshot, 0, sizeof keySnapshot);
    std::memset(keySeenDown, 0, sizeof keySeenDown);
    std::memset(keyPressed, 0, sizeof keyPressed);
    quitRequested = false;
    if (!kit::OffscreenActive())
        kit::AddEventHandler(OnKeyEvent);
    keyboardOpen = true;
    return 1;
}

void KeyboardPoll()
{
    KIT_TRACE("KeyboardPoll");
    if (!keyboardOpen)
        return;
    if (kit::OffscreenActive()) {
        for (int k = 0; k < KEY_COUNT; k++)
            keySnapshot[k] = kit::offscreen.keyHeld && kit::offscreen.keyHeld(kit::CurrentPass(), k);
        return;
    }
    kit::PumpEvents();
    for (int k = 0; k < KEY_COUNT; k++)
        keySnapshot[k] = keyDown[k] || keyPressed[k];
    std::memset(keyPressed, 0, sizeof keyPressed);
    // Whatever asked the program to end, the show ends as it does on Escape.
    if (quitRequested)
        keySnapshot[KEY_ESCAPE] = true;
}

int KeyboardHeld(int scanCode)
{
    KIT_TRACE("KeyboardHeld", scanCode);
    if (!keyboardOpen || scanCode <= 0 || scanCode >= KEY_COUNT)
        return 0;
    return keySnapshot[scanCode] ? 1 : 0;
}

int KeyboardReleased(int scanCode)
{
    KIT_TRACE("KeyboardReleased", scanCode);
    if (!keyboardOpen || scanCode <= 0 || scanCode >= KEY_COUNT)
        return 0;
    if (keySnapshot[scanCode]) {
        keySeenDown[scanCode] = true;
        return 0;
    }
    if (keySeenDown[scanCode]) {
        keySeenDown[scanCode] = false;
        return 1;
    }
    return 0;
}

int MouseInit()
{
    KIT_TRACE("MouseInit");
    if (kit::Failing(kit::FAIL_MOUSE_INIT))
        return 0;
    mouseOpen = true;
    return 1;
}

void MousePoll()
{
    KIT_TRACE("MousePoll");
    if (!mouseOpen || kit::OffscreenActive())
        return;
    mouseButtons = SDL_GetMouseState(&mouseX, &mouseY);
}

namespace kit {
bool QuitRequested() { return quitRequested; }

void InputShutdown()
{
    keyboardOpen = false;
    mouseOpen = false;
    std::memset(keyDown, 0, sizeof keyDown);
    std::memset(keySnapshot, 0, sizeof keySnapshot);
    std::memset(keySeenDown, 0, sizeof keySeenDown);
    std::memset(keyPressed, 0, sizeof keyPressed);
    quitRequested = false;
}
}
