// window_web.cpp -- the launcher on the page's canvas: its picture as the kit painted it,
// at the page's pixel density (the desktop's DPI rule, in quarter steps), and where
// START is, so that the page can ask for full screen and start the sound in the very
// click or tap that presses it (browsers allow both only there).
#include "kit/web/web.h"
#include "kit/web/web_state.h"
#include <cmath>
#include <emscripten.h>

namespace kit {

EM_JS(double, web_pixel_ratio, (), { return window.devicePixelRatio || 1; });
EM_JS(void, web_show_launcher, (const uint8_t* rgba, int w, int h, double scale, int sx, int sy, int sw, int sh), {
    Module.niva.showLauncher(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, scale, [sx, sy, sw, sh]);
});
EM_JS(void, web_hide_launcher, (), { Module.niva.hideLauncher(); });

#define START_CONTROL 1
#define SCALE_MAX 3

bool WebWindowOpen(LauncherWindow* w, int, int, const char*)
{
    double ratio = web_pixel_ratio();
    double scale = ratio <= 1 ? 1 : std::round(ratio * 4) / 4;
    w->scale = scale > SCALE_MAX ? SCALE_MAX : scale;
    w->native = w;
    w->handle = web.launcher.nextHandle++;
    return true;
}

void WebWindowClose(LauncherWindow* w)
{
    w->native = nullptr;
    web_hide_launcher();
}

void WebWindowShow(LauncherWindow* w)
{
    const WindowPicture& p = w->picture;
    std::vector<uint8_t>& rgba = web.launcher.rgba;
    rgba.resize((size_t)p.width * p.height * 4);
    for (size_t i = 0, n = (size_t)p.width * p.height; i < n; i++) {
        rgba[i * 4] = p.rgb[i * 3];
        rgba[i * 4 + 1] = p.rgb[i * 3 + 1];
        rgba[i * 4 + 2] = p.rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    int sx = 0, sy = 0, sw = 0, sh = 0;
    for (const WindowControl& c : w->controls)
        if (c.id == START_CONTROL && c.kind == CONTROL_KIND_BUTTON && c.visible && c.enabled) {
            sx = (int)std::lround(c.x * w->scale);
            sy = (int)std::lround(c.y * w->scale);
            sw = (int)std::lround(c.width * w->scale);
            sh = (int)std::lround(c.height * w->scale);
        }
    web_show_launcher(rgba.data(), p.width, p.height, w->scale, sx, sy, sw, sh);
}

void WebWindowStop() { web.launcher.nextHandle = 1; }

} // namespace kit
