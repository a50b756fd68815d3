// video_sdl.cpp -- the screen's SDL back end: a desktop full-screen window, a
// renderer with vsync that keeps the 800 x 600 aspect with black bars, and a
// streaming RGB565 texture that receives the back buffer at every present.
#include "kit/video_sdl.h"
#include <SDL.h>

namespace kit {

static SDL_Window* window = nullptr;
static SDL_Renderer* renderer = nullptr;
static SDL_Texture* texture = nullptr;
static Uint64 lastPresent = 0;

void SdlScreenClose()
{
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    lastPresent = 0;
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
    if (window)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer && SDL_RenderSetLogicalSize(renderer, width, height) == 0)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
    if (!texture) {
        SdlScreenClose();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    return true;
}

void SdlScreenShow(const uint16_t* pixels, int width, int height)
{
    if (!texture)
        return;
    // A minimised or hidden window has nothing to show, and some drivers block
    // in the vsync wait forever while it stays so.
    Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))
        return;
    SDL_UpdateTexture(texture, nullptr, pixels, width * 2);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    (void)height;
}

void SdlHoldFrameCap(int framesPerSecond)
{
    Uint64 now = SDL_GetPerformanceCounter();
    if (framesPerSecond > 0 && lastPresent != 0) {
        Uint64 freq = SDL_GetPerformanceFrequency();
        Uint64 period = freq / (Uint64)(framesPerSecond + 1);
        // Sleep for the bulk (the scheduler is coarse), then spin the last
        // two milliseconds so that the gap is just over the period.
        for (;;) {
            now = SDL_GetPerformanceCounter();
            Uint64 gone = now - lastPresent;
            if (gone > period)
                break;
            Uint64 leftMs = (period - gone) * 1000 / freq;
            if (leftMs > 2)
                SDL_Delay((Uint32)(leftMs - 2));
        }
    }
    lastPresent = now;
}

} // namespace kit
