// events_sdl.cpp -- the desktop's event pump: every pending SDL event goes to each
// listener in turn.
#include "kit/sdl/events_sdl.h"
#include "kit/sdl/desktop_state.h"

namespace kit {

void AddEventHandler(EventHandler handler)
{
    DesktopState::Events& e = desktop.events;
    for (int i = 0; i < e.count; i++)
        if (e.handlers[i] == handler)
            return;
    if (e.count < (int)(sizeof e.handlers / sizeof e.handlers[0]))
        e.handlers[e.count++] = handler;
}

void DispatchEvent(const SDL_Event& event)
{
    for (int i = 0; i < desktop.events.count; i++)
        desktop.events.handlers[i](event);
}

void PumpEvents()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        DispatchEvent(event);
}

} // namespace kit
