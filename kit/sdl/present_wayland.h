// present_wayland.h -- the screen's present path on a native Wayland window: the frame
// at its own scale in shared memory on SDL's surface, scaled to the window by the
// compositor (wp_viewporter). No GL, and no window-sized upload a frame. Opens only
// where the compositor offers the viewporter.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace kit {

// Before the screen's window is made: whether this path will be tried for it (the Wayland
// driver, no other path forced). SDL then makes the
// window without GL, which it would otherwise load for any Wayland window.
bool WaylandPresentLikely();
bool WaylandPresentOpen(SDL_Window* window, int width, int height); // false: not Wayland, or no viewporter
// The frame, unless the compositor has not yet shown the last one (then this pass is
// dropped, never waited for). True when it was handed to the compositor.
bool WaylandPresentShow(const uint16_t* pixels, int width, int height);
void WaylandPresentClose();

} // namespace kit
