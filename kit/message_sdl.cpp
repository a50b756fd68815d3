// message_sdl.cpp -- the desktop's message boxes: SDL's own, with the text also on
// standard error when no display can show one.
#include "kit/backend_sdl.h"
#include <SDL.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>

// A box runs its own event loop, which never reads SDL's quit event: while one is up,
// SIGTERM and SIGINT end the program at once, as closing the box would.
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

// SDL has no box without an icon; the information box is the plainest it offers, so
// flags 0 and MB_ICONINFORMATION look alike on this desktop.
void SdlMessage(const char* caption, const char* text, bool information)
{
    SignalsEndProgram whileShown;
    if (SDL_ShowSimpleMessageBox(information ? SDL_MESSAGEBOX_INFORMATION : 0, caption, text, nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

} // namespace kit
