// backend_web.cpp -- the browser back end: one canvas for the launcher and the screen,
// the page's events, Web Audio, the browser's clocks. The show's loop is blocking, so
// every wait goes back to the browser (Asyncify) and the show resumes after it.
#include "kit/web/web.h"
#include <ctime>
#include <emscripten.h>
#include <emscripten/html5.h>

namespace kit {

static bool ServiceStart(Service service)
{
    switch (service) {
    case SERVICE_KEYBOARD: WebKeyboardStart(); return true;
    case SERVICE_SOUND: return WebAudioOpen();
    case SERVICE_VIDEO:
    case SERVICE_MOUSE:
    case SERVICE_QUAD: return true;
    }
    return false;
}

static void VideoStop(bool) {}
static const char* DesktopProblem() { return nullptr; }
static int DisplayCount() { return 1; }
static unsigned long RootWindow() { return 0; }
static bool WindowExists(unsigned long) { return false; } // no X windows in a page
static void ScreenChoose(bool, int, unsigned long) {}

EM_JS(void, web_show_ended, (), { Module.niva.ended(); });

void WebQuit() { web_show_ended(); }

static uint32_t Ticks() { return (uint32_t)(unsigned long long)emscripten_get_now(); }
static int64_t DateNow() { return (int64_t)std::time(nullptr); }
static int64_t DateNowMilliseconds() { return (int64_t)emscripten_date_now(); }

const BackendOps webBackend = {
    .serviceStart = ServiceStart,
    .soundStop = WebAudioClose,
    .videoStop = VideoStop,
    .quit = WebQuit,
    .desktopProblem = DesktopProblem,
    .displayCount = DisplayCount,
    .rootWindow = RootWindow,
    .windowExists = WindowExists,
    .screenChoose = ScreenChoose,
    .screenScale = WebScreenScale,
    .screenOpen = WebScreenOpen,
    .screenClose = WebScreenClose,
    .present = WebPresent,
    .pumpEvents = WebPumpEvents,
    .keysPoll = WebKeysPoll,
    .windowOpen = WebWindowOpen,
    .windowClose = WebWindowClose,
    .windowShow = WebWindowShow,
    .windowStop = WebWindowStop,
    .waitEvents = WebWaitEvents,
    .waitEventsFor = WebWaitEventsFor,
    .clipboardText = WebClipboardText,
    .audioLock = WebAudioLock,
    .audioUnlock = WebAudioUnlock,
    .message = WebMessage,
    .ticks = Ticks,
    .dateNow = DateNow,
    .dateNowMilliseconds = DateNowMilliseconds,
};

const BackendOps& nativeBackend = webBackend;

} // namespace kit
