// backend_offscreen.cpp -- the back end with no display and no device, for the tests
// and the renderer: each present hands the back buffer and 1/75 s of mixed sound to
// the options' callbacks and does not wait; the keys, the launcher's one event and the
// failing services come from the options; the tick count and the date count presents.
#include "kit/internal/backend.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/launcher.h"
#include "kit/internal/mixer.h"
#include <ctime>

namespace kit {

// The back end's own state, beside the kit's mode (whose options it plays from).
static struct OffscreenState {
    int scriptedWaits = 0;                // WindowWaitEvent calls since the launcher opened
    uintptr_t nextHandle = 1;             // the launcher windows' handles, counted
} state;

static bool ServiceStart(Service service)
{
    switch (service) {
    case SERVICE_VIDEO: return !Failing(FAIL_VIDEO_INIT);
    case SERVICE_KEYBOARD: return !Failing(FAIL_KEYBOARD_INIT);
    case SERVICE_MOUSE: return !Failing(FAIL_MOUSE_INIT);
    case SERVICE_QUAD: return !Failing(FAIL_QUAD_INIT);
    case SERVICE_SOUND: return !Failing(FAIL_SOUND_INIT);   // MixRender is pulled by each present
    }
    return false;
}

static void Nothing() {}
static void VideoStop(bool) {}
static const char* DesktopProblem() { return nullptr; }
static int DisplayCount() { return 0; }
static unsigned long RootWindow() { return 0; }
static bool WindowExists(unsigned long) { return false; }
static void ScreenChoose(bool, int, unsigned long) {}
static void ScreenScale(bool) {}
static bool ScreenOpen(int, int, const char*) { return !Failing(FAIL_OPEN_SCREEN); }

static void Present(const Surface* screen, int)
{
    int pass = FrameNumber() - 1;
    if (screen && groups.mode.offscreen.onPresent)
        groups.mode.offscreen.onPresent(pass, screen->pixels.data());
    int16_t stereo[2 * MIX_FRAMES_PER_PRESENT];
    MixRender(stereo, MIX_FRAMES_PER_PRESENT);
    if (groups.mode.offscreen.onAudio)
        groups.mode.offscreen.onAudio(pass, stereo, MIX_FRAMES_PER_PRESENT);
}

static void KeysPoll(bool held[KEY_COUNT])
{
    for (int k = 0; k < KEY_COUNT; k++)
        held[k] = groups.mode.offscreen.keyHeld && groups.mode.offscreen.keyHeld(FrameNumber(), k);
}

// The launcher is only its record: a handle, no window.
static bool WindowOpen(LauncherWindow* w, int, int, const char*)
{
    if (Failing(FAIL_WINDOW_OPEN))
        return false;
    w->handle = state.nextHandle++;
    state.scriptedWaits = 0;
    return true;
}

static void WindowClose(LauncherWindow*) {}
static void WindowShow(LauncherWindow*) {}

static void WindowStop()
{
    state.scriptedWaits = 0;
    state.nextHandle = 1;
}

// The script's one event (a click on START, control 1), then close requests, so a
// caller that keeps waiting always gets out.
static bool WaitEvents()
{
    if (state.scriptedWaits++ == 0 && groups.mode.offscreen.launcher == LAUNCHER_START) {
        LauncherClick(1);
        return true;
    }
    return false;
}

static int WaitEventsFor(int) { return WaitEvents() ? 1 : -1; }

static std::string ClipboardText() { return groups.mode.offscreen.clipboard; }

static void Message(const char* caption, const char* text, bool)
{
    if (groups.mode.offscreen.onMessage)
        groups.mode.offscreen.onMessage(caption, text);
}

static uint32_t Ticks()
{
    return groups.mode.offscreen.tickStart +
           (uint32_t)((unsigned long long)FrameNumber() * 1000ull / FRAMES_PER_SECOND);
}

// A fixed clock counts presents: pass p is clock + p / clockRate seconds.
static int64_t ClockMilliseconds()
{
    int rate = groups.mode.offscreen.clockRate > 0 ? groups.mode.offscreen.clockRate : FRAMES_PER_SECOND;
    return groups.mode.offscreen.clock * 1000 + (int64_t)FrameNumber() * 1000 / rate;
}

int64_t OffscreenYearDate(int year)
{
    std::tm t{};                          // far from either new year, whatever the zone
    t.tm_year = year - 1900;
    t.tm_mon = 6;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return (int64_t)std::mktime(&t);
}

static int64_t DateNow()
{
    if (groups.mode.offscreen.clock > 0)
        return ClockMilliseconds() / 1000;
    if (groups.mode.offscreen.year > 0)
        return OffscreenYearDate(groups.mode.offscreen.year);
    return (int64_t)std::time(nullptr);
}

static int64_t DateNowMilliseconds()
{
    if (groups.mode.offscreen.clock > 0)
        return ClockMilliseconds();
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The mixer is pulled on the show's own thread: nothing to hold.
static uint32_t NoLock() { return 0; }
static void NoUnlock(uint32_t) {}

const BackendOps offscreenBackend = {
    .serviceStart = ServiceStart,
    .soundStop = Nothing,
    .videoStop = VideoStop,
    .quit = Nothing,
    .desktopProblem = DesktopProblem,
    .displayCount = DisplayCount,
    .rootWindow = RootWindow,
    .windowExists = WindowExists,
    .screenChoose = ScreenChoose,
    .screenScale = ScreenScale,
    .screenOpen = ScreenOpen,
    .screenClose = Nothing,
    .present = Present,
    .pumpEvents = Nothing,
    .keysPoll = KeysPoll,
    .windowOpen = WindowOpen,
    .windowClose = WindowClose,
    .windowShow = WindowShow,
    .windowStop = WindowStop,
    .waitEvents = WaitEvents,
    .waitEventsFor = WaitEventsFor,
    .clipboardText = ClipboardText,
    .audioLock = NoLock,
    .audioUnlock = NoUnlock,
    .message = Message,
    .ticks = Ticks,
    .dateNow = DateNow,
    .dateNowMilliseconds = DateNowMilliseconds,
};

} // namespace kit
