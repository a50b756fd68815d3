// desktop_x11.cpp -- what the kit asks the X server itself, where SDL has no call: the
// root window a screensaver plays in, and the desktop's chosen text resolution.
#include "kit/internal.h"
#include <X11/Xlib.h>
#include <cstdlib>

namespace kit {

unsigned long X11RootWindow()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    unsigned long root = (unsigned long)DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

static bool badWindow = false;
static int NoteError(Display*, XErrorEvent*)
{
    badWindow = true;
    return 0;
}

bool X11WindowExists(unsigned long xid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Xlib's own handler ends the program on a bad window id; SDL would meet one so.
    badWindow = false;
    XErrorHandler old = XSetErrorHandler(NoteError);
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(display, (Window)xid, &attributes);
    XSync(display, False);
    XSetErrorHandler(old);
    XCloseDisplay(display);
    return ok && !badWindow;
}

double X11ResourceDpi()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    // The value desktops set for their fonts (xrdb, the settings daemons).
    const char* text = XGetDefault(display, "Xft", "dpi");
    double dpi = 0;
    if (text) {
        char* end = nullptr;
        dpi = std::strtod(text, &end);
        if (end == text || dpi < 0)
            dpi = 0;
    }
    XCloseDisplay(display);
    return dpi;
}

} // namespace kit
