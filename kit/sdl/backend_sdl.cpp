// backend_sdl.cpp -- the desktop back end: SDL for the windows, events, keys, message
// boxes and the audio device, the system's clocks for the tick count and the date.
#include "kit/sdl/backend_sdl.h"
#include "kit/sdl/desktop_state.h"
#include "kit/sdl/events_sdl.h"
#include "kit/sdl/present_sdl.h"
#include <SDL.h>
#include <ctime>

namespace kit {

DesktopState desktop;

// Only video can report failure here: sound falls back to silent play and still returns true, and
// mouse and quad need no start of their own.
static bool ServiceStart(Service service)
{
    switch (service) {
    case SERVICE_VIDEO: return SdlVideoStart();
    case SERVICE_KEYBOARD: SdlKeyboardStart(); return true;
    case SERVICE_SOUND: return AudioDeviceOrSilence();
    case SERVICE_MOUSE:
    case SERVICE_QUAD: return true;
    }
    return false;
}

static void Quit()
{
    // SDL_WasInit(0) gives the mask of running subsystems, so nothing is shut down when none was
    // started. Sound is opened with SDL_AudioInit and ended by AudioDeviceClose instead.
    if (SDL_WasInit(0))
        SDL_Quit();
}

static uint32_t Ticks()
{
    struct timespec now;
    // The monotonic clock does not jump when the date is set. Its starting point is arbitrary, so
    // only differences between ticks mean anything, and unsigned subtraction keeps those right
    // across one wrap.
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long ms = (unsigned long long)now.tv_sec * 1000ull + (unsigned long long)now.tv_nsec / 1000000ull;
    return (uint32_t)ms; // wraps every 49.7 days, as a 32-bit counter does
}

static int64_t DateNow() { return (int64_t)std::time(nullptr); }

static int64_t DateNowMilliseconds()
{
    std::timespec now{};
    // Wall time since 1970, unlike Ticks: it can jump either way when the system clock is set, so
    // it suits dates rather than intervals.
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void ScreenChoose(bool windowed, int display, unsigned long foreignWindow)
{
    SdlScreenChoose(windowed, display, foreignWindow);
}

static void ScreenScale(bool smooth) { PresentChooseSmooth(smooth); }

// Designated initialisers must follow the order in which BackendOps declares its members, and a
// member left out becomes null.
const BackendOps sdlBackend = {
    .serviceStart = ServiceStart,
    .soundStop = AudioDeviceClose,
    .videoStop = SdlVideoStop,
    .quit = Quit,
    .desktopProblem = SdlDesktopProblem,
    .displayCount = SdlDisplayCount,
    .rootWindow = X11RootWindow,
    .windowExists = X11WindowExists,
    .screenChoose = ScreenChoose,
    .screenScale = ScreenScale,
    .screenOpen = SdlScreenOpen,
    .screenClose = SdlScreenCloseAll,
    .present = SdlPresent,
    .pumpEvents = PumpEvents,
    .keysPoll = SdlKeysPoll,
    .windowOpen = SdlWindowOpen,
    .windowClose = SdlWindowClose,
    .windowShow = SdlWindowShow,
    .windowStop = SdlWindowStop,
    .waitEvents = SdlWaitEvents,
    .waitEventsFor = SdlWaitEventsFor,
    .clipboardText = SdlClipboardText,
    .audioLock = AudioDeviceLock,
    .audioUnlock = AudioDeviceUnlock,
    .message = SdlMessage,
    .ticks = Ticks,
    .dateNow = DateNow,
    .dateNowMilliseconds = DateNowMilliseconds,
};

// A reference to the same table, not a copy, so callers can use it without naming SDL.
const BackendOps& nativeBackend = sdlBackend;

} // namespace kit
