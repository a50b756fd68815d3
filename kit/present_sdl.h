// present_sdl.h -- the way from the 5-6-5 back buffer to the screen's window, for any
// window size and one that changes size: the window surface (shared memory, no GL)
// where GL would be a software rasteriser, a streaming 32-bit texture on a GPU.
// NIVAFLARE_PRESENT=surface or =texture forces either.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace kit {

void PresentProbeStart();   // at video start: a child process asks GL what renders it
void PresentProbeEnd();     // its answer is no longer needed

bool PresentOpen(SDL_Window* window, int width, int height); // picks the path; the window shown black
void PresentShow(const uint16_t* pixels, int width, int height); // widen, scale, flip
void PresentClose();        // renderer, texture released; the window stays
const char* PresentPath();  // "surface", "texture", or "" while closed

} // namespace kit
