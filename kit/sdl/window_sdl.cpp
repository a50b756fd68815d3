// window_sdl.cpp -- the launcher's desktop side: an SDL window whose surface shows the
// picture window.cpp paints, its icon, its size on a high-DPI desktop, and SDL's events
// turned into the launcher's pointer and key handling.
#include "kit/internal/backend.h"
#include "kit/sdl/window_wayland.h"
#include "kit/sdl/events_sdl.h"
#include "kit/sdl/keys_sdl.h"
#include "kit/sdl/backend_sdl.h"
#include "kit/window.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#define ICON_SIDE           32
#define BASE_DPI            96.0   // the launcher's layout is in pixels at this resolution
#define HIGH_DPI            144.0  // a monitor's own figure is trusted from here up
#define SCALE_MAX           4.0

namespace kit {

static bool sdlVideo = false;              // the launcher holds SDL's video subsystem
static bool handlerAdded = false;

static LauncherWindow* WindowOfSdlId(Uint32 sdlId)
{
    SDL_Window* sdl = SDL_GetWindowFromID(sdlId);
    return sdl ? LauncherOfNative(sdl) : nullptr;
}

static void OnWindowEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        if (LauncherAnyOpen())
            LauncherQueue(EVENT_CLOSE, 0);
        return;
    case SDL_WINDOWEVENT: {
        LauncherWindow* w = WindowOfSdlId(e.window.windowID);
        if (!w)
            return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: LauncherQueue(EVENT_CLOSE, 0); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: LauncherRepaint(w); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: LauncherFocusLost(w); break;
        default: break;
        }
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        LauncherWindow* w = WindowOfSdlId(e.button.windowID);
        if (!w || e.button.button != SDL_BUTTON_LEFT)
            return;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            LauncherPointerDown(w, e.button.x, e.button.y);
        else
            LauncherPointerUp(w, e.button.x, e.button.y);
        return;
    }
    case SDL_MOUSEMOTION: {
        LauncherWindow* w = WindowOfSdlId(e.motion.windowID);
        if (w)
            LauncherPointerMove(w, e.motion.x, e.motion.y);
        return;
    }
    case SDL_TEXTINPUT: {
        LauncherWindow* w = WindowOfSdlId(e.text.windowID);
        if (w)
            LauncherTextInput(w, e.text.text);
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        LauncherWindow* w = WindowOfSdlId(e.key.windowID);
        LauncherKey key;
        if (w && LauncherKeyOf(e, &key))
            LauncherKeyAction(w, key);
        return;
    }
    default: return;
    }
}

// The program's icon, or a small night-sky square with a golden burst when the program
// brings none (or it does not decode).
static SDL_Surface* MakeIcon()
{
    Image image;
    size_t size = 0;
    const void* png = WindowIcon(&size);
    if (!(png && size && DecodeImage((const uint8_t*)png, size, &image))) {
        image.width = image.height = ICON_SIDE;
        image.rgb.assign(ICON_SIDE * ICON_SIDE * 3, 0);
        for (int y = 0; y < ICON_SIDE; y++) {
            for (int x = 0; x < ICON_SIDE; x++) {
                int dx = x - ICON_SIDE / 2, dy = y - ICON_SIDE / 2;
                bool ray = dx == 0 || dy == 0 || dx == dy || dx == -dy;
                int r2 = dx * dx + dy * dy;
                bool lit = r2 <= 9 || (ray && r2 <= 13 * 13);
                uint8_t* px = &image.rgb[(size_t)(y * ICON_SIDE + x) * 3];
                px[0] = lit ? 255 : 16;
                px[1] = lit ? 210 : 24;
                px[2] = lit ? 100 : 64;
            }
        }
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 24, SDL_PIXELFORMAT_RGB24);
    if (!s)
        return nullptr;
    for (int y = 0; y < image.height; y++)
        SDL_memcpy((uint8_t*)s->pixels + (size_t)y * s->pitch, &image.rgb[(size_t)y * image.width * 3],
                   (size_t)image.width * 3);
    return s;
}

static int Scaled(int v, double scale) { return (int)std::lround(v * scale); }

double DesktopScale(int display)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    double dpi = driver && SDL_strcmp(driver, "x11") == 0 ? X11ResourceDpi() : 0;
    float monitor = 0;
    if (dpi <= 0 && SDL_GetDisplayDPI(display, &monitor, nullptr, nullptr) == 0 && monitor >= HIGH_DPI)
        dpi = monitor;
    if (dpi <= BASE_DPI)
        return 1;
    double scale = std::round(dpi / BASE_DPI * 4) / 4;
    return scale > SCALE_MAX ? SCALE_MAX : scale;
}

int LauncherDisplay()
{
    LauncherWindow* w = LauncherFirst();
    int d = w ? MonitorOfWindow((SDL_Window*)w->native) : -1;
    return d >= 0 ? d : 0;
}

bool SdlWindowOpen(LauncherWindow* w, int x, int y, const char* title)
{
    if (!sdlVideo) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return false;
        sdlVideo = true;
    }
    if (!handlerAdded) {
        AddEventHandler(OnWindowEvent);
        handlerAdded = true;
    }
    int monitor = MonitorForLauncher();
    bool exact = true;
    w->scale = DesktopScale(MonitorDisplay(monitor, &exact));
    int width = Scaled(w->width, w->scale), height = Scaled(w->height, w->scale);
    if (w->flags == WINDOW_FLAGS_LAUNCHER)
        MonitorCentre(monitor, width, height, &x, &y);
    // Shown once its hints are set: a window manager reads them as it maps the window.
    // On Wayland without GL: SDL would load it for any window, where the pictures can go in
    // shared memory (window_wayland.cpp).
    bool withoutGl = WaylandWindowsWithoutGl();
    if (withoutGl)
        SDL_SetHint(SDL_HINT_VIDEO_EXTERNAL_CONTEXT, "1");
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", x, y, width, height, SDL_WINDOW_HIDDEN);
    if (withoutGl)
        SDL_SetHint(SDL_HINT_VIDEO_EXTERNAL_CONTEXT, "0");
    if (!sdl)
        return false;
    if (withoutGl)
        WaylandWindowAttach(sdl);
    X11NoMaximiseBox(sdl);
    SDL_ShowWindow(sdl);
    w->native = sdl;
    if (SDL_Surface* icon = MakeIcon()) {
        SDL_SetWindowIcon(sdl, icon);
        SDL_FreeSurface(icon);
    }
    w->handle = SDL_GetWindowID(sdl);
    return true;
}

void SdlWindowClose(LauncherWindow* w)
{
    WaylandWindowDetach((SDL_Window*)w->native);
    SDL_DestroyWindow((SDL_Window*)w->native);
    w->native = nullptr;
}

// The test hook NIVAFLARE_NOTES: each note's lines, as painted, on standard error
// whenever they change, so a test of the real program reads what the launcher says.
static void TellNotes(const LauncherWindow* w)
{
    static const bool wanted = std::getenv("NIVAFLARE_NOTES") != nullptr;
    static std::map<std::pair<int, int>, std::string> told;   // (window, control): the lines last told
    if (!wanted)
        return;
    for (WindowControl c : w->controls) {
        int x1 = Scaled(c.x + c.width, w->scale), y1 = Scaled(c.y + c.height, w->scale);
        c.x = Scaled(c.x, w->scale);
        c.y = Scaled(c.y, w->scale);
        c.width = x1 - c.x;
        c.height = y1 - c.y;
        std::string shown;
        for (const std::string& line : WindowNoteLines(c, Scaled(WINDOW_FONT_PIXELS, w->scale)))
            shown += (shown.empty() ? "" : " // ") + line;
        std::string& before = told[{w->id, c.id}];
        if (shown != before && !shown.empty())
            std::fprintf(stderr, "nivaflare: note %d shows: %s\n", c.id, shown.c_str());
        before = shown;
    }
}

void SdlWindowShow(LauncherWindow* w)
{
    TellNotes(w);
    SDL_Window* sdl = (SDL_Window*)w->native;
    int pw = w->picture.width, ph = w->picture.height;
    if (WaylandWindowShow(sdl, w->picture.rgb.data(), pw, ph, pw * 3))
        return;
    SDL_Surface* target = SDL_GetWindowSurface(sdl);
    if (!target)
        return;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(w->picture.rgb.data(), pw, ph, 24, pw * 3,
                                                          SDL_PIXELFORMAT_RGB24);
    if (src) {
        SDL_BlitSurface(src, nullptr, target, nullptr);
        SDL_FreeSurface(src);
    }
    SDL_UpdateWindowSurface(sdl);
}

void SdlWindowStop()
{
    if (sdlVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlVideo = false;
}

bool SdlWaitEvents()
{
    // With no window to take events from, waiting would never end.
    if (!LauncherAnyOpen() || !SDL_WasInit(SDL_INIT_EVENTS))
        return false;
    SDL_Event event;
    if (!SDL_WaitEvent(&event))
        return false;
    DispatchEvent(event);
    return true;
}

int SdlWaitEventsFor(int milliseconds)
{
    if (!LauncherAnyOpen() || !SDL_WasInit(SDL_INIT_EVENTS))
        return -1;
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, milliseconds))
        return 0;
    DispatchEvent(event);
    return 1;
}

std::string SdlClipboardText()
{
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

} // namespace kit
