// wayland_shm.cpp -- our link to the compositor beside SDL's: the queue, the wrapped surface,
// the globals, and shared-memory buffers (wayland_shm.h).
#include "kit/sdl/wayland_shm.h"
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kit {

namespace {

// Opening a link takes the display and surface out of SDL's window, puts wrappers of both on a
// private event queue, and fills in the globals through a registry listener during one round trip.
// Buffers are then cut from the link's wl_shm, and dispatching runs the listeners of objects on
// that queue. An open that fails part way goes through the same close as a finished link. Where
// SDL has no Wayland driver, stubs report failure instead.
struct Binding {                         // what the registry's listener binds, during the round trip
    WaylandLink* link;
    bool viewporter;
};

// Runs once for each global the compositor announces. The null checks keep the first of a kind, so
// a second announcement cannot overwrite and leak a bound proxy.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    Binding* b = (Binding*)data;
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !b->link->shm)
        b->link->shm = (wl_shm*)wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (b->viewporter && std::strcmp(interface, wp_viewporter_interface.name) == 0 && !b->link->viewporter)
        b->link->viewporter = (wp_viewporter*)wl_registry_bind(registry, name, &wp_viewporter_interface, 1);
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {OnGlobal, OnGlobalRemove};

} // namespace

bool WaylandLinkOpen(SDL_Window* window, bool viewporter, WaylandLink* link)
{
    *link = WaylandLink();
    SDL_SysWMinfo info;
    // SDL reads this version to know the struct's layout, so it must be filled in before the
    // query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
        !info.info.wl.display || !info.info.wl.surface)
        return false;
    link->display = info.info.wl.display;
    link->queue = wl_display_create_queue(link->display);
    link->wrapper = (wl_display*)wl_proxy_create_wrapper(link->display);
    link->surface = (wl_surface*)wl_proxy_create_wrapper(info.info.wl.surface);
    if (!link->queue || !link->wrapper || !link->surface) {
        WaylandLinkClose(link);
        return false;
    }
    // A new proxy inherits its parent's queue, so this comes before the registry is requested;
    // otherwise the round trip on our queue would not run its listener.
    wl_proxy_set_queue((wl_proxy*)link->wrapper, link->queue);
    wl_proxy_set_queue((wl_proxy*)link->surface, link->queue);
    // The registry is wanted only for the binding: gone after the round trip, its listener
    // can never run later with a link that has since moved.
    Binding binding = {link, viewporter};
    wl_registry* registry = wl_display_get_registry(link->wrapper);
    wl_registry_add_listener(registry, &registryListener, &binding);
    bool bound = wl_display_roundtrip_queue(link->display, link->queue) >= 0 && link->shm &&
                 (!viewporter || link->viewporter);
    wl_registry_destroy(registry);
    if (!bound) {
        WaylandLinkClose(link);
        return false;
    }
    return true;
}

bool WaylandLinkDispatch(const WaylandLink& link)
{
    // Preparing to read fails while events are still queued, so those are dispatched first. Once
    // it succeeds, the read must be either carried out or cancelled, or other threads reading this
    // display could block.
    while (wl_display_prepare_read_queue(link.display, link.queue) != 0)
        if (wl_display_dispatch_queue_pending(link.display, link.queue) < 0)
            return false;
    wl_display_flush(link.display);
    pollfd p = {wl_display_get_fd(link.display), POLLIN, 0};
    if (poll(&p, 1, 0) > 0)
        wl_display_read_events(link.display);
    else
        wl_display_cancel_read(link.display);
    // Reading only sorts events into queues; the listeners run here.
    return wl_display_dispatch_queue_pending(link.display, link.queue) >= 0 && wl_display_get_error(link.display) == 0;
}

void WaylandLinkClose(WaylandLink* link)
{
    // Proxies go before the queue they are attached to. Only the wrappers of SDL's display and
    // surface are freed.
    if (link->viewporter)
        wp_viewporter_destroy(link->viewporter);
    if (link->shm)
        wl_shm_destroy(link->shm);
    if (link->surface)
        wl_proxy_wrapper_destroy(link->surface);
    if (link->wrapper)
        wl_proxy_wrapper_destroy(link->wrapper);
    if (link->display)
        wl_display_flush(link->display);
    if (link->queue)
        wl_event_queue_destroy(link->queue);
    *link = WaylandLink();
}

bool WaylandShmBuffers(const WaylandLink& link, const char* name, int width, int height, int count,
                       wl_buffer** buffers, void** memory)
{
    // For two 800 x 600 buffers, one is 1,920,000 bytes and size 3,840,000; the second starts at
    // offset 1,920,000.
    size_t one = (size_t)width * height * 4, size = one * count;
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return false;
    // A new memfd is empty, so it is sized before mapping.
    void* mapped = ftruncate(fd, (off_t)size) == 0 ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                                                   : MAP_FAILED;
    if (mapped == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(link.shm, fd, (int32_t)size);
    for (int i = 0; i < count; i++)
        buffers[i] = wl_shm_pool_create_buffer(pool, (int32_t)(one * i), width, height, width * 4,
                                               WL_SHM_FORMAT_XRGB8888);
    // The buffers keep the pool's memory alive, and the mapping outlasts the descriptor.
    wl_shm_pool_destroy(pool);
    close(fd);
    *memory = mapped;
    return true;
}

} // namespace kit

#else

namespace kit {
bool WaylandLinkOpen(SDL_Window*, bool, WaylandLink* link) { *link = WaylandLink(); return false; }
bool WaylandLinkDispatch(const WaylandLink&) { return false; }
void WaylandLinkClose(WaylandLink* link) { *link = WaylandLink(); }
bool WaylandShmBuffers(const WaylandLink&, const char*, int, int, int, wl_buffer**, void**) { return false; }
} // namespace kit

#endif
