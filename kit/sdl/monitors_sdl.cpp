// monitors_sdl.cpp -- the monitors the desktop's windows are placed on. On X11 they are
// the ones RandR 1.5 reports: every output's, and those `xrandr --setmonitor` makes, such
// as two halves of one wide output, which SDL 2.26 does not see as it reads the outputs.
// Where SDL has a display of a monitor's very rectangle, SDL places the window as ever;
// elsewhere (on Wayland the compositor decides) the monitors are SDL's displays.
#include "kit/sdl/backend_sdl.h"
#include <SDL.h>
#include <cstring>

namespace kit {

// RandR's monitors when SDL speaks X11 and the server has them; asked afresh each time,
// as a monitor can come or go while the program runs.
static bool RandrMonitors(std::vector<X11Monitor>* monitors)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0 && X11Monitors(monitors);
}

int MonitorCount()
{
    std::vector<X11Monitor> monitors;
    if (RandrMonitors(&monitors))
        return (int)monitors.size();
    int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 0;
}

bool MonitorBounds(int monitor, SDL_Rect* bounds)
{
    std::vector<X11Monitor> monitors;
    if (!RandrMonitors(&monitors))
        return SDL_GetDisplayBounds(monitor, bounds) == 0;
    if (monitor < 0 || monitor >= (int)monitors.size())
        return false;
    const X11Monitor& m = monitors[monitor];
    *bounds = {m.x, m.y, m.width, m.height};
    return true;
}

int MonitorDisplay(int monitor, bool* exact)
{
    *exact = true;
    std::vector<X11Monitor> monitors;
    if (!RandrMonitors(&monitors))
        return monitor;
    SDL_Rect want;
    if (!MonitorBounds(monitor, &want)) {
        *exact = false;
        return 0;
    }
    int count = SDL_GetNumVideoDisplays();
    for (int d = 0; d < count; d++) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(d, &r) == 0 && r.x == want.x && r.y == want.y && r.w == want.w && r.h == want.h)
            return d;
    }
    *exact = false;
    SDL_Point centre = {want.x + want.w / 2, want.y + want.h / 2};
    for (int d = 0; d < count; d++) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(d, &r) == 0 && SDL_PointInRect(&centre, &r))
            return d;
    }
    return 0;
}

// The first monitor holding the point, or -1.
static int MonitorAt(const std::vector<X11Monitor>& monitors, int x, int y)
{
    for (size_t i = 0; i < monitors.size(); i++) {
        const X11Monitor& m = monitors[i];
        if (x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.height)
            return (int)i;
    }
    return -1;
}

int MonitorOfWindow(SDL_Window* window)
{
    std::vector<X11Monitor> monitors;
    if (!RandrMonitors(&monitors))
        return SDL_GetWindowDisplayIndex(window);
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    return MonitorAt(monitors, x + w / 2, y + h / 2);
}

int MonitorForLauncher()
{
    int chosen = ChosenDisplay();
    std::vector<X11Monitor> monitors;
    if (!RandrMonitors(&monitors))
        return chosen >= 0 && chosen < SDL_GetNumVideoDisplays() ? chosen : 0;
    if (chosen >= 0 && chosen < (int)monitors.size())
        return chosen;
    int x = 0, y = 0, under = -1;
    if (X11Pointer(&x, &y))
        under = MonitorAt(monitors, x, y);
    if (under >= 0)
        return under;
    for (size_t i = 0; i < monitors.size(); i++)
        if (monitors[i].primary)
            return (int)i;
    return 0;
}

void MonitorCentre(int monitor, int width, int height, int* x, int* y)
{
    bool exact = false;
    int display = MonitorDisplay(monitor, &exact);
    SDL_Rect bounds;
    if (exact || !MonitorBounds(monitor, &bounds)) {
        *x = *y = SDL_WINDOWPOS_CENTERED_DISPLAY(display);
        return;
    }
    *x = bounds.x + (bounds.w - width) / 2;
    *y = bounds.y + (bounds.h - height) / 2;
}

} // namespace kit
