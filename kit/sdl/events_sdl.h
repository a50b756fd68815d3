// events_sdl.h -- the desktop back end's one SDL event pump, shared by the groups that
// listen: the key table, the launcher window, the screen window, the volume keys.
#pragma once
#include <SDL.h>

namespace kit {

typedef void (*EventHandler)(const SDL_Event& event);
void AddEventHandler(EventHandler handler); // each listener registers once, for the process's life
void PumpEvents();                          // drain pending SDL events through every handler
void DispatchEvent(const SDL_Event& event);

} // namespace kit
