// keys_sdl.h -- every key the kit itself answers to, in one place (keys_sdl.cpp): the
// scan codes of the key table, the launcher's keys, the screen's and the volume's.
#pragma once
#include "kit/internal/backend.h"
#include "kit/internal/launcher.h"
#include <SDL.h>

namespace kit {

enum DesktopKey {
    DESKTOP_KEY_NONE,
    DESKTOP_KEY_SCREEN_TOGGLE,            // F11, Alt+Enter: full screen or a window
    DESKTOP_KEY_MUTE,                     // M
    DESKTOP_KEY_LOUDER,                   // + (shifted = too, and the keypad's)
    DESKTOP_KEY_SOFTER,                   // -
};

int  ScanCodeOfSdl(SDL_Scancode sdl);                           // the classic PC scan code; 0 for a key without one
bool LauncherKeyOf(const SDL_Event& e, LauncherKey* key);       // a key event the launcher answers to
DesktopKey DesktopKeyOf(const SDL_Event& e);                    // a key press the show's screen or the sound answers to

} // namespace kit
