// window.cpp -- the launcher window: an SDL window whose client area the kit paints
// itself, its labels and toggle button, its mouse and keyboard handling, and the kit
// events it turns SDL's events into. Offscreen, the window is only a record and its
// events come from the launcher script.
#include "kit/window.h"
#include "kit/internal.h"
#include "kit/resources.h"
#include "kit/trace.h"
#include "kit/window_draw.h"
#include <SDL.h>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <utility>

#define BUTTON_PUSHLIKE     0x1000 // drawn like a push button
#define BUTTON_KIND_MASK    0x000F
#define BUTTON_AUTOCHECKBOX 0x0003 // checks itself when activated
#define PENDING_MAX         16     // kit events kept for WindowWaitEvent; more are dropped
#define ICON_SIDE           32
#define BASE_DPI            96.0   // the launcher's layout is in pixels at this resolution
#define HIGH_DPI            144.0  // a monitor's own figure is trusted from here up
#define SCALE_MAX           4.0

namespace {

struct KitWindow {
    int id = 0;
    uintptr_t handle = 0;
    int width = 0, height = 0, flags = 0;
    double scale = 1;                         // desktop pixels per layout pixel (the desktop's DPI)
    SDL_Window* sdl = nullptr;                // desktop only
    std::vector<kit::WindowControl> controls;
    int focus = -1;                           // index into controls
    int captured = -1;                        // control the mouse went down on
    int spaceDown = -1;                       // control Space went down on
    kit::WindowPicture picture;
};

struct WindowState {
    std::map<int, KitWindow> windows;         // by id
    uintptr_t controlTarget = 0;              // WindowUseForControls
    std::deque<std::pair<int, int>> pending;  // (kit event, control id) not yet returned
    int lastControl = 0;                      // WindowEventControl
    int scriptedWaits = 0;                    // offscreen: WindowWaitEvent calls so far
    bool sdlVideo = false;                    // this group holds SDL's video subsystem
    bool handlerAdded = false;
    uintptr_t nextOffscreenHandle = 1;
};

WindowState state;

} // namespace

static KitWindow* WindowOfHandle(uintptr_t handle)
{
    if (!handle)
        return nullptr;
    for (auto& entry : state.windows)
        if (entry.second.handle == handle)
            return &entry.second;
    return nullptr;
}

static KitWindow* WindowOfSdlId(Uint32 sdlId)
{
    for (auto& entry : state.windows)
        if (entry.second.sdl && SDL_GetWindowID(entry.second.sdl) == sdlId)
            return &entry.second;
    return nullptr;
}

static int Scaled(int v, double scale) { return (int)std::lround(v * scale); }

static void Present(KitWindow* w)
{
    if (!w->sdl)
        return;
    if (w->scale == 1) {
        w->picture.width = w->width;
        w->picture.height = w->height;
        kit::DrawWindow(&w->picture, w->controls, w->focus);
    } else {
        // Drawn afresh at the larger size, text included, rather than blown up.
        std::vector<kit::WindowControl> big = w->controls;
        for (kit::WindowControl& c : big) {
            int x1 = Scaled(c.x + c.width, w->scale), y1 = Scaled(c.y + c.height, w->scale);
            c.x = Scaled(c.x, w->scale);
            c.y = Scaled(c.y, w->scale);
            c.width = x1 - c.x;
            c.height = y1 - c.y;
        }
        w->picture.width = Scaled(w->width, w->scale);
        w->picture.height = Scaled(w->height, w->scale);
        kit::DrawWindow(&w->picture, big, w->focus, Scaled(WINDOW_FONT_PIXELS, w->scale));
    }
    int pw = w->picture.width, ph = w->picture.height;
    SDL_Surface* target = SDL_GetWindowSurface(w->sdl);
    if (!target)
        return;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(w->picture.rgb.data(), pw, ph, 24, pw * 3,
                                                          SDL_PIXELFORMAT_RGB24);
    if (src) {
        SDL_BlitSurface(src, nullptr, target, nullptr);
        SDL_FreeSurface(src);
    }
    SDL_UpdateWindowSurface(w->sdl);
}

static void Queue(int event, int control)
{
    if (state.pending.size() < PENDING_MAX)
        state.pending.emplace_back(event, control);
}

// (x, y) in desktop pixels of the window.
static int ControlAt(const KitWindow& w, int x, int y)
{
    x = (int)std::floor(x / w.scale);
    y = (int)std::floor(y / w.scale);
    for (size_t i = 0; i < w.controls.size(); i++) {
        const kit::WindowControl& c = w.controls[i];
        if (c.kind == kit::CONTROL_KIND_BUTTON && x >= c.x && y >= c.y && x < c.x + c.width && y < c.y + c.height)
            return (int)i;
    }
    return -1;
}

// A button was clicked (or Space released on it). A checked toggle stays pressed and
// ignores further activation, so the launcher behind the show takes no more clicks.
static void Activate(KitWindow* w, int index)
{
    kit::WindowControl& c = w->controls[index];
    if (c.checked)
        return;
    if ((c.flags & BUTTON_KIND_MASK) == BUTTON_AUTOCHECKBOX)
        c.checked = true;
    Queue(EVENT_CONTROL, c.id);
}

static void MoveFocus(KitWindow* w, int step)
{
    int n = (int)w->controls.size();
    int start = w->focus >= 0 ? w->focus : (step > 0 ? n - 1 : 0);
    for (int k = 1; k <= n; k++) {
        int i = ((start + step * k) % n + n) % n;
        if (w->controls[i].kind == kit::CONTROL_KIND_BUTTON) {
            w->focus = i;
            return;
        }
    }
}

static void OnWindowEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        if (!state.windows.empty())
            Queue(EVENT_CLOSE, 0);
        return;
    case SDL_WINDOWEVENT: {
        KitWindow* w = WindowOfSdlId(e.window.windowID);
        if (!w)
            return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Queue(EVENT_CLOSE, 0); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: Present(w); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            for (auto& c : w->controls)
                c.pushed = false;
            w->captured = w->spaceDown = -1;
            Present(w);
            break;
        default: break;
        }
        return;
    }
    case SDL_MOUSEBUTTONDOWN: {
        KitWindow* w = WindowOfSdlId(e.button.windowID);
        if (!w || e.button.button != SDL_BUTTON_LEFT)
            return;
        int i = ControlAt(*w, e.button.x, e.button.y);
        if (i < 0 || w->controls[i].checked)
            return;
        w->captured = i;
        w->focus = i;
        w->controls[i].pushed = true;
        Present(w);
        return;
    }
    case SDL_MOUSEMOTION: {
        KitWindow* w = WindowOfSdlId(e.motion.windowID);
        if (!w || w->captured < 0)
            return;
        bool inside = ControlAt(*w, e.motion.x, e.motion.y) == w->captured;
        if (inside != w->controls[w->captured].pushed) {
            w->controls[w->captured].pushed = inside;
            Present(w);
        }
        return;
    }
    case SDL_MOUSEBUTTONUP: {
        KitWindow* w = WindowOfSdlId(e.button.windowID);
        if (!w || e.button.button != SDL_BUTTON_LEFT || w->captured < 0)
            return;
        int i = w->captured;
        w->captured = -1;
        w->controls[i].pushed = false;
        if (ControlAt(*w, e.button.x, e.button.y) == i)
            Activate(w, i);
        Present(w);
        return;
    }
    case SDL_KEYDOWN: {
        KitWindow* w = WindowOfSdlId(e.key.windowID);
        if (!w)
            return;
        SDL_Scancode key = e.key.keysym.scancode;
        if (key == SDL_SCANCODE_ESCAPE && !e.key.repeat) {
            Queue(EVENT_CLOSE, 0);
        } else if ((key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) && !e.key.repeat &&
                   !(e.key.keysym.mod & KMOD_ALT)) {
            // Enter answers for the focused button, else the first: START, the default.
            int i = w->focus;
            for (size_t k = 0; i < 0 && k < w->controls.size(); k++)
                if (w->controls[k].kind == kit::CONTROL_KIND_BUTTON)
                    i = (int)k;
            if (i >= 0) {
                Activate(w, i);
                Present(w);
            }
        } else if (key == SDL_SCANCODE_TAB) {
            MoveFocus(w, (e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
            Present(w);
        } else if (e.key.keysym.scancode == SDL_SCANCODE_SPACE && !e.key.repeat && w->focus >= 0 &&
                   !w->controls[w->focus].checked) {
            w->spaceDown = w->focus;
            w->controls[w->focus].pushed = true;
            Present(w);
        }
        return;
    }
    case SDL_KEYUP: {
        KitWindow* w = WindowOfSdlId(e.key.windowID);
        if (!w || e.key.keysym.scancode != SDL_SCANCODE_SPACE || w->spaceDown < 0)
            return;
        int i = w->spaceDown;
        w->spaceDown = -1;
        w->controls[i].pushed = false;
        if (i == w->focus)
            Activate(w, i);
        Present(w);
        return;
    }
    default: return;
    }
}

// The program's icon, or a small night-sky square with a golden burst when the program
// brings none (or it does not decode).
static SDL_Surface* MakeIcon()
{
    kit::Image image;
    size_t size = 0;
    const void* png = ProgramIconPng ? ProgramIconPng(&size) : nullptr;
    if (!(png && size && kit::DecodeImage((const uint8_t*)png, size, &image))) {
        image.width = image.height = ICON_SIDE;
        image.rgb.assign(ICON_SIDE * ICON_SIDE * 3, 0);
        for (int y = 0; y < ICON_SIDE; y++) {
            for (int x = 0; x < ICON_SIDE; x++) {
                int dx = x - ICON_SIDE / 2, dy = y - ICON_SIDE / 2;
                bool ray = dx == 0 || dy == 0 || dx == dy || dx == -dy;
                int r2 = dx * dx + dy * dy;
                bool lit = r2 <= 9 || (ray && r2 <= 13 * 13);
                uint8_t* px = &image.rgb[(size_t)(y * ICON_SIDE + x) * 3];
                px[0] = lit ? 255 : 16;
                px[1] = lit ? 210 : 24;
                px[2] = lit ? 100 : 64;
            }
        }
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 24, SDL_PIXELFORMAT_RGB24);
    if (!s)
        return nullptr;
    for (int y = 0; y < image.height; y++)
        SDL_memcpy((uint8_t*)s->pixels + (size_t)y * s->pitch, &image.rgb[(size_t)y * image.width * 3],
                   (size_t)image.width * 3);
    return s;
}

static void CloseWindow(KitWindow* w)
{
    if (w->sdl)
        SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
}

static bool OpenSdlWindow(KitWindow* w, int x, int y, const char* title)
{
    if (!state.sdlVideo) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            return false;
        state.sdlVideo = true;
    }
    if (!state.handlerAdded) {
        kit::AddEventHandler(OnWindowEvent);
        state.handlerAdded = true;
    }
    int display = kit::ChosenDisplay() >= 0 && kit::ChosenDisplay() < SDL_GetNumVideoDisplays() ? kit::ChosenDisplay() : 0;
    if (w->flags == WINDOW_FLAGS_LAUNCHER)
        x = y = SDL_WINDOWPOS_CENTERED_DISPLAY(display);
    w->scale = kit::DesktopScale(display);
    w->sdl = SDL_CreateWindow(title ? title : "", x, y, Scaled(w->width, w->scale), Scaled(w->height, w->scale),
                              SDL_WINDOW_SHOWN);
    if (!w->sdl)
        return false;
    if (SDL_Surface* icon = MakeIcon()) {
        SDL_SetWindowIcon(w->sdl, icon);
        SDL_FreeSurface(icon);
    }
    w->handle = SDL_GetWindowID(w->sdl);
    Present(w);
    return true;
}

int WindowOpen(int id, int x, int y, int width, int height, int flags, const char* title)
{
    KIT_TRACE("WindowOpen", id, x, y, width, height, flags, title);
    auto old = state.windows.find(id);
    if (old != state.windows.end()) {
        CloseWindow(&old->second);
        state.windows.erase(old);
    }
    if (kit::Failing(kit::FAIL_WINDOW_OPEN) || width <= 0 || height <= 0)
        return 0;
    KitWindow w;
    w.id = id;
    w.width = width;
    w.height = height;
    w.flags = flags;
    if (kit::OffscreenActive()) {
        w.handle = state.nextOffscreenHandle++;
        state.scriptedWaits = 0;
    } else if (!OpenSdlWindow(&w, x, y, title)) {
        CloseWindow(&w);
        return 0;
    }
    state.windows[id] = std::move(w);
    return 1;
}

uintptr_t WindowHandle(int id)
{
    KIT_TRACE("WindowHandle", id);
    auto it = state.windows.find(id);
    return it == state.windows.end() ? 0 : it->second.handle;
}

void WindowUseForControls(uintptr_t handle)
{
    KIT_TRACE("WindowUseForControls", (unsigned long long)handle);
    state.controlTarget = handle;
}

static int AddControl(kit::ControlKind kind, int id, int x, int y, int width, int height, const char* text,
                      int flags)
{
    KitWindow* w = WindowOfHandle(state.controlTarget);
    if (!w)
        return 0;
    kit::WindowControl c;
    c.kind = kind;
    c.id = id;
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    c.text = text ? text : "";
    c.flags = flags;
    int index = -1;
    for (size_t i = 0; i < w->controls.size(); i++)
        if (w->controls[i].id == id)
            index = (int)i;
    if (index >= 0) {
        w->controls[index] = c; // reusing an id replaces the control in its place
    } else {
        w->controls.push_back(c);
        index = (int)w->controls.size() - 1;
    }
    if (w->focus < 0 && kind == kit::CONTROL_KIND_BUTTON)
        w->focus = index; // the first tab stop takes the focus
    if (w->focus == index && kind != kit::CONTROL_KIND_BUTTON)
        w->focus = -1;
    Present(w);
    return 1;
}

int ControlAddLabel(int id, int x, int y, int width, int height, const char* text, int flags)
{
    KIT_TRACE("ControlAddLabel", id, x, y, width, height, text, flags);
    return AddControl(kit::CONTROL_KIND_LABEL, id, x, y, width, height, text, flags);
}

int ControlAddButton(int id, int x, int y, int width, int height, const char* text, int flags)
{
    KIT_TRACE("ControlAddButton", id, x, y, width, height, text, flags);
    return AddControl(kit::CONTROL_KIND_BUTTON, id, x, y, width, height, text, flags);
}

// Offscreen: the script's one event, then close requests, so a caller that keeps
// waiting always gets out.
static int ScriptedEvent()
{
    if (state.scriptedWaits++ == 0 && kit::offscreen.launcher == kit::LAUNCHER_START) {
        for (auto& entry : state.windows)
            for (size_t i = 0; i < entry.second.controls.size(); i++)
                if (entry.second.controls[i].id == 1 && entry.second.controls[i].kind == kit::CONTROL_KIND_BUTTON) {
                    Activate(&entry.second, (int)i);
                    state.pending.clear();
                }
        state.lastControl = 1;
        return EVENT_CONTROL;
    }
    return EVENT_CLOSE;
}

int WindowWaitEvent()
{
    KIT_TRACE("WindowWaitEvent");
    if (kit::OffscreenActive())
        return ScriptedEvent();
    for (;;) {
        if (!state.pending.empty()) {
            std::pair<int, int> next = state.pending.front();
            state.pending.pop_front();
            if (next.first == EVENT_CONTROL)
                state.lastControl = next.second;
            return next.first;
        }
        // With no window to take events from, waiting would never end.
        if (state.windows.empty() || !SDL_WasInit(SDL_INIT_EVENTS))
            return EVENT_CLOSE;
        SDL_Event event;
        if (!SDL_WaitEvent(&event))
            return EVENT_CLOSE;
        kit::DispatchEvent(event);
    }
}

int WindowEventControl()
{
    KIT_TRACE("WindowEventControl");
    return state.lastControl;
}

namespace kit {

double DesktopScale(int display)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    double dpi = driver && SDL_strcmp(driver, "x11") == 0 ? X11ResourceDpi() : 0;
    float monitor = 0;
    if (dpi <= 0 && SDL_GetDisplayDPI(display, &monitor, nullptr, nullptr) == 0 && monitor >= HIGH_DPI)
        dpi = monitor;
    if (dpi <= BASE_DPI)
        return 1;
    double scale = std::round(dpi / BASE_DPI * 4) / 4;
    return scale > SCALE_MAX ? SCALE_MAX : scale;
}

int LauncherDisplay()
{
    for (auto& entry : state.windows)
        if (entry.second.sdl) {
            int d = SDL_GetWindowDisplayIndex(entry.second.sdl);
            if (d >= 0)
                return d;
        }
    return 0;
}

const std::vector<WindowControl>* WindowControlsOf(int id)
{
    auto it = state.windows.find(id);
    return it == state.windows.end() ? nullptr : &it->second.controls;
}

int WindowFocusOf(int id)
{
    auto it = state.windows.find(id);
    return it == state.windows.end() ? -1 : it->second.focus;
}

bool WindowPaint(int id, WindowPicture* out)
{
    auto it = state.windows.find(id);
    if (it == state.windows.end())
        return false;
    out->width = it->second.width;
    out->height = it->second.height;
    DrawWindow(out, it->second.controls, it->second.focus);
    return true;
}

void WindowShutdown()
{
    for (auto& entry : state.windows)
        CloseWindow(&entry.second);
    bool heldVideo = state.sdlVideo;
    bool handlerAdded = state.handlerAdded;
    state = WindowState();
    state.handlerAdded = handlerAdded; // the pump keeps its handlers for the process's life
    if (heldVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

} // namespace kit
