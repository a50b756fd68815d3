// message_box_sdl.cpp -- the kit's own message box: a small window of the program's,
// painted as the launcher is (face grey, the kit's font, a raised OK button with its
// focus mark), so it looks the same on X11 and Wayland and needs neither the X core
// fonts nor a helper program; it lives in this process and ends with it.
#include "kit/sdl/backend_sdl.h"
#include "kit/internal/launcher.h"
#include "kit/internal/window_draw.h"
#include "kit/sdl/keys_sdl.h"
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#define BOX_MARGIN      16  // around the text, and below the button
#define BOX_TEXT_MAX    420 // lines are wrapped at words to this width
#define BOX_MIN_WIDTH   220
#define BOX_LINE_PITCH  18
#define BOX_BUTTON_W    75
#define BOX_BUTTON_H    23
#define BOX_FONT_PIXELS WINDOW_FONT_PIXELS

namespace kit {

// The text's lines, each wrapped at spaces to fit BOX_TEXT_MAX pixels.
static std::vector<std::string> WrapText(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string line;
        size_t at = 0;
        while (at <= paragraph.size()) {
            size_t space = paragraph.find(' ', at);
            std::string word = paragraph.substr(at, space == std::string::npos ? std::string::npos : space - at);
            std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && FontTextWidth(longer.c_str(), BOX_FONT_PIXELS) > BOX_TEXT_MAX) {
                lines.push_back(line);
                line = word;
            } else {
                line = longer;
            }
            if (space == std::string::npos)
                break;
            at = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

static void Paint(SDL_Window* window, WindowPicture* picture, const std::vector<WindowControl>& controls,
                  int fontPixels)
{
    DrawWindow(picture, controls, (int)controls.size() - 1, fontPixels);
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target)
        return;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(picture->rgb.data(), picture->width, picture->height, 24,
                                                          picture->width * 3, SDL_PIXELFORMAT_RGB24);
    if (src) {
        SDL_BlitSurface(src, nullptr, target, nullptr);
        SDL_FreeSurface(src);
    }
    SDL_UpdateWindowSurface(window);
}

static bool Inside(const WindowControl& c, int x, int y)
{
    return x >= c.x && y >= c.y && x < c.x + c.width && y < c.y + c.height;
}

bool ShowOwnMessageBox(const char* caption, const char* text)
{
    bool ownVideo = !SDL_WasInit(SDL_INIT_VIDEO);
    if (ownVideo && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) == "dummy" || std::string(driver) == "offscreen") {
        if (ownVideo)
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    std::vector<std::string> lines = WrapText(text);
    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, FontTextWidth(line.c_str(), BOX_FONT_PIXELS));
    int width = std::max(BOX_MIN_WIDTH, textWidth + 2 * BOX_MARGIN);
    int buttonY = BOX_MARGIN + (int)lines.size() * BOX_LINE_PITCH + BOX_MARGIN;
    int height = buttonY + BOX_BUTTON_H + BOX_MARGIN - 4;

    std::vector<WindowControl> controls;
    for (size_t k = 0; k < lines.size(); k++) {
        WindowControl label;
        label.x = BOX_MARGIN;
        label.y = BOX_MARGIN + (int)k * BOX_LINE_PITCH;
        label.width = width - 2 * BOX_MARGIN;
        label.height = BOX_LINE_PITCH;
        label.text = lines[k];
        label.flags = lines.size() == 1 ? 1 : 0;   // one line centred, a paragraph flush left
        controls.push_back(label);
    }
    WindowControl ok;
    ok.kind = CONTROL_KIND_BUTTON;
    ok.x = (width - BOX_BUTTON_W) / 2;
    ok.y = buttonY;
    ok.width = BOX_BUTTON_W;
    ok.height = BOX_BUTTON_H;
    ok.text = "OK";
    controls.push_back(ok);

    // As large as the launcher on a desktop of high text resolution: laid out at 96 dpi,
    // then drawn afresh at the launcher's scale, text included.
    int monitor = LauncherDisplay();
    bool exact = true;
    LauncherWindow* launcher = LauncherFirst();
    double scale = launcher ? launcher->scale : DesktopScale(MonitorDisplay(monitor, &exact));
    auto scaled = [scale](int v) { return (int)std::lround(v * scale); };
    for (WindowControl& c : controls) {
        int x1 = scaled(c.x + c.width), y1 = scaled(c.y + c.height);
        c.x = scaled(c.x);
        c.y = scaled(c.y);
        c.width = x1 - c.x;
        c.height = y1 - c.y;
    }
    width = scaled(width);
    height = scaled(height);
    int fontPixels = scaled(BOX_FONT_PIXELS);
    int x = 0, y = 0;
    MonitorCentre(monitor, width, height, &x, &y);
    SDL_Window* window = SDL_CreateWindow(caption, x, y, width, height, SDL_WINDOW_SHOWN);
    if (!window) {
        if (ownVideo)
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_RaiseWindow(window);
    SDL_ShowCursor(SDL_ENABLE);
    WindowPicture picture;
    picture.width = width;
    picture.height = height;
    Paint(window, &picture, controls, fontPixels);
    Uint32 id = SDL_GetWindowID(window);
    WindowControl& button = controls.back();
    // Enter, Escape or Space, a click on OK, the close box or a quit request close it.
    bool done = false;
    while (!done) {
        SDL_Event e;
        if (!SDL_WaitEvent(&e))
            break;
        switch (e.type) {
        case SDL_QUIT: done = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != id)
                break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                done = true;
            else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                     e.window.event == SDL_WINDOWEVENT_SHOWN)
                Paint(window, &picture, controls, fontPixels);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The launcher's keys: Escape and Enter close, Space works the button.
            LauncherKey key;
            if (!LauncherKeyOf(e, &key))
                break;
            if (key == LAUNCHER_KEY_CLOSE || key == LAUNCHER_KEY_DEFAULT)
                done = true;
            else if (key == LAUNCHER_KEY_PRESS && !button.pushed) {
                button.pushed = true;
                Paint(window, &picture, controls, fontPixels);
            } else if (key == LAUNCHER_KEY_RELEASE && button.pushed)
                done = true;
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT && Inside(button, e.button.x, e.button.y)) {
                button.pushed = true;
                Paint(window, &picture, controls, fontPixels);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT && button.pushed) {
                done = Inside(button, e.button.x, e.button.y);
                button.pushed = false;
                Paint(window, &picture, controls, fontPixels);
            }
            break;
        default: break;
        }
    }
    SDL_DestroyWindow(window);
    if (ownVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return true;
}

} // namespace kit
