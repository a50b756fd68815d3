// input_sdl.cpp -- the desktop's key table, filled from SDL's key events: what is down
// now, and what went down since the last poll, so a tap between two polls still counts.
// A close request, SIGTERM or SIGINT (SDL's quit event) reads as Escape held.
#include "kit/internal/backend.h"
#include "kit/sdl/events_sdl.h"
#include "kit/input.h"
#include "kit/sdl/keys_sdl.h"
#include <cstring>

namespace kit {

static bool keyDown[KEY_COUNT];      // live state, from events
static bool keyPressed[KEY_COUNT];   // went down since the last poll
static bool quitRequested = false;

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

void SdlKeyboardStart()
{
    std::memset(keyDown, 0, sizeof keyDown);
    std::memset(keyPressed, 0, sizeof keyPressed);
    quitRequested = false;
    AddEventHandler(OnKeyEvent);
}

void SdlKeysPoll(bool held[KEY_COUNT])
{
    PumpEvents();
    for (int k = 0; k < KEY_COUNT; k++)
        held[k] = keyDown[k] || keyPressed[k];
    std::memset(keyPressed, 0, sizeof keyPressed);
    // Whatever asked the program to end, the show ends as it does on Escape.
    if (quitRequested)
        held[KEY_ESCAPE] = true;
}

} // namespace kit
