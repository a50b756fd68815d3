// present_sdl.h -- the way from the 5-6-5 back buffer to the screen's window, for any
// window size and one that changes size: the window surface (shared memory, no GL)
// where GL would be a software rasteriser, a streaming 32-bit texture on a GPU; on a
// native Wayland window, the frame in shared memory scaled by the compositor.
// NIVAFLARE_PRESENT=surface, =texture or =wayland forces one. Either scales by nearest
// sampling, or by filtering (bilinear, the GPU's linear filter) where the scale is not
// a whole number.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace kit {

void PresentProbeStart();   // at video start: a child process asks GL what renders it
void PresentProbeEnd();     // its answer is no longer needed

bool PresentWantsGl();       // PresentOpen will try a GPU renderer first (a foreign window is taken with GL only then)
bool PresentOpen(SDL_Window* window, int width, int height); // picks the path; the window shown black
void PresentShow(const uint16_t* pixels, int width, int height); // widen, scale, flip
void PresentClose();        // renderer, texture released; the window stays
void PresentChooseSmooth(bool smooth); // before PresentOpen: filtered scaling where the scale is not whole
const char* PresentPath();  // "surface", "texture", "wayland", or "" while closed

} // namespace kit
