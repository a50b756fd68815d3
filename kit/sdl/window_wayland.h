// window_wayland.h -- the launcher's windows on a native Wayland display without GL: SDL
// would draw a window surface there through a GL renderer, loading a driver (and, with a
// software rasteriser, its threads) for a few small pictures. Instead each picture goes to
// the compositor in a shared-memory buffer of its own.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace kit {

bool WaylandWindowsWithoutGl();   // before a window is made: the Wayland driver, an SDL that allows it
// A window made without GL: its own link to the compositor's shared memory. False when
// there is none (the window then falls back on SDL's window surface).
bool WaylandWindowAttach(SDL_Window* window);
bool WaylandWindowShow(SDL_Window* window, const uint8_t* rgb, int width, int height, int pitch); // false: not attached
void WaylandWindowDetach(SDL_Window* window); // before the window is destroyed

} // namespace kit
