// window_wayland.cpp -- the launcher's pictures on a native Wayland window, in shared
// memory. A picture changes only when the launcher does, so each one gets a buffer of its
// own, made, attached and destroyed once the compositor releases it (Weston drops a buffer's
// picture when the buffer goes before it has taken it in).
#include "kit/sdl/window_wayland.h"
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>
#include <cstring>
#include <algorithm>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace kit {

namespace {

struct Link {
    SDL_Window* window = nullptr;
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_surface* surface = nullptr;     // SDL's, wrapped onto our queue
    std::vector<wl_buffer*> held;      // given to the compositor, not yet released
};

std::vector<Link> links;

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    Link* link = (Link*)data;
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !link->shm)
        link->shm = (wl_shm*)wl_registry_bind(registry, name, &wl_shm_interface, 1);
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {OnGlobal, OnGlobalRemove};

void OnRelease(void*, wl_buffer* buffer)
{
    for (Link& link : links)
        link.held.erase(std::remove(link.held.begin(), link.held.end(), buffer), link.held.end());
    wl_buffer_destroy(buffer);
}

const wl_buffer_listener bufferListener = {OnRelease};

// What the compositor has sent for our objects, without waiting for any.
void Dispatch(Link& link)
{
    while (wl_display_prepare_read_queue(link.display, link.queue) != 0)
        if (wl_display_dispatch_queue_pending(link.display, link.queue) < 0)
            return;
    wl_display_flush(link.display);
    pollfd p = {wl_display_get_fd(link.display), POLLIN, 0};
    if (poll(&p, 1, 0) > 0)
        wl_display_read_events(link.display);
    else
        wl_display_cancel_read(link.display);
    wl_display_dispatch_queue_pending(link.display, link.queue);
}

void Release(Link& link)
{
    for (wl_buffer* buffer : link.held)
        wl_buffer_destroy(buffer);
    if (link.shm)
        wl_shm_destroy(link.shm);
    if (link.registry)
        wl_registry_destroy(link.registry);
    if (link.surface)
        wl_proxy_wrapper_destroy(link.surface);
    if (link.wrapper)
        wl_proxy_wrapper_destroy(link.wrapper);
    if (link.queue)
        wl_event_queue_destroy(link.queue);
    link = Link();
}

Link* Find(SDL_Window* window)
{
    for (Link& link : links)
        if (link.window == window)
            return &link;
    return nullptr;
}

} // namespace

bool WaylandWindowsWithoutGl()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    SDL_version v;
    SDL_GetVersion(&v);
    // Later SDL may give its surface buffers or a viewport of its own.
    return driver && std::strcmp(driver, "wayland") == 0 && v.major == 2 &&
           (v.minor < 30 || (v.minor == 30 && v.patch < 50));
}

bool WaylandWindowAttach(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
        !info.info.wl.display || !info.info.wl.surface)
        return false;
    Link link;
    link.window = window;
    link.display = info.info.wl.display;
    link.queue = wl_display_create_queue(link.display);
    link.wrapper = (wl_display*)wl_proxy_create_wrapper(link.display);
    link.surface = (wl_surface*)wl_proxy_create_wrapper(info.info.wl.surface);
    if (!link.queue || !link.wrapper || !link.surface) {
        Release(link);
        return false;
    }
    wl_proxy_set_queue((wl_proxy*)link.wrapper, link.queue);
    wl_proxy_set_queue((wl_proxy*)link.surface, link.queue);
    link.registry = wl_display_get_registry(link.wrapper);
    links.push_back(link);
    Link& kept = links.back();       // the listener's data must not move during the round trip
    wl_registry_add_listener(kept.registry, &registryListener, &kept);
    if (wl_display_roundtrip_queue(kept.display, kept.queue) < 0 || !kept.shm) {
        Release(kept);
        links.pop_back();
        return false;
    }
    return true;
}

bool WaylandWindowShow(SDL_Window* window, const uint8_t* rgb, int width, int height, int pitch)
{
    Link* link = Find(window);
    if (!link)
        return false;
    Dispatch(*link);
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    if (w <= 0 || h <= 0)
        return true;
    size_t size = (size_t)w * h * 4;
    int fd = memfd_create("nivaflare-window", MFD_CLOEXEC);
    if (fd < 0)
        return true;
    void* memory = ftruncate(fd, (off_t)size) == 0 ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                                                   : MAP_FAILED;
    if (memory == MAP_FAILED) {
        close(fd);
        return true;
    }
    // XRGB8888 words from the picture's RGB bytes; what it does not cover stays black.
    uint32_t* out = (uint32_t*)memory;
    for (int y = 0; y < h && y < height; y++) {
        const uint8_t* in = rgb + (size_t)y * pitch;
        for (int x = 0; x < w && x < width; x++)
            out[(size_t)y * w + x] = (uint32_t)in[3 * x] << 16 | (uint32_t)in[3 * x + 1] << 8 | in[3 * x + 2];
    }
    munmap(memory, size);
    wl_shm_pool* pool = wl_shm_create_pool(link->shm, fd, (int32_t)size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(link->surface, buffer, 0, 0);
    wl_surface_damage(link->surface, 0, 0, w, h);
    wl_buffer_add_listener(buffer, &bufferListener, nullptr);
    link->held.push_back(buffer);
    wl_surface_commit(link->surface);
    wl_display_flush(link->display);
    return true;
}

void WaylandWindowDetach(SDL_Window* window)
{
    for (size_t i = 0; i < links.size(); i++)
        if (links[i].window == window) {
            Release(links[i]);
            links.erase(links.begin() + (long)i);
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
