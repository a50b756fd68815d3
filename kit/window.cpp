// window.cpp -- the launcher window: its record, labels and toggle button, focus,
// pointer and key handling, and the kit events WindowWaitEvent returns. The back end
// makes the real window and feeds it events (window_sdl.cpp) or scripts them
// (backend_offscreen.cpp).
#include "kit/window.h"
#include "kit/backend.h"
#include "kit/internal.h"
#include "kit/trace.h"
#include "kit/window_draw.h"
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <utility>

#define BUTTON_PUSHLIKE     0x1000 // drawn like a push button
#define BUTTON_KIND_MASK    0x000F
#define BUTTON_AUTOCHECKBOX 0x0003 // checks itself when activated
#define PENDING_MAX         16     // kit events kept for WindowWaitEvent; more are dropped

using kit::LauncherWindow;

namespace {

struct WindowState {
    std::map<int, LauncherWindow> windows;    // by id
    uintptr_t controlTarget = 0;              // WindowUseForControls
    std::deque<std::pair<int, int>> pending;  // (kit event, control id) not yet returned
    int lastControl = 0;                      // WindowEventControl
};

WindowState state;
const void* iconPng = nullptr;                // WindowSetIcon: the program's, for the life of the process
size_t iconSize = 0;

} // namespace

static LauncherWindow* WindowOfHandle(uintptr_t handle)
{
    if (!handle)
        return nullptr;
    for (auto& entry : state.windows)
        if (entry.second.handle == handle)
            return &entry.second;
    return nullptr;
}

static int Scaled(int v, double scale) { return (int)std::lround(v * scale); }

static void Present(LauncherWindow* w)
{
    if (!w->native)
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
    kit::Backend().windowShow(w);
}

static void Queue(int event, int control)
{
    if (state.pending.size() < PENDING_MAX)
        state.pending.emplace_back(event, control);
}

// (x, y) in desktop pixels of the window.
static int ControlAt(const LauncherWindow& w, int x, int y)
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
static void Activate(LauncherWindow* w, int index)
{
    kit::WindowControl& c = w->controls[index];
    if (c.checked)
        return;
    if ((c.flags & BUTTON_KIND_MASK) == BUTTON_AUTOCHECKBOX)
        c.checked = true;
    Queue(EVENT_CONTROL, c.id);
}

static void MoveFocus(LauncherWindow* w, int step)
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

static void CloseWindow(LauncherWindow* w)
{
    if (w->native)
        kit::Backend().windowClose(w);
    w->native = nullptr;
}

namespace kit {

void LauncherQueue(int event, int control) { Queue(event, control); }

void LauncherPointerDown(LauncherWindow* w, int x, int y)
{
    int i = ControlAt(*w, x, y);
    if (i < 0 || w->controls[i].checked)
        return;
    w->captured = i;
    w->focus = i;
    w->controls[i].pushed = true;
    Present(w);
}

void LauncherPointerMove(LauncherWindow* w, int x, int y)
{
    if (w->captured < 0)
        return;
    bool inside = ControlAt(*w, x, y) == w->captured;
    if (inside != w->controls[w->captured].pushed) {
        w->controls[w->captured].pushed = inside;
        Present(w);
    }
}

void LauncherPointerUp(LauncherWindow* w, int x, int y)
{
    if (w->captured < 0)
        return;
    int i = w->captured;
    w->captured = -1;
    w->controls[i].pushed = false;
    if (ControlAt(*w, x, y) == i)
        Activate(w, i);
    Present(w);
}

void LauncherKeyAction(LauncherWindow* w, LauncherKey key)
{
    switch (key) {
    case LAUNCHER_KEY_CLOSE: Queue(EVENT_CLOSE, 0); return;
    case LAUNCHER_KEY_DEFAULT: {
        // Enter answers for the focused button, else the first: START, the default.
        int i = w->focus;
        for (size_t k = 0; i < 0 && k < w->controls.size(); k++)
            if (w->controls[k].kind == CONTROL_KIND_BUTTON)
                i = (int)k;
        if (i >= 0) {
            Activate(w, i);
            Present(w);
        }
        return;
    }
    case LAUNCHER_KEY_NEXT:
    case LAUNCHER_KEY_PREVIOUS:
        MoveFocus(w, key == LAUNCHER_KEY_PREVIOUS ? -1 : 1);
        Present(w);
        return;
    case LAUNCHER_KEY_PRESS:
        if (w->focus >= 0 && !w->controls[w->focus].checked) {
            w->spaceDown = w->focus;
            w->controls[w->focus].pushed = true;
            Present(w);
        }
        return;
    case LAUNCHER_KEY_RELEASE: {
        if (w->spaceDown < 0)
            return;
        int i = w->spaceDown;
        w->spaceDown = -1;
        w->controls[i].pushed = false;
        if (i == w->focus)
            Activate(w, i);
        Present(w);
        return;
    }
    }
}

void LauncherFocusLost(LauncherWindow* w)
{
    for (auto& c : w->controls)
        c.pushed = false;
    w->captured = w->spaceDown = -1;
    Present(w);
}

void LauncherRepaint(LauncherWindow* w) { Present(w); }

void LauncherClick(int control)
{
    for (auto& entry : state.windows)
        for (size_t i = 0; i < entry.second.controls.size(); i++)
            if (entry.second.controls[i].id == control && entry.second.controls[i].kind == CONTROL_KIND_BUTTON)
                Activate(&entry.second, (int)i);
    state.pending.clear();
    Queue(EVENT_CONTROL, control);
}

const void* WindowIcon(size_t* size)
{
    *size = iconSize;
    return iconPng;
}

bool LauncherAnyOpen() { return !state.windows.empty(); }

LauncherWindow* LauncherOfNative(const void* native)
{
    for (auto& entry : state.windows)
        if (native && entry.second.native == native)
            return &entry.second;
    return nullptr;
}

LauncherWindow* LauncherFirst()
{
    for (auto& entry : state.windows)
        if (entry.second.native)
            return &entry.second;
    return nullptr;
}

} // namespace kit

int WindowOpen(int id, int x, int y, int width, int height, int flags, const char* title)
{
    KIT_TRACE("WindowOpen", id, x, y, width, height, flags, title);
    auto old = state.windows.find(id);
    if (old != state.windows.end()) {
        CloseWindow(&old->second);
        state.windows.erase(old);
    }
    if (width <= 0 || height <= 0)
        return 0;
    LauncherWindow w;
    w.id = id;
    w.width = width;
    w.height = height;
    w.flags = flags;
    LauncherWindow& made = state.windows[id] = std::move(w);
    if (!kit::Backend().windowOpen(&made, x, y, title)) {
        CloseWindow(&made);
        state.windows.erase(id);
        return 0;
    }
    Present(&made);
    return 1;
}

void WindowSetIcon(const void* png, size_t size)
{
    KIT_TRACE("WindowSetIcon", (unsigned long long)size);
    iconPng = png;
    iconSize = png ? size : 0;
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
    LauncherWindow* w = WindowOfHandle(state.controlTarget);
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

int WindowWaitEvent()
{
    KIT_TRACE("WindowWaitEvent");
    for (;;) {
        if (!state.pending.empty()) {
            std::pair<int, int> next = state.pending.front();
            state.pending.pop_front();
            if (next.first == EVENT_CONTROL)
                state.lastControl = next.second;
            return next.first;
        }
        // With no window to take events from, waiting would never end.
        if (!kit::Backend().waitEvents())
            return EVENT_CLOSE;
    }
}

int WindowEventControl()
{
    KIT_TRACE("WindowEventControl");
    return state.lastControl;
}

namespace kit {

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
    state = WindowState();
    Backend().windowStop();
}

} // namespace kit
