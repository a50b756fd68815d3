// video_sdl.cpp -- the screen's SDL back end: a desktop full-screen window whose
// pictures go through the present path (present_sdl.cpp), which keeps the 800 x 600
// aspect with black bars.
#include "kit/video_sdl.h"
#include "kit/present_sdl.h"
#include <SDL.h>

namespace kit {

static SDL_Window* window = nullptr;

void SdlScreenClose()
{
    PresentClose();
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
}

bool SdlScreenOpen(int width, int height, const char* title)
{
    SdlScreenClose();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    // Made as large as the desktop from the start: without a window manager
    // (a bare X server) the full-screen request alone leaves it at its first size.
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = width, h = height;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        x = y = 0;
        w = desktop.w;
        h = desktop.h;
    }
    window = SDL_CreateWindow(title ? title : "", x, y, w, h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!window || !PresentOpen(window, width, height)) {
        SdlScreenClose();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void SdlScreenShow(const uint16_t* pixels, int width, int height)
{
    if (!window)
        return;
    // A minimised or hidden window has nothing to show, and some drivers block
    // in the vsync wait forever while it stays so.
    Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))
        return;
    PresentShow(pixels, width, height);
}

} // namespace kit
