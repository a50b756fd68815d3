// video_sdl.cpp -- the screen's SDL back end: a desktop full-screen window on one
// monitor, as monitors_sdl.cpp counts them (or an 800 x 600 resizable window, or a window
// another program made), whose pictures go through the present path (present_sdl.cpp),
// which keeps the 800 x 600 aspect with black bars.
#include "kit/sdl/video_sdl.h"
#include "kit/sdl/backend_sdl.h"
#include "kit/sdl/desktop_state.h"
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

void SdlScreenChoose(bool windowed, int display, unsigned long foreignWindow)
{
    DesktopState::Screen& screen = desktop.screen;
    screen.windowed = windowed;
    screen.display = display;
    screen.foreign = foreignWindow;
}

int ChosenDisplay() { return desktop.screen.display; }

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
    std::string& problem = desktop.screen.videoProblem;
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
    int d = desktop.screen.display >= 0 ? desktop.screen.display : LauncherDisplay();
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

static bool IsFullScreen() { return desktop.screen.fullScreen; }

// As large as the monitor from the start: without a window manager (a bare X server)
// the full-screen request alone leaves the window at its first size.
static void GoFullScreen(int monitor)
{
    DesktopState::Screen& screen = desktop.screen;
    SDL_Rect bounds;
    if (OwnFullScreenBounds(monitor, &bounds)) {
        // SDL moves a window by its frame, less the frame's size it last heard of: the
        // one the window manager gave the bordered window, until it tells the new one.
        int top = 0, left = 0;
        SDL_GetWindowBordersSize(screen.window, &top, &left, nullptr, nullptr);
        SDL_SetWindowBordered(screen.window, SDL_FALSE);
        SDL_SetWindowPosition(screen.window, bounds.x + left, bounds.y + top);
        SDL_SetWindowSize(screen.window, bounds.w, bounds.h);
        screen.fullScreen = true;
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    bool exact = true;
    int display = MonitorDisplay(monitor, &exact);
    SDL_DisplayMode desktopMode;
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_GetDesktopDisplayMode(display, &desktopMode) == 0) {
        SDL_SetWindowPosition(screen.window, bounds.x, bounds.y);
        SDL_SetWindowSize(screen.window, desktopMode.w, desktopMode.h);
    }
    SDL_SetWindowFullscreen(screen.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    screen.fullScreen = true;
    SDL_ShowCursor(SDL_DISABLE);
}

static void GoWindowed(int monitor)
{
    DesktopState::Screen& screen = desktop.screen;
    SDL_SetWindowFullscreen(screen.window, 0);
    if (SDL_GetWindowFlags(screen.window) & SDL_WINDOW_BORDERLESS)
        SDL_SetWindowBordered(screen.window, SDL_TRUE);
    screen.fullScreen = false;
    SDL_SetWindowResizable(screen.window, SDL_TRUE);
    SDL_SetWindowSize(screen.window, screen.logicalWidth, screen.logicalHeight);
    int x = 0, y = 0;
    MonitorCentre(monitor, screen.logicalWidth, screen.logicalHeight, &x, &y);
    SDL_SetWindowPosition(screen.window, x, y);
    SDL_ShowCursor(SDL_ENABLE);
}

// F11 and Alt+Enter switch between full screen and a window, on the monitor the show is on.
static void OnScreenKey(const SDL_Event& e)
{
    DesktopState::Screen& screen = desktop.screen;
    if (!screen.window || screen.foreign || DesktopKeyOf(e) != DESKTOP_KEY_SCREEN_TOGGLE ||
        e.key.windowID != SDL_GetWindowID(screen.window))
        return;
    int monitor = MonitorOfWindow(screen.window);
    if (monitor < 0)
        monitor = ScreenMonitor();
    if (IsFullScreen())
        GoWindowed(monitor);
    else
        GoFullScreen(monitor);
}

void SdlScreenClose()
{
    DesktopState::Screen& screen = desktop.screen;
    PresentClose();
    if (screen.window)
        SDL_DestroyWindow(screen.window); // a foreign window is only let go, not destroyed
    screen.window = nullptr;
}

// A full-screen Wayland window is made without a frame. Otherwise libdecor draws its frame
// for the first configure and then hides it by detaching the buffers of its subsurfaces, all
// before the window is first mapped; Weston 14 then keeps those subsurfaces' old size and
// centres the full-screen window on a box that counts them, a few pixels up and left of the
// output's corner (a black strip at the right and bottom). F11's window gets its frame back.
static Uint32 FullScreenFrame()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "wayland") == 0 ? SDL_WINDOW_BORDERLESS : 0;
}

static SDL_Window* MakeWindow(int width, int height, const char* title)
{
    DesktopState::Screen& screen = desktop.screen;
    title = title ? title : "";
    if (screen.foreign) {
        if (!X11WindowExists(screen.foreign))
            return nullptr;
        // A GPU renderer wants OpenGL, and SDL cannot change a foreign window's flags
        // later. GL is loaded only for that road: loading it alone costs a driver in memory
        // and, with a software rasteriser, its threads. Without a GL library the window is
        // taken without it and the picture goes through the window surface.
        bool gl = PresentWantsGl() && SDL_GL_LoadLibrary(nullptr) == 0;
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, gl ? "1" : "0");
        SDL_Window* taken = SDL_CreateWindowFrom((const void*)(uintptr_t)screen.foreign);
        if (!taken && gl) {
            SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
            taken = SDL_CreateWindowFrom((const void*)(uintptr_t)screen.foreign);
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
    if (screen.windowed) {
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
    SDL_DisplayMode desktopMode;
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_GetDesktopDisplayMode(display, &desktopMode) == 0 &&
        desktopMode.w > 0 && desktopMode.h > 0) {
        x = bounds.x;
        y = bounds.y;
        w = desktopMode.w;
        h = desktopMode.h;
    }
    return SDL_CreateWindow(title, x, y, w, h, SDL_WINDOW_FULLSCREEN_DESKTOP | FullScreenFrame());
}

bool SdlScreenOpen(int width, int height, const char* title)
{
    DesktopState::Screen& screen = desktop.screen;
    SdlScreenClose();
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    screen.logicalWidth = width;
    screen.logicalHeight = height;
    screen.window = MakeWindow(width, height, title);
    SDL_SetHint(SDL_HINT_VIDEO_EXTERNAL_CONTEXT, "0");   // a fallback path may want GL after all
    screen.fullScreen = !screen.windowed && !screen.foreign;
    if (!screen.window || !PresentOpen(screen.window, width, height)) {
        SdlScreenClose();
        return false;
    }
    AddEventHandler(OnScreenKey);
    SDL_ShowCursor(screen.windowed && !screen.foreign ? SDL_ENABLE : SDL_DISABLE);
    return true;
}

void SdlScreenShow(const uint16_t* pixels, int width, int height)
{
    if (!desktop.screen.window)
        return;
    // A minimised or hidden window has nothing to show, and some drivers block
    // in the vsync wait forever while it stays so.
    Uint32 flags = SDL_GetWindowFlags(desktop.screen.window);
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))
        return;
    PresentShow(pixels, width, height);
}

// NIVAFLARE_FREEZE_FRAME=P, for tests that photograph the screen: from the present of
// the frame the renderer calls P on, the window keeps showing that frame while the show
// goes on behind it.
static const uint16_t* ShownPixels(const Surface& screen)
{
    static const char* const freeze = std::getenv("NIVAFLARE_FREEZE_FRAME");
    std::vector<uint16_t>& frozen = desktop.screen.frozen;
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
    std::string& problem = desktop.screen.desktopProblem;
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
    static const char* const start = std::getenv("NIVAFLARE_START_PASS");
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
