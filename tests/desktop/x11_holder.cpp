// x11_holder.cpp -- opens a plain X window for a program to play inside (as a screensaver
// host does), prints its id and keeps it open until killed.
//
//   x11_holder WIDTH HEIGHT
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_holder: no display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, (unsigned)std::atoi(argv[1]),
                                        (unsigned)std::atoi(argv[2]), 0, BlackPixel(display, screen),
                                        BlackPixel(display, screen));
    XStoreName(display, window, "x11_holder");
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("%lu\n", (unsigned long)window);
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
