// x11_resources.cpp -- sets the X server's resource string (the root window's
// RESOURCE_MANAGER property), as xrdb does when a desktop session starts.
//
//   x11_resources 'Xft.dpi: 192'
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_resources: no display\n");
        return 1;
    }
    XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, "RESOURCE_MANAGER", False), XA_STRING,
                    8, PropModeReplace, (const unsigned char*)argv[1], (int)std::strlen(argv[1]));
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
