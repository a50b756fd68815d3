// video.cpp -- the screen: the 800 x 600 5-6-5 back buffer every drawing
// operation writes into, its clear, and the present that hands it to the back end
// (shown in the desktop's window, or given to the offscreen callbacks).
#include "kit/video.h"
#include "kit/internal/backend.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/sprite_store.h"
#include "kit/internal/trace.h"
#include <algorithm>
#include <cstring>

namespace kit {

// Applies to each side. At the limit the 16-bit buffer is 8192 * 8192 * 2 bytes, or 128 MiB.
#define SCREEN_MAX_SIDE 8192

// Null until VideoOpenScreen succeeds, and again after a refused open or a shutdown, so a caller
// has to test it. The three accessors below likewise give null or 0 then.
Surface* Screen() { return groups.video.open ? &groups.video.screen : nullptr; }

const uint16_t* ScreenPixels() { return groups.video.open ? groups.video.screen.pixels.data() : nullptr; }
int ScreenWidth() { return groups.video.open ? groups.video.screen.width : 0; }
int ScreenHeight() { return groups.video.open ? groups.video.screen.height : 0; }

void VideoShutdown()
{
    CanvasReset();
    SpriteStoreClear();
    // The back end is told whether the service had started, so the flag may be reset only after
    // this call.
    Backend().videoStop(groups.video.initialised);
    groups.video.open = false;
    groups.video.screen = Surface();
    groups.video.initialised = false;
    groups.video.frameCap = 0;
}

} // namespace kit

using namespace kit;

int VideoInit()
{
    KIT_TRACE("VideoInit");
    groups.video.initialised = Backend().serviceStart(SERVICE_VIDEO);
    return groups.video.initialised;
}

const char* VideoDesktopProblem()
{
    KIT_TRACE("VideoDesktopProblem");
    return Backend().desktopProblem();
}

int VideoDisplayCount()
{
    KIT_TRACE("VideoDisplayCount");
    return Backend().displayCount();
}

void VideoChooseScreen(int windowed, int display, unsigned long xWindow)
{
    KIT_TRACE("VideoChooseScreen", windowed, display, (unsigned long long)xWindow);
    Backend().screenChoose(windowed != 0, display, xWindow);
}

void VideoChooseScale(int smooth)
{
    KIT_TRACE("VideoChooseScale", smooth);
    Backend().screenScale(smooth != 0);
}

unsigned long VideoRootWindow()
{
    KIT_TRACE("VideoRootWindow");
    return Backend().rootWindow();
}

int VideoWindowExists(unsigned long xWindow)
{
    KIT_TRACE("VideoWindowExists", (unsigned long long)xWindow);
    return Backend().windowExists(xWindow) ? 1 : 0;
}

int VideoOpenScreen(int width, int height, int depth, const char* title)
{
    KIT_TRACE("VideoOpenScreen", width, height, depth, title);
    // The old screen goes before the arguments are checked, so a refused call leaves no screen
    // open rather than the previous one.
    CanvasReset();
    Backend().screenClose();
    groups.video.open = false;
    if (!groups.video.initialised || depth != 16 || width <= 0 || height <= 0 ||
        width > SCREEN_MAX_SIDE || height > SCREEN_MAX_SIDE)
        return 0;
    if (!Backend().screenOpen(width, height, title))
        return 0;
    groups.video.screen.width = width;
    groups.video.screen.height = height;
    // Zero is black in 5-6-5. The rows lie end to end without padding, which VideoClear relies on,
    // and `open` is set only once size and pixels agree.
    groups.video.screen.pixels.assign((size_t)width * height, 0);
    groups.video.open = true;
    return 1;
}

void VideoSetFrameCap(int framesPerSecond)
{
    KIT_TRACE("VideoSetFrameCap", framesPerSecond);
    // A negative cap becomes 0. The value outlives a reopened screen and is reset by
    // VideoShutdown.
    groups.video.frameCap = std::max(0, framesPerSecond);
}

void VideoPresent()
{
    CountPresent(); // first, so the present is recorded as the pass it begins
    KIT_TRACE("VideoPresent");
    // The back end is called even with no screen open, with null for the picture, so it still gets
    // its turn and the frame cap.
    Backend().present(groups.video.open ? &groups.video.screen : nullptr, groups.video.frameCap);
}

void VideoClear(int red, int green, int blue)
{
    KIT_TRACE("VideoClear", red, green, blue);
    if (!groups.video.open)
        return;
    // One row filled, then copied: memcpy is vectorised where a fill of
    // 16-bit values is not.
    uint16_t* p = groups.video.screen.pixels.data();
    const int w = groups.video.screen.width, h = groups.video.screen.height;
    std::fill(p, p + w, Pack565(red, green, blue));
    // Row 0 is the source, so copying starts at row 1. At 800 pixels wide, row y begins 800 * y
    // pixels in and takes 1600 bytes.
    for (int y = 1; y < h; y++)
        std::memcpy(p + (size_t)y * w, p, (size_t)w * 2);
}
