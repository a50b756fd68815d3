// input_sdl.cpp -- the desktop's key table, filled from SDL's key events: what is down
// now, and what went down since the last poll, so a tap between two polls still counts.
// A close request, SIGTERM or SIGINT (SDL's quit event) reads as Escape held.
#include "kit/internal/backend.h"
#include "kit/sdl/desktop_state.h"
#include "kit/sdl/events_sdl.h"
#include "kit/input.h"
#include "kit/sdl/keys_sdl.h"
#include <cstring>

namespace kit {

static void OnKeyEvent(const SDL_Event& event)
{
    DesktopState::Keys& keys = desktop.keys;
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
        keys.quitRequested = true;
        return;
    }
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return;
    int code = ScanCodeOfSdl(event.key.keysym.scancode);
    if (code > 0 && code < KEY_COUNT) {
        keys.down[code] = event.type == SDL_KEYDOWN;
        if (event.type == SDL_KEYDOWN)
            keys.pressed[code] = true;
    }
}

void SdlKeyboardStart()
{
    DesktopState::Keys& keys = desktop.keys;
    std::memset(keys.down, 0, sizeof keys.down);
    std::memset(keys.pressed, 0, sizeof keys.pressed);
    keys.quitRequested = false;
    AddEventHandler(OnKeyEvent);
}

void SdlKeysPoll(bool held[KEY_COUNT])
{
    DesktopState::Keys& keys = desktop.keys;
    PumpEvents();
    for (int k = 0; k < KEY_COUNT; k++)
        held[k] = keys.down[k] || keys.pressed[k];
    std::memset(keys.pressed, 0, sizeof keys.pressed);
    // Whatever asked the program to end, the show ends as it does on Escape.
    if (keys.quitRequested)
        held[KEY_ESCAPE] = true;
}

} // namespace kit
