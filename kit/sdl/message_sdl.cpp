// message_sdl.cpp -- the desktop's message boxes: the kit's own (message_box_sdl.cpp); the
// text on standard error when no display can show one, and a line there too after a
// failed service start, with its reason.
#include "kit/sdl/backend_sdl.h"
#include <csignal>
#include <cstdio>
#include <string>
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
    // Why a service failed is for a terminal or a log; the box keeps the show's words.
    std::string why = TakeServiceFailure();
    if (!why.empty())
        std::fprintf(stderr, "nivaflare: %s: %s (%s)\n", caption, text, why.c_str());
    if (!ShowOwnMessageBox(caption, text) && why.empty())
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

} // namespace kit
