// present_wayland.cpp -- the native Wayland present path. SDL's own Wayland window has
// no surface in shared memory: its window surface is a GL texture of the window's size,
// uploaded every frame, which on a software rasteriser costs a core. Here the frame goes
// into a small shared-memory buffer (the 800 x 600 picture with its bars, at the
// picture's own scale), attached to SDL's surface, and the compositor scales it to the
// window (wp_viewporter). The bars are the buffer's fresh zero bytes, black in XRGB8888,
// never written; a frame damages only the picture.
//
// Scaling is the compositor's: it filters or not as it pleases (Weston samples nearest
// where the output's scale is 1 and filters where it is not), so the scale option has
// no hold on this path.
//
// The viewport is set on SDL's own surface, which SDL 2 up to 2.30 gives one only for
// emulated video modes, never asked for here; later SDL (and SDL 3 under sdl2-compat)
// may scale its surface itself, so there the old path stays. (A subsurface of our own
// would leave SDL's surface alone, but Weston 10 then offsets the whole full-screen
// window by a few pixels.)
//
// Our objects live on an event queue of their own, so SDL's dispatch never runs our
// listeners and ours never runs SDL's. Every pass is handed over while a buffer is free,
// as the X11 path puts every pass, and the compositor shows the latest at its repaint:
// waiting for each frame callback before the next commit missed its repaint slots and
// showed a fraction of the passes. A pass with no free buffer is dropped, so the show's
// clock is never held up by the compositor's.
#include "kit/sdl/present_wayland.h"
#include "kit/sdl/present_convert.h"
#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kit {

namespace {

struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;                   // held by the compositor until its release
    bool fresh = true;                   // never shown: damaged whole
};

constexpr int BUFFERS = 3;

struct {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;       // the display, its requests' new objects on our queue
    wl_surface* surface = nullptr;       // SDL's, wrapped so that its buffers' releases come to our queue
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_viewport* viewport = nullptr;
    Buffer buffers[BUFFERS];
    void* memory = nullptr;
    size_t memorySize = 0;
    int bufferWidth = 0, bufferHeight = 0;
    int pictureX = 0, pictureY = 0;      // the frame's place in a buffer
    SDL_Window* window = nullptr;
    int width = 0, height = 0;           // the frame's
    int windowWidth = 0, windowHeight = 0;
    PixelLayout layout;
    bool open = false;
} way;

void OnGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !way.shm)
        way.shm = (wl_shm*)wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !way.viewporter)
        way.viewporter = (wp_viewporter*)wl_registry_bind(registry, name, &wp_viewporter_interface, 1);
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {OnGlobal, OnGlobalRemove};

void OnRelease(void* data, wl_buffer*) { ((Buffer*)data)->busy = false; }

const wl_buffer_listener bufferListener = {OnRelease};

// SDL versions known to leave their window's surface without a viewport of their own.
bool SdlLeavesViewport()
{
    SDL_version v;
    SDL_GetVersion(&v);
    return v.major == 2 && (v.minor < 30 || (v.minor == 30 && v.patch < 50));
}

// What the compositor has sent for our objects, without waiting for any.
bool Dispatch()
{
    wl_display* d = way.display;
    while (wl_display_prepare_read_queue(d, way.queue) != 0)
        if (wl_display_dispatch_queue_pending(d, way.queue) < 0)
            return false;
    wl_display_flush(d);
    pollfd p = {wl_display_get_fd(d), POLLIN, 0};
    if (poll(&p, 1, 0) > 0)
        wl_display_read_events(d);
    else
        wl_display_cancel_read(d);
    return wl_display_dispatch_queue_pending(d, way.queue) >= 0 && wl_display_get_error(d) == 0;
}

void FreeBuffers()
{
    // Their storage is never written again, so a buffer may go while still shown.
    for (Buffer& b : way.buffers) {
        if (b.buffer)
            wl_buffer_destroy(b.buffer);
        b = Buffer();
    }
    if (way.memory)
        munmap(way.memory, way.memorySize);
    way.memory = nullptr;
    way.memorySize = 0;
}

// Buffers of the window's shape at the picture's scale (bars included), and the viewport
// that scales them to the window: made again when the window's size changes.
bool FitWindow()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(way.window, &w, &h);
    if (w <= 0 || h <= 0)
        return false;
    if (w == way.windowWidth && h == way.windowHeight)
        return true;
    Letterbox box = LetterboxOf(way.width, way.height, w, h);
    double scale = box.width > 0 ? (double)box.width / way.width : 1.0;
    int bw = std::max(way.width, (int)std::ceil(w / scale - 0.01));
    int bh = std::max(way.height, (int)std::ceil(h / scale - 0.01));
    FreeBuffers();
    size_t one = (size_t)bw * bh * 4;
    int fd = memfd_create("nivaflare-present", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    if (ftruncate(fd, (off_t)(one * BUFFERS)) != 0) {
        close(fd);
        return false;
    }
    void* memory = mmap(nullptr, one * BUFFERS, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    way.memory = memory;
    way.memorySize = one * BUFFERS;
    wl_shm_pool* pool = wl_shm_create_pool(way.shm, fd, (int32_t)way.memorySize);
    for (int i = 0; i < BUFFERS; i++) {
        Buffer& b = way.buffers[i];
        b.buffer = wl_shm_pool_create_buffer(pool, (int32_t)(one * i), bw, bh, bw * 4, WL_SHM_FORMAT_XRGB8888);
        b.pixels = (uint32_t*)((uint8_t*)memory + one * i);
        wl_buffer_add_listener(b.buffer, &bufferListener, &b);
    }
    wl_shm_pool_destroy(pool);
    close(fd);
    way.bufferWidth = bw;
    way.bufferHeight = bh;
    way.pictureX = (bw - way.width) / 2;
    way.pictureY = (bh - way.height) / 2;
    wp_viewport_set_destination(way.viewport, w, h);
    way.windowWidth = w;
    way.windowHeight = h;
    return true;
}

} // namespace

bool WaylandPresentLikely()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* forced = std::getenv("NIVAFLARE_PRESENT");
    return driver && std::strcmp(driver, "wayland") == 0 && SdlLeavesViewport() &&
           (!forced || std::strcmp(forced, "wayland") == 0);
}

bool WaylandPresentOpen(SDL_Window* window, int width, int height)
{
    WaylandPresentClose();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || width <= 0 || height <= 0 || !SdlLeavesViewport() || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display || !info.info.wl.surface)
        return false;
    way.display = info.info.wl.display;
    way.window = window;
    way.width = width;
    way.height = height;
    way.queue = wl_display_create_queue(way.display);
    way.wrapper = (wl_display*)wl_proxy_create_wrapper(way.display);
    way.surface = (wl_surface*)wl_proxy_create_wrapper(info.info.wl.surface);
    if (!way.queue || !way.wrapper || !way.surface) {
        WaylandPresentClose();
        return false;
    }
    wl_proxy_set_queue((wl_proxy*)way.wrapper, way.queue);
    wl_proxy_set_queue((wl_proxy*)way.surface, way.queue);
    way.registry = wl_display_get_registry(way.wrapper);
    wl_registry_add_listener(way.registry, &registryListener, nullptr);
    if (wl_display_roundtrip_queue(way.display, way.queue) < 0 || !way.shm || !way.viewporter) {
        WaylandPresentClose();
        return false;
    }
    LayoutOfMasks(0xFF0000, 0x00FF00, 0x0000FF, 0, &way.layout);   // XRGB8888, little-endian words
    way.viewport = wp_viewporter_get_viewport(way.viewporter, way.surface);
    way.open = true;
    if (!FitWindow() || !Dispatch()) {
        WaylandPresentClose();
        return false;
    }
    return true;
}

bool WaylandPresentShow(const uint16_t* pixels, int width, int height)
{
    if (!way.open || width != way.width || height != way.height || !Dispatch() || !FitWindow())
        return false;
    Buffer* b = nullptr;
    for (Buffer& candidate : way.buffers)
        if (!candidate.busy && !b)
            b = &candidate;
    if (!b)
        return false;
    uint32_t* origin = b->pixels + (size_t)way.pictureY * way.bufferWidth + way.pictureX;
    for (int y = 0; y < height; y++)
        WidenRow(pixels + (size_t)y * width, width, origin + (size_t)y * way.bufferWidth, way.layout);
    wl_surface_attach(way.surface, b->buffer, 0, 0);
    if (wl_proxy_get_version((wl_proxy*)way.surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        if (b->fresh)
            wl_surface_damage_buffer(way.surface, 0, 0, way.bufferWidth, way.bufferHeight);
        else
            wl_surface_damage_buffer(way.surface, way.pictureX, way.pictureY, width, height);
    } else {
        wl_surface_damage(way.surface, 0, 0, way.windowWidth, way.windowHeight);
    }
    b->fresh = false;
    wl_surface_commit(way.surface);
    b->busy = true;
    wl_display_flush(way.display);
    return true;
}

void WaylandPresentClose()
{
    if (way.viewport)
        wp_viewport_destroy(way.viewport);
    FreeBuffers();
    if (way.viewporter)
        wp_viewporter_destroy(way.viewporter);
    if (way.shm)
        wl_shm_destroy(way.shm);
    if (way.registry)
        wl_registry_destroy(way.registry);
    if (way.surface)
        wl_proxy_wrapper_destroy(way.surface);
    if (way.wrapper)
        wl_proxy_wrapper_destroy(way.wrapper);
    if (way.display)
        wl_display_flush(way.display);
    if (way.queue)
        wl_event_queue_destroy(way.queue);
    way = {};
}

} // namespace kit

#else

namespace kit {
bool WaylandPresentLikely() { return false; }
bool WaylandPresentOpen(SDL_Window*, int, int) { return false; }
bool WaylandPresentShow(const uint16_t*, int, int) { return false; }
void WaylandPresentClose() {}
} // namespace kit

#endif
