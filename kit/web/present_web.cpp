// present_web.cpp -- the screen on the page's canvas. Each present hands the back buffer
// over, widened from 5-6-5 as the renderer's pictures are, and then goes back to the
// browser until the pass is due: the passes keep the frame cap's rate on their own
// clock, whatever the display's, and the page puts the latest on the canvas once a
// display frame. The page's #freeze=P
// (NIVAFLARE_FREEZE_FRAME) keeps frame P on the canvas while the show goes on.
#include "kit/web/web.h"
#include "kit/offscreen.h"
#include <cstdlib>
#include <emscripten.h>
#include <vector>
#include <wasm_simd128.h>

namespace kit {

EM_JS(void, web_open_screen, (int w, int h), { Module.niva.openScreen(w, h); });
EM_JS(void, web_close_screen, (), { Module.niva.closeScreen(); });
EM_JS(void, web_set_smooth, (int smooth), { Module.niva.setSmooth(smooth != 0); });
EM_JS(void, web_put_frame, (const uint32_t* rgba, int w, int h, int pass, int frozen), {
    Module.niva.putFrame(rgba, w, h, pass, frozen != 0);
});
EM_JS(void, web_sleep, (double ms), {
    Asyncify.handleSleep(function(wakeUp) { Module.niva.sleep(ms, wakeUp); });
});

#define BEHIND_MS 250.0                   // further behind than this, the clock starts again from now

static std::vector<uint32_t> widened;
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

// The canvas's R, G, B, A bytes of 5-6-5 pixels, as Widen565 makes them (each channel's
// top bits repeated into its low ones), eight pixels a step.
static void WidenToCanvas(const uint16_t* src, size_t count, uint32_t* out)
{
    const v128_t five = wasm_i16x8_splat(31), six = wasm_i16x8_splat(63), opaque = wasm_i16x8_splat((short)0xFF00);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        v128_t p = wasm_v128_load(src + i);
        v128_t r = wasm_u16x8_shr(p, 11);
        v128_t g = wasm_v128_and(wasm_u16x8_shr(p, 5), six);
        v128_t b = wasm_v128_and(p, five);
        r = wasm_v128_or(wasm_i16x8_shl(r, 3), wasm_u16x8_shr(r, 2));
        g = wasm_v128_or(wasm_i16x8_shl(g, 2), wasm_u16x8_shr(g, 4));
        b = wasm_v128_or(wasm_i16x8_shl(b, 3), wasm_u16x8_shr(b, 2));
        v128_t rg = wasm_v128_or(r, wasm_i16x8_shl(g, 8));       // R, G bytes of each pixel
        v128_t ba = wasm_v128_or(b, opaque);                      // B, A bytes
        wasm_v128_store(out + i, wasm_i16x8_shuffle(rg, ba, 0, 8, 1, 9, 2, 10, 3, 11));
        wasm_v128_store(out + i + 4, wasm_i16x8_shuffle(rg, ba, 4, 12, 5, 13, 6, 14, 7, 15));
    }
    for (; i < count; i++)
        out[i] = Widen565(src[i]) | 0xFF000000u;                  // 0x00BBGGRR: R, G, B in memory order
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
        WidenToCanvas(screen->pixels.data(), widened.size(), widened.data());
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
