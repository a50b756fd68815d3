// window_wayland.cpp -- the launcher's pictures on a native Wayland window, in shared
// memory. A picture changes only when the launcher does, so each one gets a buffer of its
// own, made, attached and destroyed once the compositor releases it (Weston drops a buffer's
// picture when the buffer goes before it has taken it in).
#include "kit/sdl/window_wayland.h"
#include "kit/sdl/desktop_state.h"
#include "kit/sdl/wayland_shm.h"
#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <vector>

namespace kit {

namespace {

struct Link {
    SDL_Window* window = nullptr;
    WaylandLink link;
    std::vector<wl_buffer*> held;      // given to the compositor, not yet released
};

} // namespace

struct WaylandWindowLinks {
    std::vector<Link> all;
};

namespace {

std::vector<Link>& Links()
{
    if (!desktop.wayland.windows)
        desktop.wayland.windows = std::make_shared<WaylandWindowLinks>();
    return desktop.wayland.windows->all;
}

void OnRelease(void*, wl_buffer* buffer)
{
    for (Link& link : Links())
        link.held.erase(std::remove(link.held.begin(), link.held.end(), buffer), link.held.end());
    wl_buffer_destroy(buffer);
}

const wl_buffer_listener bufferListener = {OnRelease};

void Release(Link& link)
{
    for (wl_buffer* buffer : link.held)
        wl_buffer_destroy(buffer);
    WaylandLinkClose(&link.link);
    link = Link();
}

Link* Find(SDL_Window* window)
{
    for (Link& link : Links())
        if (link.window == window)
            return &link;
    return nullptr;
}

} // namespace

bool WaylandWindowsWithoutGl()
{
    // A buffer of the window's size in pixels: SDL up to 2.30 shows it as it is, later SDL
    // through the viewport it gives every window's surface, whose destination is the
    // window's size (the same here).
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "wayland") == 0;
}

bool WaylandWindowAttach(SDL_Window* window)
{
    Link link;
    link.window = window;
    if (!WaylandLinkOpen(window, false, &link.link))
        return false;
    Links().push_back(link);
    return true;
}

bool WaylandWindowShow(SDL_Window* window, const uint8_t* rgb, int width, int height, int pitch)
{
    Link* link = Find(window);
    if (!link)
        return false;
    WaylandLinkDispatch(link->link);
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (w <= 0 || h <= 0)
        return true;
    wl_buffer* buffer = nullptr;
    void* memory = nullptr;
    if (!WaylandShmBuffers(link->link, "nivaflare-window", w, h, 1, &buffer, &memory))
        return true;
    // XRGB8888 words from the picture's RGB bytes; what it does not cover stays black.
    uint32_t* out = (uint32_t*)memory;
    for (int y = 0; y < h && y < height; y++) {
        const uint8_t* in = rgb + (size_t)y * pitch;
        for (int x = 0; x < w && x < width; x++)
            out[(size_t)y * w + x] = (uint32_t)in[3 * x] << 16 | (uint32_t)in[3 * x + 1] << 8 | in[3 * x + 2];
    }
    munmap(memory, (size_t)w * h * 4);
    wl_surface* surface = link->link.surface;
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, w, h);
    wl_buffer_add_listener(buffer, &bufferListener, nullptr);
    link->held.push_back(buffer);
    wl_surface_commit(surface);
    wl_display_flush(link->link.display);
    return true;
}

void WaylandWindowDetach(SDL_Window* window)
{
    for (size_t i = 0; i < Links().size(); i++)
        if (Links()[i].window == window) {
            Release(Links()[i]);
            Links().erase(Links().begin() + (long)i);
            return;
        }
}

} // namespace kit

#else

namespace kit {
bool WaylandWindowsWithoutGl() { return false; }
bool WaylandWindowAttach(SDL_Window*) { return false; }
bool WaylandWindowShow(SDL_Window*, const uint8_t*, int, int, int) { return false; }
void WaylandWindowDetach(SDL_Window*) {}
} // namespace kit

#endif
