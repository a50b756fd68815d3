// launcher.h -- the launcher's window record, and what a back end calls in window.cpp
// when one of its windows hears something: the upcalls that answer the back end's
// events. The calls down into the back end are in backend.h.
#pragma once
#include "kit/internal/window_draw.h"
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// ---- One launcher window (window.cpp owns them) ----
struct LauncherWindow {
    int id = 0;
    uintptr_t handle = 0;
    int width = 0, height = 0, flags = 0;
    double scale = 1;                         // desktop pixels per layout pixel (the desktop's DPI)
    void* native = nullptr;                   // the back end's window
    std::vector<WindowControl> controls;
    int focus = -1;                           // index into controls
    int captured = -1;                        // control the mouse went down on
    int spaceDown = -1;                       // control Space went down on
    WindowPicture picture;                    // the client area as last painted, at its scale
};

// ---- What a back end calls when a launcher window hears something ----
enum LauncherKey {
    LAUNCHER_KEY_CLOSE,                       // Escape
    LAUNCHER_KEY_DEFAULT,                     // Enter: the focused button, else the first
    LAUNCHER_KEY_NEXT,                        // Tab
    LAUNCHER_KEY_PREVIOUS,                    // Shift+Tab
    LAUNCHER_KEY_PRESS,                       // Space down
    LAUNCHER_KEY_RELEASE,                     // Space up
    LAUNCHER_KEY_BACKSPACE,                   // in a text field: the character before the insertion point
    LAUNCHER_KEY_DELETE,                      // the character after it
    LAUNCHER_KEY_LEFT,
    LAUNCHER_KEY_RIGHT,
    LAUNCHER_KEY_HOME,
    LAUNCHER_KEY_END,
    LAUNCHER_KEY_PASTE,                       // Ctrl+V, Shift+Insert
};

void LauncherQueue(int event, int control);              // a kit event for WindowWaitEvent
void LauncherPointerDown(LauncherWindow* w, int x, int y); // left button, desktop pixels of the window
void LauncherPointerMove(LauncherWindow* w, int x, int y);
void LauncherPointerUp(LauncherWindow* w, int x, int y);
void LauncherKeyAction(LauncherWindow* w, LauncherKey key);
void LauncherFocusLost(LauncherWindow* w);
void LauncherTextInput(LauncherWindow* w, const char* utf8); // text typed or composed by the input method
void LauncherRepaint(LauncherWindow* w);                 // exposed again: painted and shown
void LauncherClick(int control);                         // the script's click: the button checked, its event alone queued
bool LauncherAnyOpen();
const void* WindowIcon(size_t* size);                    // the PNG WindowSetIcon was given, or nullptr
LauncherWindow* LauncherOfNative(const void* native);    // nullptr for a window that is not a launcher's
LauncherWindow* LauncherFirst();                         // the first open launcher window with a native one, or nullptr


} // namespace kit
