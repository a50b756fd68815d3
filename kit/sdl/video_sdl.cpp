// video_sdl.cpp -- the screen's SDL back end: a desktop full-screen window on one
// monitor, as monitors_sdl.cpp counts them (or an 800 x 600 resizable window, or a window
// another program made), whose pictures go through the present path (present_sdl.cpp),
// which keeps the 800 x 600 aspect with black bars.
#include "kit/sdl/video_sdl.h"
#include "kit/sdl/backend_sdl.h"
#include "kit/sdl/events_sdl.h"
#include "kit/sdl/keys_sdl.h"
#include "kit/sdl/present_probe.h"
#include "kit/sdl/present_sdl.h"
#include "kit/sdl/present_wayland.h"
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kit {

static SDL_Window* window = nullptr;
static int logicalWidth = 0, logicalHeight = 0;
static bool handlerAdded = false;

static struct {
    bool windowed = false;               // start in a window rather than full screen
    int display = -1;                    // the monitor; -1: the launcher's
    unsigned long foreign = 0;           // an X window to play inside; 0: our own
} choice;

void SdlScreenChoose(bool windowed, int display, unsigned long foreignWindow)
{
    choice.windowed = windowed;
    choice.display = display;
    choice.foreign = foreignWindow;
}

int ChosenDisplay() { return choice.display; }

static bool DriverAsked()
{
    const char* named = std::getenv("SDL_VIDEODRIVER");
    return named && *named;
}

static bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// X11 is the road SDL will take first: DISPLAY is set and no other driver is asked for.
static bool X11First()
{
    const char* named = std::getenv("SDL_VIDEODRIVER");
    return Set("DISPLAY") && (!named || !*named || std::strncmp(named, "x11", 3) == 0);
}

void SdlPreferDesktopDrivers()
{
    // SDL falls back on drivers that show nothing (offscreen, dummy); they are for
    // those who ask by name. A set environment variable still wins over this default.
    // Where both are there (a Wayland desktop with XWayland) X11 is the tried road, as
    // the screensaver modes need it; Wayland alone is spoken to natively.
    X11ForgiveLateWakeups();
    // Held before SDL's first connection, so that a server which resets when its last
    // client leaves cannot do so between the check of the display and the show's start.
    if (X11First())
        X11Hold();
    if (DriverAsked())
        return;
    const char* order = "x11";
    if (Set("WAYLAND_DISPLAY"))
        order = Set("DISPLAY") ? "x11,wayland" : "wayland,x11";
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, order, SDL_HINT_DEFAULT);
}

void SdlChooseWindowSurfaces()
{
    // Window surfaces (the launcher's, the screen's on the software path) in shared
    // memory, not through a GL renderer SDL would make for them. Wayland has no such
    // surface of its own: there SDL must make them through a renderer, else a window
    // never gets a picture and the compositor never shows it.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool wayland = driver && std::strcmp(driver, "wayland") == 0;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, wayland ? "1" : "0");
}

const char* SdlVideoProblem()
{
    static std::string problem;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return nullptr;
    if (DriverAsked() || std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0)
        return nullptr;
    problem = std::string("no display to show on (no X11 or Wayland server; SDL offers only '") + driver + "')";
    return problem.c_str();
}

static int ScreenMonitor()
{
    int count = MonitorCount();
    int d = choice.display >= 0 ? choice.display : LauncherDisplay();
    return d >= 0 && d < count ? d : 0;
}

// A monitor SDL has no display of (one half of a split output) gets a borderless window
// over its rectangle: SDL's full screen would fill the whole output.
static bool OwnFullScreenBounds(int monitor, SDL_Rect* bounds)
{
    bool exact = true;
    MonitorDisplay(monitor, &exact);
    return !exact && MonitorBounds(monitor, bounds);
}

// Kept here rather than read from SDL_WINDOW_FULLSCREEN: without a window manager SDL 3
// (under sdl2-compat) never sets that flag, and the show would never get its window back.
static bool fullScreen = false;
static bool IsFullScreen() { return fullScreen; }

// As large as the monitor from the start: without a window manager (a bare X server)
// the full-screen request alone leaves the window at its first size.
static void GoFullScreen(int monitor)
{
    SDL_Rect bounds;
    if (OwnFullScreenBounds(monitor, &bounds)) {
        // SDL moves a window by its frame, less the frame's size it last heard of: the
        // one the window manager gave the bordered window, until it tells the new one.
        int top = 0, left = 0;
        SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x + left, bounds.y + top);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        fullScreen = true;
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    bool exact = true;
    int display = MonitorDisplay(monitor, &exact);
    SDL_DisplayMode desktop;
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_GetDesktopDisplayMode(display, &desktop) == 0) {
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, desktop.w, desktop.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    fullScreen = true;
    SDL_ShowCursor(SDL_DISABLE);
}

static void GoWindowed(int monitor)
{
    SDL_SetWindowFullscreen(window, 0);
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS)
        SDL_SetWindowBordered(window, SDL_TRUE);
    fullScreen = false;
    SDL_SetWindowResizable(window, SDL_TRUE);
    SDL_SetWindowSize(window, logicalWidth, logicalHeight);
    int x = 0, y = 0;
    MonitorCentre(monitor, logicalWidth, logicalHeight, &x, &y);
    SDL_SetWindowPosition(window, x, y);
    SDL_ShowCursor(SDL_ENABLE);
}

// F11 and Alt+Enter switch between full screen and a window, on the monitor the show is on.
static void OnScreenKey(const SDL_Event& e)
{
    if (!window || choice.foreign || DesktopKeyOf(e) != DESKTOP_KEY_SCREEN_TOGGLE ||
        e.key.windowID != SDL_GetWindowID(window))
        return;
    int monitor = MonitorOfWindow(window);
    if (monitor < 0)
        monitor = ScreenMonitor();
    if (IsFullScreen())
        GoWindowed(monitor);
    else
        GoFullScreen(monitor);
}

void SdlScreenClose()
{
    PresentClose();
    if (window)
        SDL_DestroyWindow(window);       // a foreign window is only let go, not destroyed
    window = nullptr;
}

static SDL_Window* MakeWindow(int width, int height, const char* title)
{
    title = title ? title : "";
    if (choice.foreign) {
        if (!X11WindowExists(choice.foreign))
            return nullptr;
        // A GPU renderer wants OpenGL, and SDL cannot change a foreign window's flags
        // later. GL is loaded only for that road: loading it alone costs a driver in memory
        // and, with a software rasteriser, its threads. Without a GL library the window is
        // taken without it and the picture goes through the window surface.
        bool gl = PresentWantsGl() && SDL_GL_LoadLibrary(nullptr) == 0;
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, gl ? "1" : "0");
        SDL_Window* taken = SDL_CreateWindowFrom((const void*)(uintptr_t)choice.foreign);
        if (!taken && gl) {
            SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
            taken = SDL_CreateWindowFrom((const void*)(uintptr_t)choice.foreign);
        }
        if (gl)
            SDL_GL_UnloadLibrary();      // the window holds its own reference
        if (taken)
            X11WatchExposures(taken);
        return taken;
    }
    int monitor = ScreenMonitor();
    // Where the compositor takes the picture without GL, SDL is kept from loading it.
    SDL_SetHint(SDL_HINT_VIDEO_EXTERNAL_CONTEXT, WaylandPresentLikely() ? "1" : "0");
    if (choice.windowed) {
        int x = 0, y = 0;
        MonitorCentre(monitor, width, height, &x, &y);
        return SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_RESIZABLE);
    }
    SDL_Rect bounds;
    if (OwnFullScreenBounds(monitor, &bounds))
        return SDL_CreateWindow(title, bounds.x, bounds.y, bounds.w, bounds.h, SDL_WINDOW_BORDERLESS);
    bool exact = true;
    int display = MonitorDisplay(monitor, &exact);
    int x = SDL_WINDOWPOS_CENTERED_DISPLAY(display), y = x, w = width, h = height;
    SDL_DisplayMode desktop;
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_GetDesktopDisplayMode(display, &desktop) == 0 &&
        desktop.w > 0 && desktop.h > 0) {
        x = bounds.x;
        y = bounds.y;
        w = desktop.w;
        h = desktop.h;
    }
    return SDL_CreateWindow(title, x, y, w, h, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool SdlScreenOpen(int width, int height, const char* title)
{
    SdlScreenClose();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    logicalWidth = width;
    logicalHeight = height;
    window = MakeWindow(width, height, title);
    SDL_SetHint(SDL_HINT_VIDEO_EXTERNAL_CONTEXT, "0");   // a fallback path may want GL after all
    fullScreen = !choice.windowed && !choice.foreign;
    if (!window || !PresentOpen(window, width, height)) {
        SdlScreenClose();
        return false;
    }
    if (!handlerAdded) {
        AddEventHandler(OnScreenKey);
        handlerAdded = true;
    }
    SDL_ShowCursor(choice.windowed && !choice.foreign ? SDL_ENABLE : SDL_DISABLE);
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

// NIVAFLARE_FREEZE_FRAME=P, for tests that photograph the screen: from the present of
// the frame the renderer calls P on, the window keeps showing that frame while the show
// goes on behind it.
static const uint16_t* ShownPixels(const Surface& screen)
{
    static const char* freeze = std::getenv("NIVAFLARE_FREEZE_FRAME");
    static std::vector<uint16_t> frozen;
    if (!freeze)
        return screen.pixels.data();
    int pass = FrameNumber() - 1;
    if (pass == std::atoi(freeze))
        frozen = screen.pixels;
    return frozen.size() == screen.pixels.size() ? frozen.data() : screen.pixels.data();
}

bool SdlVideoStart()
{
    SdlPreferDesktopDrivers();
    bool started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!started)
        NoteServiceFailure(std::string("SDL: ") + SDL_GetError());
    if (started)
        SdlChooseWindowSurfaces();
    if (started && SdlVideoProblem()) {
        NoteServiceFailure(SdlVideoProblem());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        started = false;
    }
    if (started && !std::getenv("NIVAFLARE_PRESENT")) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0)
            PresentProbeStart();
    }
    return started;
}

void SdlVideoStop(bool started)
{
    SdlScreenClose();
    SdlResetFrameCap();
    PresentProbeEnd();
    if (started && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

const char* SdlDesktopProblem()
{
    static std::string problem;
    auto set = [](const char* name) { const char* v = std::getenv(name); return v && *v; };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER"))
        return "no display to show on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    SdlPreferDesktopDrivers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        problem = std::string("no display to show on (") + SDL_GetError() + ")";
        return problem.c_str();
    }
    const char* why = SdlVideoProblem();
    if (why)
        problem = why;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return why ? problem.c_str() : nullptr;
}

int SdlDisplayCount()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 0;
    int count = MonitorCount();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return count;
}

void SdlScreenCloseAll()
{
    SdlScreenClose();
    SdlResetFrameCap();
}

// NIVAFLARE_START_PASS=N, for tests that wait for a moment deep in the show: the passes
// before N are drawn as ever but neither shown nor waited for, so the show reaches pass N
// at once and goes on from there at its own pace. The screen stays black until then.
static bool BeforeStartPass()
{
    static const char* start = std::getenv("NIVAFLARE_START_PASS");
    return start && FrameNumber() < std::atoi(start);
}

void SdlPresent(const Surface* screen, int frameCap)
{
    PumpEvents();
    SilentAudioAdvance();
    if (BeforeStartPass())
        return;
    if (screen)
        SdlScreenShow(ShownPixels(*screen), screen->width, screen->height);
    SdlHoldFrameCap(frameCap);
}

} // namespace kit
