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
// The buffers go on SDL's own surface. SDL 2 up to 2.30 gives it a viewport only for
// emulated video modes, never asked for here, so the path sets its own; later SDL (and SDL 3
// under sdl2-compat) gives every window's surface one that scales it to the window, and the
// path uses that (SdlScalesSurface). (A subsurface of our own would leave SDL's surface
// alone, but Weston centres a full-screen window on a box that counts its subsurfaces.)
//
// Our objects live on an event queue of their own (wayland_shm.cpp). Every pass is handed
// over while a buffer is free, as the X11 path puts every pass, and the compositor shows
// the latest at its repaint: waiting for each frame callback before the next commit missed
// its repaint slots and showed a fraction of the passes. A pass with no free buffer is dropped, so the show's
// clock is never held up by the compositor's.
#include "kit/sdl/present_wayland.h"
#include "kit/sdl/present_convert.h"
#include "kit/sdl/desktop_state.h"
#include "kit/sdl/wayland_shm.h"
#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace kit {

namespace {

struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;                   // held by the compositor until its release
    bool fresh = true;                   // never shown: damaged whole
};

constexpr int BUFFERS = 3;

} // namespace

struct WaylandPresentState {
    WaylandLink link;                    // with the viewporter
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
};

namespace {

WaylandPresentState& Way()
{
    if (!desktop.wayland.present)
        desktop.wayland.present = std::make_shared<WaylandPresentState>();
    return *desktop.wayland.present;
}

void OnRelease(void* data, wl_buffer*) { ((Buffer*)data)->busy = false; }

const wl_buffer_listener bufferListener = {OnRelease};

// SDL up to 2.30 gives its window's surface a viewport only for emulated video modes, never
// asked for here, so the path sets one of its own. Later SDL (and SDL 3 under sdl2-compat)
// gives every window's surface one wherever the compositor offers the viewporter, with the
// window's size as its destination: whatever is attached is scaled to the window already,
// and a second viewport on the surface would be a protocol error.
bool SdlScalesSurface()
{
    SDL_version v;
    SDL_GetVersion(&v);
    return v.major > 2 || v.minor > 30 || (v.minor == 30 && v.patch >= 50);
}

void FreeBuffers()
{
    // Their storage is never written again, so a buffer may go while still shown.
    for (Buffer& b : Way().buffers) {
        if (b.buffer)
            wl_buffer_destroy(b.buffer);
        b = Buffer();
    }
    if (Way().memory)
        munmap(Way().memory, Way().memorySize);
    Way().memory = nullptr;
    Way().memorySize = 0;
}

// Buffers of the window's shape at the picture's scale (bars included), and the viewport
// that scales them to the window: made again when the window's size changes.
bool FitWindow()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(Way().window, &w, &h);
    if (w <= 0 || h <= 0)
        return false;
    if (w == Way().windowWidth && h == Way().windowHeight)
        return true;
    Letterbox box = LetterboxOf(Way().width, Way().height, w, h);
    double scale = box.width > 0 ? (double)box.width / Way().width : 1.0;
    int bw = std::max(Way().width, (int)std::ceil(w / scale - 0.01));
    int bh = std::max(Way().height, (int)std::ceil(h / scale - 0.01));
    FreeBuffers();
    size_t one = (size_t)bw * bh * 4;
    wl_buffer* made[BUFFERS] = {};
    void* memory = nullptr;
    if (!WaylandShmBuffers(Way().link, "nivaflare-present", bw, bh, BUFFERS, made, &memory))
        return false;
    Way().memory = memory;
    Way().memorySize = one * BUFFERS;
    for (int i = 0; i < BUFFERS; i++) {
        Buffer& b = Way().buffers[i];
        b.buffer = made[i];
        b.pixels = (uint32_t*)((uint8_t*)memory + one * i);
        wl_buffer_add_listener(b.buffer, &bufferListener, &b);
    }
    Way().bufferWidth = bw;
    Way().bufferHeight = bh;
    Way().pictureX = (bw - Way().width) / 2;
    Way().pictureY = (bh - Way().height) / 2;
    if (Way().viewport)
        wp_viewport_set_destination(Way().viewport, w, h);
    Way().windowWidth = w;
    Way().windowHeight = h;
    return true;
}

} // namespace

bool WaylandPresentLikely()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* forced = std::getenv("NIVAFLARE_PRESENT");
    return driver && std::strcmp(driver, "wayland") == 0 && (!forced || std::strcmp(forced, "wayland") == 0);
}

bool WaylandPresentOpen(SDL_Window* window, int width, int height)
{
    WaylandPresentClose();
    if (!window || width <= 0 || height <= 0 || !WaylandLinkOpen(window, true, &Way().link))
        return false;
    Way().window = window;
    Way().width = width;
    Way().height = height;
    LayoutOfMasks(0xFF0000, 0x00FF00, 0x0000FF, 0, &Way().layout);   // XRGB8888, little-endian words
    if (!SdlScalesSurface())
        Way().viewport = wp_viewporter_get_viewport(Way().link.viewporter, Way().link.surface);
    Way().open = true;
    if (!FitWindow() || !WaylandLinkDispatch(Way().link)) {
        WaylandPresentClose();
        return false;
    }
    return true;
}

bool WaylandPresentShow(const uint16_t* pixels, int width, int height)
{
    if (!Way().open || width != Way().width || height != Way().height || !WaylandLinkDispatch(Way().link) ||
        !FitWindow())
        return false;
    Buffer* b = nullptr;
    for (Buffer& candidate : Way().buffers)
        if (!candidate.busy && !b)
            b = &candidate;
    if (!b)
        return false;
    uint32_t* origin = b->pixels + (size_t)Way().pictureY * Way().bufferWidth + Way().pictureX;
    for (int y = 0; y < height; y++)
        WidenRow(pixels + (size_t)y * width, width, origin + (size_t)y * Way().bufferWidth, Way().layout);
    wl_surface* surface = Way().link.surface;
    wl_surface_attach(surface, b->buffer, 0, 0);
    if (wl_proxy_get_version((wl_proxy*)surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        if (b->fresh)
            wl_surface_damage_buffer(surface, 0, 0, Way().bufferWidth, Way().bufferHeight);
        else
            wl_surface_damage_buffer(surface, Way().pictureX, Way().pictureY, width, height);
    } else {
        wl_surface_damage(surface, 0, 0, Way().windowWidth, Way().windowHeight);
    }
    b->fresh = false;
    wl_surface_commit(surface);
    b->busy = true;
    wl_display_flush(Way().link.display);
    return true;
}

void WaylandPresentClose()
{
    if (Way().viewport)
        wp_viewport_destroy(Way().viewport);
    FreeBuffers();
    WaylandLinkClose(&Way().link);
    Way() = {};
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
