// message.cpp -- modal message boxes: SDL's own, with the text also on standard error
// when no display can show one; offscreen, handed to the options' onMessage instead.
#include "kit/internal.h"
#include "kit/platform.h"
#include "kit/trace.h"
#include "kit/window.h"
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

// SDL has no box without an icon; the information box is the plainest it offers, so
// flags 0 and MB_ICONINFORMATION look alike on this desktop.
static void ShowBox(const char* caption, const char* text, Uint32 sdlFlags)
{
    caption = caption ? caption : "";
    text = text ? text : "";
    if (kit::OffscreenActive()) {
        if (kit::offscreen.onMessage)
            kit::offscreen.onMessage(caption, text);
        return;
    }
    SignalsEndProgram whileShown;
    if (SDL_ShowSimpleMessageBox(sdlFlags, caption, text, nullptr) != 0)
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

void MessageShow(const char* title, const char* text, int flags)
{
    KIT_TRACE("MessageShow", title, text, flags);
    (void)flags; // only an OK button is ever offered
    ShowBox(title, text, SDL_MESSAGEBOX_INFORMATION);
}

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned flags)
{
    KIT_TRACE("MessageBoxA", (unsigned long long)(uintptr_t)owner, text, caption, flags);
    (void)owner; // SDL's boxes are shown without a parent window here
    ShowBox(caption, text, (flags & MB_ICONINFORMATION) ? SDL_MESSAGEBOX_INFORMATION : 0);
    return 1;
}
