// events_sdl.cpp -- the desktop's event pump: every pending SDL event goes to each
// listener in turn.
#include "kit/sdl/events_sdl.h"
#include "kit/sdl/desktop_state.h"

namespace kit {

void AddEventHandler(EventHandler handler)
{
    DesktopState::Events& events = desktop.events;
    for (int i = 0; i < events.count; i++)
        if (events.handlers[i] == handler)
            return;
    if (events.count < (int)(sizeof events.handlers / sizeof events.handlers[0]))
        events.handlers[events.count++] = handler;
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
