// input.cpp -- the keyboard's per-frame snapshot (taken from the back end's key table:
// desktop events, or the offscreen script) and its release rule; the mouse's start.
#include "kit/input.h"
#include "kit/internal/backend.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/trace.h"
#include <cstring>
#include <strings.h>

using kit::groups;

// Classic PC scan codes (set 1) by name (keys_sdl.cpp maps the desktop's keys to them).
struct KeyName {
    int scanCode;
    const char* name;
};
// Codes from 156 up are the extended keys, 128 above the base code they share: ENTER is 28 and
// KP_ENTER 156, SLASH 53 and KP_DIVIDE 181. Every code must stay below KEY_COUNT to index the
// snapshot.
static const KeyName keyNames[] = {
    {1, "ESC"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"},
    {6, "5"}, {7, "6"}, {8, "7"}, {9, "8"}, {10, "9"},
    {11, "0"}, {12, "MINUS"}, {13, "EQUALS"}, {14, "BACKSPACE"}, {15, "TAB"},
    {16, "Q"}, {17, "W"}, {18, "E"}, {19, "R"}, {20, "T"},
    {21, "Y"}, {22, "U"}, {23, "I"}, {24, "O"}, {25, "P"},
    {26, "LBRACKET"}, {27, "RBRACKET"}, {28, "ENTER"}, {29, "LCTRL"}, {30, "A"},
    {31, "S"}, {32, "D"}, {33, "F"}, {34, "G"}, {35, "H"},
    {36, "J"}, {37, "K"}, {38, "L"}, {39, "SEMICOLON"}, {40, "APOSTROPHE"},
    {41, "GRAVE"}, {42, "LSHIFT"}, {43, "BACKSLASH"}, {44, "Z"}, {45, "X"},
    {46, "C"}, {47, "V"}, {48, "B"}, {49, "N"}, {50, "M"},
    {51, "COMMA"}, {52, "PERIOD"}, {53, "SLASH"}, {54, "RSHIFT"}, {55, "KP_MULTIPLY"},
    {56, "LALT"}, {57, "SPACE"}, {58, "CAPSLOCK"}, {59, "F1"}, {60, "F2"},
    {61, "F3"}, {62, "F4"}, {63, "F5"}, {64, "F6"}, {65, "F7"},
    {66, "F8"}, {67, "F9"}, {68, "F10"}, {69, "NUMLOCK"}, {70, "SCROLLLOCK"},
    {71, "KP_7"}, {72, "KP_8"}, {73, "KP_9"}, {74, "KP_MINUS"}, {75, "KP_4"},
    {76, "KP_5"}, {77, "KP_6"}, {78, "KP_PLUS"}, {79, "KP_1"}, {80, "KP_2"},
    {81, "KP_3"}, {82, "KP_0"}, {83, "KP_PERIOD"}, {87, "F11"}, {88, "F12"},
    {156, "KP_ENTER"}, {157, "RCTRL"}, {181, "KP_DIVIDE"}, {184, "RALT"}, {199, "HOME"},
    {200, "UP"}, {201, "PAGEUP"}, {203, "LEFT"}, {205, "RIGHT"}, {207, "END"},
    {208, "DOWN"}, {209, "PAGEDOWN"}, {210, "INSERT"}, {211, "DELETE"},
};

// Searches the table in order, ignoring case. No key has code 0, so 0 can stand for an unknown
// name, and KeyboardHeld and KeyboardReleased answer 0 for it.
int KeyScanCodeOfName(const char* name)
{
    if (!name)
        return 0;
    // The table holds only the short form ESC, so the long name is matched here.
    if (strcasecmp(name, "ESCAPE") == 0)
        return KEY_ESCAPE;
    for (const KeyName& k : keyNames)
        if (strcasecmp(k.name, name) == 0)
            return k.scanCode;
    return 0;
}

// Opens the keyboard for the other calls, which do nothing or return 0 until this has succeeded.
// Both arrays start cleared, so a key seen down earlier cannot give a release now.
int KeyboardInit()
{
    KIT_TRACE("KeyboardInit");
    if (!kit::Backend().serviceStart(kit::SERVICE_KEYBOARD))
        return 0;
    std::memset(groups.input.snapshot, 0, sizeof groups.input.snapshot);
    std::memset(groups.input.seenDown, 0, sizeof groups.input.seenDown);
    groups.input.keyboardOpen = true;
    return 1;
}

// Between two polls the snapshot stays the same, so every query in a frame sees the same keys.
void KeyboardPoll()
{
    KIT_TRACE("KeyboardPoll");
    if (!groups.input.keyboardOpen)
        return;
    kit::Backend().keysPoll(groups.input.snapshot);
}

int KeyboardHeld(int scanCode)
{
    KIT_TRACE("KeyboardHeld", scanCode);
    if (!groups.input.keyboardOpen || scanCode <= 0 || scanCode >= KEY_COUNT)
        return 0;
    return groups.input.snapshot[scanCode] ? 1 : 0;
}

// Works from the snapshot and a per-key latch. For key 57: a call while it is down sets the latch
// and returns 0, the first call after a poll finds it up returns 1, and the next returns 0. A
// press that no call sees is never reported, so this has to be called regularly while the key may
// be down.
int KeyboardReleased(int scanCode)
{
    KIT_TRACE("KeyboardReleased", scanCode);
    if (!groups.input.keyboardOpen || scanCode <= 0 || scanCode >= KEY_COUNT)
        return 0;
    if (groups.input.snapshot[scanCode]) {
        groups.input.seenDown[scanCode] = true;
        return 0;
    }
    if (groups.input.seenDown[scanCode]) {
        // Clearing the latch uses the release up: a second caller asking about the same key gets
        // 0.
        groups.input.seenDown[scanCode] = false;
        return 1;
    }
    return 0;
}

int MouseInit()
{
    KIT_TRACE("MouseInit");
    if (!kit::Backend().serviceStart(kit::SERVICE_MOUSE))
        return 0;
    return 1;
}

// The show polls the mouse each frame and uses nothing of it: there is nothing to keep.
void MousePoll()
{
    KIT_TRACE("MousePoll");
}

namespace kit {

// Closes the group's own state only; KeyboardInit has to succeed again before keys are read.
void InputShutdown()
{
    groups.input.keyboardOpen = false;
    std::memset(groups.input.snapshot, 0, sizeof groups.input.snapshot);
    std::memset(groups.input.seenDown, 0, sizeof groups.input.seenDown);
}

} // namespace kit
