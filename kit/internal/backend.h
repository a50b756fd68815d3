// backend.h -- every service a back end gives the kit's groups, and nothing else: one
// table in kit/sdl/ (the desktop), one in kit/offscreen/ (no display, no device: tests
// and the renderer). Each back end fills its table by field name, in this order, so a
// swapped entry fails to compile and a missing one fails BackendTable.EveryEntryIsFilled.
// core.cpp picks one when the mode is set; the group files call only through Backend()
// and hold neither SDL calls nor mode tests. What the back ends call back in the groups
// (the launcher's events) is in launcher.h.
#pragma once
#include "kit/internal/groups.h"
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
    bool (*windowExists)(unsigned long xid); // the X display has that window; false without X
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

    // ---- The audio device ----
    // Held around every change the mixing thread must not see half made; returns what
    // audioUnlock needs back (0: no device open, nothing held).
    uint32_t (*audioLock)();
    void (*audioUnlock)(uint32_t held);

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

} // namespace kit
