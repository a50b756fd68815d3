// message.cpp -- modal message boxes, shown by the back end (SDL's boxes on the desktop;
// offscreen, handed to the options' onMessage).
#include "kit/backend.h"
#include "kit/platform.h"
#include "kit/trace.h"
#include "kit/window.h"

static void ShowBox(const char* caption, const char* text, bool information)
{
    kit::Backend().message(caption ? caption : "", text ? text : "", information);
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
