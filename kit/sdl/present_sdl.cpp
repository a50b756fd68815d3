// present_sdl.cpp -- the screen's present path. On the window surface the kit widens
// and scales the frame into the window's own pixels and SDL sends them with X11
// shared memory: no GL context, so no rasteriser threads and no driver in memory.
// With a GPU, a streaming texture in a format the driver takes as it is, filled by
// the same widening, is scaled by the renderer with vsync. Both put the picture in
// the same letterbox with the same nearest sampling. On a native Wayland window the
// frame goes to the compositor at its own size, which scales it (present_wayland.cpp).
#include "kit/sdl/present_sdl.h"
#include "kit/sdl/present_bands.h"
#include "kit/sdl/events_sdl.h"
#include "kit/sdl/present_convert.h"
#include "kit/sdl/present_probe.h"
#include "kit/sdl/present_wayland.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

namespace kit {

enum PresentKind { PRESENT_NONE, PRESENT_SURFACE, PRESENT_TEXTURE, PRESENT_WAYLAND };

static struct {
    PresentKind kind = PRESENT_NONE;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    PixelLayout layout;
    SDL_Surface* lastSurface = nullptr; // the surface the bars were painted into
    ScaledPresent scaled;
    long long presents = 0;
    bool stats = false;                 // NIVAFLARE_PRESENT_STATS=1
    double opened = 0, reported = 0;    // monotonic seconds
    bool smooth = true;                 // filter where the scale is not a whole number
    bool linearTexture = false;         // the texture's scale mode as last set
} present;

void PresentChooseSmooth(bool smooth) { present.smooth = smooth; }

static double Seconds()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// NIVAFLARE_PRESENT_STATS=1: a line on standard error every second and when the screen
// closes, for benchmarks that count what reached the screen.
static void ReportPresents(double now)
{
    std::fprintf(stderr, "nivaflare: %lld presents in %.3f s on the %s path\n", present.presents,
                 now - present.opened, PresentPath());
    present.reported = now;
}

const char* PresentPath()
{
    switch (present.kind) {
    case PRESENT_SURFACE: return "surface";
    case PRESENT_TEXTURE: return "texture";
    case PRESENT_WAYLAND: return "wayland";
    default: return "";
    }
}

static bool LayoutOfFormat(Uint32 format, PixelLayout* layout)
{
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    return SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a) && bpp >= 24 &&
           SDL_BYTESPERPIXEL(format) == 4 && LayoutOfMasks(r, g, b, a, layout);
}

static void ShowSurface(const uint16_t* pixels, int width, int height)
{
    if (BandsOpened()) {
        BandsShow(present.scaled, pixels, width, height, present.layout);
        return;
    }
    SDL_Surface* s = SDL_GetWindowSurface(present.window); // a new one after a resize
    if (!s || !LayoutOfFormat(s->format->format, &present.layout))
        return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return;
    present.scaled.Draw(pixels, width, height, s->pixels, s->pitch, s->w, s->h, present.layout,
                        s != present.lastSurface);
    present.lastSurface = s;
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    SDL_UpdateWindowSurface(present.window);
}

static void ShowTexture(const uint16_t* pixels, int width, int height)
{
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(present.texture, nullptr, &target, &pitch) != 0)
        return;
    for (int y = 0; y < height; y++)
        WidenRow(pixels + (size_t)y * width, width, (uint32_t*)((uint8_t*)target + (size_t)y * pitch),
                 present.layout);
    SDL_UnlockTexture(present.texture);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(present.renderer, &w, &h);
    Letterbox box = LetterboxOf(width, height, w, h);
    // The GPU's linear filter where the scale is not whole; nearest keeps the frame's
    // own pixels where it is.
    bool linear = present.smooth && !WholeScale(width, height, box.width, box.height);
    if (linear != present.linearTexture) {
        SDL_SetTextureScaleMode(present.texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        present.linearTexture = linear;
    }
    SDL_Rect to = {box.x, box.y, box.width, box.height};
    SDL_RenderClear(present.renderer);
    SDL_RenderCopy(present.renderer, present.texture, nullptr, &to);
    SDL_RenderPresent(present.renderer);
}

static bool OpenWayland(int width, int height)
{
    if (!WaylandPresentOpen(present.window, width, height))
        return false;
    present.kind = PRESENT_WAYLAND;
    return true;
}

static bool OpenSurface()
{
    // On X11 in bands, without a surface of the window's size; SDL's surface elsewhere.
    SDL_Surface* s = BandsOpen(present.window, &present.layout) ? nullptr : SDL_GetWindowSurface(present.window);
    if (!BandsOpened() && (!s || !LayoutOfFormat(s->format->format, &present.layout)))
        return false;
    present.kind = PRESENT_SURFACE;
    present.lastSurface = nullptr;
    present.scaled.SetSmooth(present.smooth);
    return true;
}

// A GL renderer string of a software rasteriser.
static bool SoftwareGl()
{
    typedef const unsigned char* (*GetString)(unsigned);
    GetString getString = (GetString)SDL_GL_GetProcAddress("glGetString");
    const char* name = getString ? (const char*)getString(0x1F01 /* GL_RENDERER */) : nullptr;
    return name && PresentRendererIsSoftware(name);
}

static void CloseTexture()
{
    if (present.texture)
        SDL_DestroyTexture(present.texture);
    if (present.renderer)
        SDL_DestroyRenderer(present.renderer);
    present.texture = nullptr;
    present.renderer = nullptr;
}

// A renderer with vsync and a texture of the frame's size in a 32-bit format the
// renderer takes natively; false (nothing kept) without one, or with a software
// rasteriser unless `keepSoftware`.
static bool OpenTexture(int width, int height, bool keepSoftware)
{
    // Nearest scaling, so that the window shows the frame's own pixels, as the surface does.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    present.renderer = SDL_CreateRenderer(present.window, -1, SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info;
    if (!present.renderer || SDL_GetRendererInfo(present.renderer, &info) != 0 ||
        (!keepSoftware && ((info.flags & SDL_RENDERER_SOFTWARE) ||
                           (std::strncmp(info.name, "opengl", 6) == 0 && SoftwareGl())))) {
        CloseTexture();
        return false;
    }
    const Uint32 preferred[] = {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_BGR888,
                                SDL_PIXELFORMAT_ABGR8888};
    Uint32 format = 0;
    for (Uint32 want : preferred)
        for (Uint32 i = 0; i < info.num_texture_formats && !format; i++)
            if (info.texture_formats[i] == want)
                format = want;
    if (format && LayoutOfFormat(format, &present.layout))
        present.texture = SDL_CreateTexture(present.renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!present.texture) {
        CloseTexture();
        return false;
    }
    present.kind = PRESENT_TEXTURE;
    present.linearTexture = false;
    SDL_SetRenderDrawColor(present.renderer, 0, 0, 0, 255);
    return true;
}

static bool ForcedSurface(const char* driver)
{
    // Drivers without a display have no GPU to hand the picture to.
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// An uncovered window lost its bars, which neither surface way sends each frame.
static void OnExpose(const SDL_Event& e)
{
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED && present.window &&
        e.window.windowID == SDL_GetWindowID(present.window)) {
        BandsExposed();
        present.lastSurface = nullptr;
    }
}

bool PresentWantsGl()
{
    const char* forced = std::getenv("NIVAFLARE_PRESENT");
    if (forced && (std::strcmp(forced, "none") == 0 || std::strcmp(forced, "surface") == 0))
        return false;
    if (forced && std::strcmp(forced, "texture") == 0)
        return true;
    return !ForcedSurface(SDL_GetCurrentVideoDriver()) && PresentProbeHardware();
}

bool PresentOpen(SDL_Window* window, int width, int height)
{
    static bool handlerAdded = false;
    if (!handlerAdded) {
        AddEventHandler(OnExpose);
        handlerAdded = true;
    }
    PresentClose();
    if (!window || width <= 0 || height <= 0)
        return false;
    present.window = window;
    const char* forced = std::getenv("NIVAFLARE_PRESENT");
    bool opened = false;
    if (forced && std::strcmp(forced, "none") == 0) {
        // No path at all, as on a display that takes no picture: for the tests of the
        // screen's failure message.
    } else if (forced && std::strcmp(forced, "wayland") == 0) {
        opened = OpenWayland(width, height) || OpenSurface() || OpenTexture(width, height, true);
    } else if (forced && std::strcmp(forced, "texture") == 0) {
        opened = OpenTexture(width, height, true) || OpenSurface();
    } else if (forced && std::strcmp(forced, "surface") == 0) {
        opened = OpenSurface() || OpenTexture(width, height, true);
    } else {
        // A native Wayland window: the compositor scales the frame, without GL.
        opened = OpenWayland(width, height) || (PresentWantsGl() && OpenTexture(width, height, false)) || OpenSurface() ||
                 OpenTexture(width, height, true);
    }
    PresentProbeEnd();
    if (!opened) {
        present.window = nullptr;
        return false;
    }
    // The first picture: all black.
    if (present.kind == PRESENT_TEXTURE) {
        SDL_RenderClear(present.renderer);
        SDL_RenderPresent(present.renderer);
    } else if (present.kind == PRESENT_WAYLAND) {
        // black already: SDL's surface holds a black buffer, ours none yet
    } else if (BandsOpened()) {
        BandsBlack();
    } else if (SDL_Surface* s = SDL_GetWindowSurface(window)) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        SDL_UpdateWindowSurface(window);
    }
    present.presents = 0;
    const char* stats = std::getenv("NIVAFLARE_PRESENT_STATS");
    present.stats = stats && std::strcmp(stats, "1") == 0;
    present.opened = present.reported = Seconds();
    return true;
}

void PresentShow(const uint16_t* pixels, int width, int height)
{
    bool shown = true;
    if (present.kind == PRESENT_SURFACE)
        ShowSurface(pixels, width, height);
    else if (present.kind == PRESENT_TEXTURE)
        ShowTexture(pixels, width, height);
    else if (present.kind == PRESENT_WAYLAND)
        shown = WaylandPresentShow(pixels, width, height); // false: the last frame not yet shown
    else
        return;
    if (shown)
        present.presents++;
    if (present.stats) {
        double now = Seconds();
        if (now - present.reported >= 1.0)
            ReportPresents(now);
    }
}

void PresentClose()
{
    if (present.kind != PRESENT_NONE && present.stats)
        ReportPresents(Seconds());
    CloseTexture();
    BandsClose();
    WaylandPresentClose();
    present.kind = PRESENT_NONE;
    present.window = nullptr;
    present.lastSurface = nullptr;
    present.scaled = ScaledPresent();
    present.presents = 0;
    present.linearTexture = false;
}

} // namespace kit
