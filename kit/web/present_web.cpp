// present_web.cpp -- the screen on the page's canvas. Each present hands the back buffer
// over, widened from 5-6-5 as the renderer's pictures are, and then goes back to the
// browser until the pass is due: the passes keep the frame cap's rate on their own
// clock, whatever the display's, and the canvas shows the latest. The page's #freeze=P
// (NIVAFLARE_FREEZE_FRAME) keeps frame P on the canvas while the show goes on.
#include "kit/web/web.h"
#include "kit/offscreen.h"
#include <cstdlib>
#include <emscripten.h>
#include <vector>

namespace kit {

EM_JS(void, web_open_screen, (int w, int h), { Module.niva.openScreen(w, h); });
EM_JS(void, web_close_screen, (), { Module.niva.closeScreen(); });
EM_JS(void, web_set_smooth, (int smooth), { Module.niva.setSmooth(smooth != 0); });
EM_JS(void, web_put_frame, (const uint32_t* rgba, int w, int h, int pass, int frozen), {
    Module.niva.putFrame(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, pass, frozen != 0);
});
EM_JS(void, web_sleep, (double ms), {
    Asyncify.handleSleep(function(wakeUp) { Module.niva.sleep(ms, wakeUp); });
});

#define BEHIND_MS 250.0                   // further behind than this, the clock starts again from now

static std::vector<uint32_t> widened;
static uint32_t table[65536];             // 5-6-5 to the canvas's R G B A bytes
static bool tableMade = false;
static double due = 0;                    // when the next pass is due; 0: no pass yet
static bool smooth = true;
static int frozenPass = -1;               // the pass the canvas holds, or -1

void WebSleep(double milliseconds) { web_sleep(milliseconds); }

void WebScreenScale(bool s)
{
    smooth = s;
    web_set_smooth(s);
}

bool WebScreenOpen(int width, int height, const char*)
{
    if (!tableMade) {
        for (uint32_t p = 0; p < 65536; p++)
            table[p] = Widen565((uint16_t)p) | 0xFF000000u;   // 0x00BBGGRR: R, G, B in memory order
        tableMade = true;
    }
    widened.assign((size_t)width * height, 0xFF000000u);
    web_open_screen(width, height);
    web_set_smooth(smooth);
    due = 0;
    frozenPass = -1;
    return true;
}

void WebScreenClose()
{
    web_close_screen();
    due = 0;
}

static int FreezePass()
{
    static const char* freeze = std::getenv("NIVAFLARE_FREEZE_FRAME");
    return freeze ? std::atoi(freeze) : -1;
}

void WebPresent(const Surface* screen, int frameCap)
{
    WebPumpEvents();
    WebAudioFeed();
    int pass = FrameNumber() - 1;
    if (screen && widened.size() == screen->pixels.size() && frozenPass < 0) {
        const uint16_t* src = screen->pixels.data();
        for (size_t i = 0, n = widened.size(); i < n; i++)
            widened[i] = table[src[i]];
        if (FreezePass() >= 0 && pass == FreezePass())
            frozenPass = pass;
        web_put_frame(widened.data(), screen->width, screen->height, pass, frozenPass >= 0);
    } else if (screen) {
        web_put_frame(nullptr, 0, 0, pass, 1);
    }
    double now = emscripten_get_now();
    if (frameCap <= 0) {
        WebSleep(0);
        return;
    }
    double period = 1000.0 / frameCap;
    if (due == 0 || now - due > BEHIND_MS)
        due = now;
    due += period;
    WebSleep(due > now ? due - now : 0);
}

} // namespace kit
