// message.cpp -- modal message boxes, shown by the back end (the kit's own box on the
// desktop; offscreen, handed to the options' onMessage), or as one line on standard
// error for a program that must open none (a screensaver). After a failed service start
// the line on standard error also says why it failed.
#include "kit/internal/backend.h"
#include "kit/internal/kit_state.h"
#include "kit/platform.h"
#include "kit/internal/trace.h"
#include "kit/window.h"
#include <cstdio>
#include <string>

using kit::groups;

void kit::NoteServiceFailure(const std::string& why) { groups.message.serviceFailure = why; }

std::string kit::TakeServiceFailure()
{
    std::string why;
    why.swap(groups.message.serviceFailure);
    return why;
}

void MessageUseStandardError(int on) { groups.message.toStandardError = on != 0; }
int MessageCount() { return groups.message.shown; }

static void ShowBox(const char* caption, const char* text, bool information)
{
    caption = caption ? caption : "";
    text = text ? text : "";
    groups.message.shown++;
    if (groups.message.toStandardError) {
        std::string why = kit::TakeServiceFailure();
        std::fprintf(stderr, "nivaflare: %s: %s%s\n", caption, text, why.empty() ? "" : (" (" + why + ")").c_str());
    } else
        kit::Backend().message(caption, text, information);
}

void MessageShow(const char* title, const char* text, int flags)
{
    KIT_TRACE("MessageShow", title, text, flags);
    (void)flags; // only an OK button is ever offered
    ShowBox(title, text, true);
}

int MessageBoxA(void* owner, const char* text, const char* caption, unsigned flags)
{
    KIT_TRACE("MessageBoxA", (unsigned long long)(uintptr_t)owner, text, caption, flags);
    (void)owner; // the boxes are shown without a parent window here
    ShowBox(caption, text, (flags & MB_ICONINFORMATION) != 0);
    return 1;
}
