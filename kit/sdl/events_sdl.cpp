// events_sdl.cpp -- the desktop's event pump: every pending SDL event goes to each
// listener in turn.
#include "kit/sdl/events_sdl.h"

namespace kit {

static EventHandler handlers[16];
static int handlerCount = 0;

void AddEventHandler(EventHandler handler)
{
    for (int i = 0; i < handlerCount; i++)
        if (handlers[i] == handler)
            return;
    if (handlerCount < (int)(sizeof handlers / sizeof handlers[0]))
        handlers[handlerCount++] = handler;
}

void DispatchEvent(const SDL_Event& event)
{
    for (int i = 0; i < handlerCount; i++)
        handlers[i](event);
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
