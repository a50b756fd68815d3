// wayland_shm.h -- our own link to the compositor for one of SDL's Wayland windows, shared
// by the show's present path and the launcher's windows: an event queue of its own (so SDL's
// dispatch never runs our listeners and ours never runs SDL's), SDL's surface wrapped onto it,
// the globals bound there, and buffers in shared memory. Only where SDL has its Wayland driver.
#pragma once
#include <cstddef>

struct SDL_Window;
struct wl_buffer;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_surface;
struct wp_viewporter;

namespace kit {

struct WaylandLink {
    wl_display* display = nullptr;       // SDL's
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;       // the display, its requests' new objects on our queue
    wl_surface* surface = nullptr;       // SDL's, wrapped so that its buffers' releases come to our queue
    wl_shm* shm = nullptr;
    wp_viewporter* viewporter = nullptr; // only when asked for
};

// The link for a window SDL shows through Wayland, with wl_shm (and wp_viewporter when
// `viewporter`) bound. False, with nothing kept, when the window is not Wayland's or a
// global is missing.
bool WaylandLinkOpen(SDL_Window* window, bool viewporter, WaylandLink* link);
// What the compositor has sent for our objects, without waiting for any. False once the
// connection has failed.
bool WaylandLinkDispatch(const WaylandLink& link);
void WaylandLinkClose(WaylandLink* link);       // the buffers made from it go first

// `count` XRGB8888 buffers of width x height, one after another in one shared-memory pool
// mapped at *memory (count * width * 4 * height bytes, for the caller to unmap). False, with
// nothing made, when the memory cannot be had.
bool WaylandShmBuffers(const WaylandLink& link, const char* name, int width, int height, int count,
                       wl_buffer** buffers, void** memory);

} // namespace kit
