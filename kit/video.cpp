// video.cpp -- the screen: the 800 x 600 5-6-5 back buffer every drawing
// operation writes into, its clear, and the present that shows it (through the
// SDL back end) or hands it to the offscreen callbacks.
#include "kit/video.h"
#include "kit/internal.h"
#include "kit/render.h"
#include "kit/present_sdl.h"
#include "kit/trace.h"
#include "kit/video_sdl.h"
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kit {

#define SCREEN_MAX_SIDE 8192

static struct {
    bool initialised = false;   // VideoInit succeeded
    bool open = false;          // VideoOpenScreen succeeded
    bool desktop = false;       // the screen is an SDL window
    int frameCap = 0;           // frames per second; 0: no cap
    Surface screen;
} video;

Surface* Screen() { return video.open ? &video.screen : nullptr; }

const uint16_t* ScreenPixels() { return video.open ? video.screen.pixels.data() : nullptr; }
int ScreenWidth() { return video.open ? video.screen.width : 0; }
int ScreenHeight() { return video.open ? video.screen.height : 0; }

void VideoShutdown()
{
    CanvasReset();
    SpriteStoreClear();
    SdlScreenClose();
    SdlResetFrameCap();
    PresentProbeEnd();
    video.open = false;
    video.desktop = false;
    video.screen = Surface();
    if (video.initialised && !OffscreenActive() && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    video.initialised = false;
    video.frameCap = 0;
}

// NIVAFLARE_FREEZE_FRAME=P, for tests that photograph the screen: from the present of
// the frame the renderer calls P on, the window keeps showing that frame while the show
// goes on behind it.
static const uint16_t* ShownPixels()
{
    static const char* freeze = std::getenv("NIVAFLARE_FREEZE_FRAME");
    static std::vector<uint16_t> frozen;
    if (!freeze)
        return video.screen.pixels.data();
    int pass = CurrentPass() - 1;
    if (pass == std::atoi(freeze))
        frozen = video.screen.pixels;
    return frozen.size() == video.screen.pixels.size() ? frozen.data() : video.screen.pixels.data();
}

} // namespace kit

using namespace kit;

int VideoInit()
{
    KIT_TRACE("VideoInit");
    if (OffscreenActive()) {
        video.initialised = !Failing(FAIL_VIDEO_INIT);
        return video.initialised;
    }
    SdlPreferDesktopDrivers();
    video.initialised = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (video.initialised)
        SdlChooseWindowSurfaces();
    if (video.initialised && SdlVideoProblem()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        video.initialised = false;
    }
    if (video.initialised && !std::getenv("NIVAFLARE_PRESENT")) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0)
            PresentProbeStart();
    }
    return video.initialised;
}

const char* VideoDesktopProblem()
{
    KIT_TRACE("VideoDesktopProblem");
    static std::string problem;
    if (OffscreenActive())
        return nullptr;
    auto set = [](const char* name) { const char* v = std::getenv(name); return v && *v; };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER"))
        return "no display to show on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    SdlPreferDesktopDrivers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        problem = std::string("no display to show on (") + SDL_GetError() + ")";
        return problem.c_str();
    }
    const char* why = SdlVideoProblem();
    if (why)
        problem = why;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return why ? problem.c_str() : nullptr;
}

int VideoDisplayCount()
{
    KIT_TRACE("VideoDisplayCount");
    if (OffscreenActive() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 0;
    int count = SDL_GetNumVideoDisplays();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return count > 0 ? count : 0;
}

void VideoChooseScreen(int windowed, int display, unsigned long xWindow)
{
    KIT_TRACE("VideoChooseScreen", windowed, display, (unsigned long long)xWindow);
    SdlScreenChoose(windowed != 0, display, xWindow);
}

void VideoChooseScale(int smooth)
{
    KIT_TRACE("VideoChooseScale", smooth);
    PresentChooseSmooth(smooth != 0);
}

unsigned long VideoRootWindow()
{
    KIT_TRACE("VideoRootWindow");
    return OffscreenActive() ? 0 : X11RootWindow();
}

int VideoOpenScreen(int width, int height, int depth, const char* title)
{
    KIT_TRACE("VideoOpenScreen", width, height, depth, title);
    CanvasReset();
    SdlScreenClose();
    SdlResetFrameCap();
    video.open = false;
    video.desktop = false;
    if (!video.initialised || depth != 16 || width <= 0 || height <= 0 ||
        width > SCREEN_MAX_SIDE || height > SCREEN_MAX_SIDE)
        return 0;
    if (OffscreenActive()) {
        if (Failing(FAIL_OPEN_SCREEN))
            return 0;
    } else {
        if (!SdlScreenOpen(width, height, title))
            return 0;
        video.desktop = true;
    }
    video.screen.width = width;
    video.screen.height = height;
    video.screen.pixels.assign((size_t)width * height, 0);
    video.open = true;
    return 1;
}

void VideoSetFrameCap(int framesPerSecond)
{
    KIT_TRACE("VideoSetFrameCap", framesPerSecond);
    video.frameCap = std::max(0, framesPerSecond);
}

void VideoPresent()
{
    CountPresent(); // first, so the present is recorded as the pass it begins
    KIT_TRACE("VideoPresent");
    if (OffscreenActive()) {
        int pass = CurrentPass() - 1;
        if (video.open && offscreen.onPresent)
            offscreen.onPresent(pass, video.screen.pixels.data());
        int16_t stereo[2 * MIX_FRAMES_PER_PRESENT];
        MixRender(stereo, MIX_FRAMES_PER_PRESENT);
        if (offscreen.onAudio)
            offscreen.onAudio(pass, stereo, MIX_FRAMES_PER_PRESENT);
        return;
    }
    PumpEvents();
    SilentAudioAdvance();
    if (video.open && video.desktop)
        SdlScreenShow(ShownPixels(), video.screen.width, video.screen.height);
    SdlHoldFrameCap(video.frameCap);
}

void VideoClear(int red, int green, int blue)
{
    KIT_TRACE("VideoClear", red, green, blue);
    if (!video.open)
        return;
    // One row filled, then copied: memcpy is vectorised where a fill of
    // 16-bit values is not.
    uint16_t* p = video.screen.pixels.data();
    const int w = video.screen.width, h = video.screen.height;
    std::fill(p, p + w, Pack565(red, green, blue));
    for (int y = 1; y < h; y++)
        std::memcpy(p + (size_t)y * w, p, (size_t)w * 2);
}
