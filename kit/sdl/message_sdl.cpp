// message_sdl.cpp -- the desktop's message boxes: the kit's own (message_box_sdl.cpp),
// with the text on standard error instead when no display can show one.
#include "kit/sdl/backend_sdl.h"
#include <csignal>
#include <cstdio>
#include <unistd.h>

// While a box is up, SIGTERM and SIGINT end the program at once, as closing the box
// would; the box is this process's own window and goes with it on any signal.
static void EndAtOnce(int) { _exit(0); }

namespace {
struct SignalsEndProgram {
    struct sigaction oldTerm {}, oldInt {};
    SignalsEndProgram()
    {
        struct sigaction now {};
        now.sa_handler = EndAtOnce;
        sigemptyset(&now.sa_mask);
        sigaction(SIGTERM, &now, &oldTerm);
        sigaction(SIGINT, &now, &oldInt);
    }
    ~SignalsEndProgram()
    {
        sigaction(SIGTERM, &oldTerm, nullptr);
        sigaction(SIGINT, &oldInt, nullptr);
    }
};
} // namespace

namespace kit {

// The box has no icon: flags 0 and MB_ICONINFORMATION look alike on this desktop.
void SdlMessage(const char* caption, const char* text, bool)
{
    SignalsEndProgram whileShown;
    if (!ShowOwnMessageBox(caption, text))
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

} // namespace kit
