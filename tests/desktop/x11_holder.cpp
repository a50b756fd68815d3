// x11_holder.cpp -- opens a plain X window for a program to play inside (as a screensaver
// host does), prints its id and keeps it open until killed. Its background is black, white,
// or none (the server then leaves whatever was last there when it is uncovered, as some
// hosts' windows do); it opens at X, Y.
//
//   x11_holder WIDTH HEIGHT [black|white|none [X Y]]
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT [black|white|none [X Y]]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_holder: no display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    const char* background = argc > 3 ? argv[3] : "black";
    unsigned long pixel = std::strcmp(background, "white") == 0 ? WhitePixel(display, screen) : BlackPixel(display, screen);
    int x = argc > 5 ? std::atoi(argv[4]) : 0, y = argc > 5 ? std::atoi(argv[5]) : 0;
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, (unsigned)std::atoi(argv[1]),
                                        (unsigned)std::atoi(argv[2]), 0, BlackPixel(display, screen), pixel);
    if (std::strcmp(background, "none") == 0)
        XSetWindowBackgroundPixmap(display, window, None);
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
