// message.cpp -- modal message boxes: the kit's own (message_box_sdl.cpp), with the
// text on standard error instead when no display can show one or the program plays as
// a screensaver; offscreen, handed to the options' onMessage instead.
#include "kit/internal.h"
#include "kit/platform.h"
#include "kit/trace.h"
#include "kit/window.h"
#include <csignal>
#include <cstdio>
#include <unistd.h>

// While a box is up, SIGTERM and SIGINT end the program at once, as closing the box
// would (the box is this process's own window and goes with it).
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

static bool toStandardError = false;    // a screensaver never opens a box
static int shown = 0;

void MessageUseStandardError(int on) { toStandardError = on != 0; }
int MessageCount() { return shown; }

// The box has no icon: flags 0 and MB_ICONINFORMATION look alike on this desktop.
static void ShowBox(const char* caption, const char* text)
{
    caption = caption ? caption : "";
    text = text ? text : "";
    shown++;
    if (kit::OffscreenActive()) {
        if (kit::offscreen.onMessage)
            kit::offscreen.onMessage(caption, text);
        return;
    }
    if (toStandardError) {
        std::fprintf(stderr, "nivaflare: %s: %s\n", caption, text);
        return;
    }
    SignalsEndProgram whileShown;
    if (!kit::ShowOwnMessageBox(caption, text))
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

void MessageShow(const char* title, const char* text, int flags)
{
    KIT_TRACE("MessageShow", title, text, flags);
    (void)flags; // only an OK button is ever offered
    ShowBox(title, text);
}

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned flags)
{
    KIT_TRACE("MessageBoxA", (unsigned long long)(uintptr_t)owner, text, caption, flags);
    (void)owner; // the box is shown without a parent window here
    (void)flags;
    ShowBox(caption, text);
    return 1;
}
