// present_bands.h -- the surface path on an X11 window without a surface of the
// window's size: the scaled picture goes out in bands of rows through two small shared
// memory images, the bars filled by the X server.
#pragma once
#include "kit/sdl/present_convert.h"
#include <cstdint>

struct SDL_Window;

namespace kit {

bool BandsOpen(SDL_Window* window, PixelLayout* layout); // false: not X11, or no shared memory
void BandsBlack();          // the whole window black, at once
void BandsShow(ScaledPresent& scaled, const uint16_t* pixels, int width, int height, const PixelLayout& layout);
void BandsExposed();        // the window was uncovered: its bars are painted again
void BandsClose();
bool BandsOpened();

} // namespace kit
