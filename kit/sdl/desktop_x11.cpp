// desktop_x11.cpp -- what the kit asks the X server itself, where SDL has no call: the
// root window a screensaver plays in, and the desktop's chosen text resolution.
#include "kit/internal/groups.h"
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace kit {

// One connection, opened at the first question and kept for the run. A server that resets
// when its last client leaves (a bare Xvfb or xinit) would otherwise reset between SDL's
// probe and the screen, and refuse connections while it does: the first open is retried
// for a few seconds for that reason too.
static Display* Held()
{
    static Display* display = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* name = std::getenv("DISPLAY");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!(display = XOpenDisplay(nullptr)) && name && *name && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return display;
}

unsigned long X11RootWindow()
{
    Display* display = Held();
    return display ? (unsigned long)DefaultRootWindow(display) : 0;
}

static bool badWindow = false;
static int NoteError(Display*, XErrorEvent*)
{
    badWindow = true;
    return 0;
}

bool X11WindowExists(unsigned long xid)
{
    Display* display = Held();
    if (!display)
        return false;
    // Xlib's own handler ends the program on a bad window id; SDL would meet one so.
    badWindow = false;
    XErrorHandler old = XSetErrorHandler(NoteError);
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(display, (Window)xid, &attributes);
    XSync(display, False);
    XSetErrorHandler(old);
    return ok && !badWindow;
}

double X11ResourceDpi()
{
    Display* display = Held();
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
    return dpi;
}

// SDL 2.26 can still send its wake-up event to a window it has just destroyed (a race
// mended in 2.28), and Xlib's default handler ends the program for that BadWindow: one
// seen as exit 1 when the message box closed. Every other error goes on as before.
static XErrorHandler beforeForgiving = nullptr;
static int ForgiveLateWakeup(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return beforeForgiving ? beforeForgiving(display, error) : 0;
}

void X11ForgiveLateWakeups()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        beforeForgiving = XSetErrorHandler(ForgiveLateWakeup);
    }
}

} // namespace kit
