// desktop_x11.cpp -- what the kit asks the X server itself, where SDL has no call: the
// root window a screensaver plays in, the desktop's chosen text resolution, a foreign
// window's exposures, the monitors RandR 1.5 reports; and the connection that keeps a
// resetting server up for the run.
#include "kit/internal/groups.h"
#include "kit/sdl/backend_sdl.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/Xrandr.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace kit {

// True while DISPLAY names a server on this machine whose socket is there: one that
// refuses a connection only while it resets. A name with no server behind it fails at once.
static bool LocalServerListening(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    if (!colon || !(colon == name || std::strncmp(name, "unix:", 5) == 0))
        return false;
    std::string number(colon + 1, std::strcspn(colon + 1, "."));
    if (number.empty())
        return false;
    struct stat st;
    return stat(("/tmp/.X11-unix/X" + number).c_str(), &st) == 0;
}

// A connection lost at once is no reason to end the program, as Xlib would.
static bool connectionLost = false;
static int QuietIoError(Display*) { return 0; }
static void KeepRunning(Display*, void*) { connectionLost = true; }

// A connection that lives: a server resetting as its last other client leaves can accept
// one and close it a moment later, so it counts only once a round trip came back. One
// that did not is left unclosed, as Xlib can no longer speak on it.
static Display* OpenLasting()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    connectionLost = false;
    XSetIOErrorExitHandler(display, KeepRunning, nullptr);
    XIOErrorHandler before = XSetIOErrorHandler(QuietIoError);
    XSync(display, False);
    XSetIOErrorHandler(before);
    return connectionLost ? nullptr : display;
}

// One connection, opened at the first question (or by X11Hold, before SDL's) and kept for
// the run. A server that resets when its last client leaves (a bare Xvfb or xinit) would
// otherwise reset between SDL's check of the display and its start for the show, and
// refuse the second while it does; the first open is retried for a few seconds, as
// another client may just have left.
static Display* Held()
{
    static Display* display = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const char* name = std::getenv("DISPLAY");
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!(display = OpenLasting()) && name && LocalServerListening(name) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return display;
}

void X11Hold() { (void)Held(); }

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

// A window another program made tells that program alone when it is uncovered; SDL asks
// nothing of it. The bars beside the picture are refilled on Expose, so SDL's own
// connection asks for the events too (a window takes any number of such askers).
void X11WatchExposures(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes))
        return;
    XSelectInput(display, info.info.x11.window, attributes.your_event_mask | ExposureMask);
    XFlush(display);
}

// A window of a fixed size asks for a title, a border, a menu and a close box alone: some
// window managers (Weston's for X11 windows among them) otherwise give it a maximise box.
// The hints are the Motif ones, which every window manager reads.
void X11NoMaximiseBox(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    Display* display = info.info.x11.display;
    enum { FUNCTIONS = 1, DECORATIONS = 2, MOVE = 4, CLOSE = 32, BORDER = 2, TITLE = 8, MENU = 16 };
    long hints[5] = {FUNCTIONS | DECORATIONS, MOVE | CLOSE, BORDER | TITLE | MENU, 0, 0};
    Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace, (unsigned char*)hints, 5);
    XFlush(display);
}

// RandR 1.5's monitors, which SDL 2.26 does not read (it takes the outputs): a screen split
// with `xrandr --setmonitor` has several on one output. In the server's order, the one
// `xrandr --listmonitors` numbers them in.
bool X11Monitors(std::vector<X11Monitor>* monitors)
{
    monitors->clear();
    Display* display = Held();
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XRRQueryExtension(display, &event, &error) || !XRRQueryVersion(display, &major, &minor) ||
        major * 100 + minor < 105)
        return false;
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!info)
        return false;
    for (int i = 0; i < count; i++)
        if (info[i].width > 0 && info[i].height > 0)
            monitors->push_back({info[i].x, info[i].y, info[i].width, info[i].height, info[i].primary != 0});
    XRRFreeMonitors(info);
    return !monitors->empty();
}

bool X11Pointer(int* x, int* y)
{
    Display* display = Held();
    if (!display)
        return false;
    Window root, child;
    int wx, wy;
    unsigned int mask;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &wx, &wy, &mask);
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
