// backend.h -- what a back end gives the kit's groups: one set in the *_sdl.cpp files
// (the desktop), one in the *_offscreen.cpp files (no display, no device: tests and the
// renderer). core.cpp picks one when the mode is set; the group files call only
// through Backend() and hold neither SDL calls nor mode tests.
#pragma once
#include "kit/internal.h"
#include "kit/window_draw.h"
#include <cstdint>
#include <string>

namespace kit {

// ---- The services the show checks at start-up ----
enum Service {
    SERVICE_VIDEO,
    SERVICE_KEYBOARD,
    SERVICE_MOUSE,
    SERVICE_QUAD,
    SERVICE_SOUND,
};

#define KEY_COUNT 256                     // scan codes 0..255

struct LauncherWindow;                    // window.cpp's record of one launcher window

struct BackendOps {
    // ---- Services, start and end ----
    bool (*serviceStart)(Service service);   // the group's Init: its device up (offscreen: unless told to fail)
    void (*soundStop)();                     // the audio device closed
    void (*videoStop)(bool started);         // screen, frame cap and display let go (started: VideoInit succeeded)
    void (*quit)();                          // the last step of KitShutdown

    // ---- The screen ----
    const char* (*desktopProblem)();         // why no display can show the show, or nullptr
    int (*displayCount)();                   // monitors; 0 offscreen
    unsigned long (*rootWindow)();           // the X root window; 0 without X
    void (*screenChoose)(bool windowed, int display, unsigned long foreignWindow);
    void (*screenScale)(bool smooth);        // filtered where the scale is not whole, or nearest
    bool (*screenOpen)(int width, int height, const char* title);
    void (*screenClose)();                   // the next present does not wait either
    // One present: the back buffer (nullptr before the screen is open) shown or handed
    // on, window events handled, the sound moved on by a frame, the cap held.
    void (*present)(const Surface* screen, int frameCap);

    // ---- Events and keys ----
    void (*pumpEvents)();                    // pending desktop events through their handlers
    void (*keysPoll)(bool held[KEY_COUNT]);  // the keys down now, or tapped since the last poll

    // ---- The launcher window ----
    bool (*windowOpen)(LauncherWindow* w, int x, int y, const char* title); // sets w->handle
    void (*windowClose)(LauncherWindow* w);
    void (*windowShow)(LauncherWindow* w);   // its picture changed
    void (*windowStop)();                    // after WindowShutdown closed them all
    bool (*waitEvents)();                    // blocks until events arrived (queued through window.cpp); false: none ever will
    int (*waitEventsFor)(int milliseconds);  // the same for at most that long: 1 events, 0 none in time, -1 none ever
    std::string (*clipboardText)();          // the desktop's clipboard as UTF-8, "" when empty

    // ---- Messages ----
    void (*message)(const char* caption, const char* text, bool information);

    // ---- Clocks ----
    uint32_t (*ticks)();                     // the 32-bit millisecond tick count
    int64_t (*dateNow)();                    // seconds since 1970
    int64_t (*dateNowMilliseconds)();        // milliseconds since 1970
};

extern const BackendOps sdlBackend;          // backend_sdl.cpp
extern const BackendOps offscreenBackend;    // backend_offscreen.cpp
extern const BackendOps& nativeBackend;      // the build's own: the desktop's (backend_sdl.cpp) or the browser's (web/)
const BackendOps& Backend();                 // the one chosen (core.cpp)

// ---- What the launcher's back ends call in window.cpp ----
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
