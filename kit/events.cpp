// events.cpp -- one SDL event pump shared by the groups that listen: the key table,
// the launcher window, the screen window.
#include "kit/internal.h"
#include <SDL.h>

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
    if (OffscreenActive() || !SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        DispatchEvent(event);
}

} // namespace kit
