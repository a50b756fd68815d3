// window.cpp -- the launcher window: its record, labels and toggle button, focus,
// pointer and key handling, and the kit events WindowWaitEvent returns. The back end
// makes the real window and feeds it events (window_sdl.cpp) or scripts them
// (backend_offscreen.cpp).
#include "kit/window.h"
#include "kit/internal/backend.h"
#include "kit/internal/launcher.h"
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/trace.h"
#include "kit/internal/window_draw.h"
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <utility>

#define BUTTON_PUSHLIKE     0x1000 // drawn like a push button
#define BUTTON_KIND_MASK    0x000F
#define BUTTON_AUTOCHECKBOX 0x0003 // checks itself when activated
#define PENDING_MAX         16     // kit events kept for WindowWaitEvent; more are dropped
#define EDIT_MAX_BYTES      2000   // a text field holds at most this much

using kit::LauncherWindow;
using kit::groups;

// Zero is refused before the search, so a control target never set, or the 0 that WindowHandle
// gives for an unknown id, finds no window.
static LauncherWindow* WindowOfHandle(uintptr_t handle)
{
    if (!handle)
        return nullptr;
    for (auto& entry : groups.launcher.windows)
        if (entry.second.handle == handle)
            return &entry.second;
    return nullptr;
}

// Halves round away from zero: 10 at a scale of 1.25 is 12.5 and becomes 13.
static int Scaled(int v, double scale) { return (int)std::lround(v * scale); }

// Draws the whole window again and hands the picture to the back end. Whatever changes a control
// or the focus has to end here to be seen. A record with no native window is passed over; its
// changed state stays.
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
        // The right and bottom edges are scaled and the size taken from them, so neighbours that
        // touch still touch. At 1.25 a control at x 10, 10 wide, runs from 13 to 25, where a
        // neighbour at x 20 starts; scaling the width by itself would give 13 and overlap it by
        // one. Both edges are worked out before x and y are overwritten.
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

// When the queue is full the newest event is the one lost; those already waiting keep their order.
static void Queue(int event, int control)
{
    if (groups.launcher.pending.size() < PENDING_MAX)
        groups.launcher.pending.emplace_back(event, control);
}

// (x, y) in desktop pixels of the window.
static int ControlAt(const LauncherWindow& w, int x, int y)
{
    // Back to the units the controls were laid out in. Rounding down matters left of and above the
    // window: at scale 2 a pointer at -1 gives -1, where plain truncation would give 0 and hit a
    // control at the edge.
    x = (int)std::floor(x / w.scale);
    y = (int)std::floor(y / w.scale);
    for (size_t i = 0; i < w.controls.size(); i++) {
        const kit::WindowControl& c = w.controls[i];
        // The first match in the order of adding wins, and a control that cannot take the focus is
        // passed over, so it does not hide one lying under it.
        if (kit::ControlTakesFocus(c) && x >= c.x && y >= c.y && x < c.x + c.width && y < c.y + c.height)
            return (int)i;
    }
    return -1;
}

// A button was clicked (or Space released on it). A checked toggle stays pressed and
// ignores further activation, so the launcher behind the show takes no more clicks.
static void Activate(LauncherWindow* w, int index)
{
    kit::WindowControl& c = w->controls[index];
    if (c.checked || !c.enabled || !c.visible || c.kind != kit::CONTROL_KIND_BUTTON)
        return;
    // Only the low four bits tell the kind of button, so 0x1003 (push-like) counts as a
    // self-checking one just as 0x0003 does.
    if ((c.flags & BUTTON_KIND_MASK) == BUTTON_AUTOCHECKBOX)
        c.checked = true;
    Queue(EVENT_CONTROL, c.id);
}

// Goes round the controls from the focused one, in steps of 1 or -1, to the next that takes the
// focus. If none does, the focus stays as it was, which FocusAway relies on to notice that there
// was nowhere to go.
static void MoveFocus(LauncherWindow* w, int step)
{
    int n = (int)w->controls.size();
    // With no focus yet, the start is chosen so that the first step lands on the first control
    // going forward, or on the last going back.
    int start = w->focus >= 0 ? w->focus : (step > 0 ? n - 1 : 0);
    for (int k = 1; k <= n; k++) {
        // The remainder of a negative number is negative in C++, hence the second turn: with 4
        // controls, one step back from 0 is -1, then 3. With no controls the loop does not run, so
        // n is not zero here.
        int i = ((start + step * k) % n + n) % n;
        if (kit::ControlTakesFocus(w->controls[i])) {
            w->focus = i;
            return;
        }
    }
}

// Closes the real window at most once, since native is cleared afterwards. The record stays in the
// map; erasing it is left to the caller.
static void CloseWindow(LauncherWindow* w)
{
    if (w->native)
        kit::Backend().windowClose(w);
    w->native = nullptr;
}

// Typing, pasting and the editing keys all come through here, so without a visible text field in
// focus they do nothing.
static kit::WindowControl* FocusedEdit(LauncherWindow* w)
{
    if (w->focus < 0 || w->focus >= (int)w->controls.size())
        return nullptr;
    kit::WindowControl& c = w->controls[w->focus];
    return c.kind == kit::CONTROL_KIND_EDIT && c.visible ? &c : nullptr;
}

// True for the second and later bytes of a UTF-8 character, which have the form 10xxxxxx. In "é"
// (C3 A9) that is A9 but not C3. The insertion point is a byte offset, and this is how it is kept
// at the start of a character.
static bool Continuation(char c) { return ((unsigned char)c & 0xC0) == 0x80; }

// Text into the focused field at its insertion point. Line breaks become '|' (a field is
// one line; a pasted list of phrases stays a list), other control characters are dropped,
// and a character that would not fit the field's limit is not cut in half.
static void Insert(LauncherWindow* w, const std::string& text)
{
    kit::WindowControl* c = FocusedEdit(w);
    if (!c)
        return;
    std::string clean;
    for (size_t i = 0; i < text.size(); i++) {
        char ch = text[i];
        // The first half of a CR LF pair is skipped, so the pair makes one '|' and not two.
        if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (ch == '\n' || ch == '\r')
            clean += '|';
        else if (ch == '\t')
            clean += ' ';
        else if ((unsigned char)ch >= 0x20 && ch != 0x7F)
            clean += ch;
    }
    // ControlSetText and ControlAddEdit do not apply the limit, so the text may already be longer
    // than it; the test keeps the unsigned subtraction from wrapping round to a huge room.
    size_t room = c->text.size() < EDIT_MAX_BYTES ? EDIT_MAX_BYTES - c->text.size() : 0;
    if (clean.size() > room) {
        clean.resize(room);
        // The cut was made at a byte, so the tail is taken back to a character's start: first the
        // continuation bytes, then the lead byte they belonged to. With room for 4 bytes, "abcé"
        // is cut to a, b, c, C3, and the C3 goes, leaving "abc".
        while (!clean.empty() && Continuation(clean.back()))
            clean.pop_back();
        if (!clean.empty() && ((unsigned char)clean.back() & 0xC0) == 0xC0)
            clean.pop_back();
    }
    // Nothing left to insert, as when only control characters were typed or the field is full: no
    // event and no repaint.
    if (clean.empty())
        return;
    c->text.insert(c->cursor, clean);
    c->cursor += clean.size();
    Queue(EVENT_CONTROL, c->id);
    Present(w);
}

// The editing keys, by whole characters.
static void EditKey(LauncherWindow* w, kit::LauncherKey key)
{
    kit::WindowControl* c = FocusedEdit(w);
    if (!c)
        return;
    std::string& t = c->text;
    size_t& at = c->cursor;
    // Steps back at least one byte, then on over continuation bytes. From the end of "€" (three
    // bytes) it goes 3, 2, 1, 0. The index must be above 0 on entry, which the callers check.
    auto before = [&](size_t i) {
        do
            i--;
        while (i > 0 && Continuation(t[i]));
        return i;
    };
    // The same going forward; the index must be below the text's length on entry.
    auto after = [&](size_t i) {
        do
            i++;
        while (i < t.size() && Continuation(t[i]));
        return i;
    };
    bool changed = false;
    switch (key) {
    case kit::LAUNCHER_KEY_BACKSPACE:
        if (at > 0) {
            size_t from = before(at);
            t.erase(from, at - from);
            at = from;
            changed = true;
        }
        break;
    case kit::LAUNCHER_KEY_DELETE:
        if (at < t.size()) {
            t.erase(at, after(at) - at);
            changed = true;
        }
        break;
    case kit::LAUNCHER_KEY_LEFT: at = at > 0 ? before(at) : 0; break;
    case kit::LAUNCHER_KEY_RIGHT: at = at < t.size() ? after(at) : at; break;
    case kit::LAUNCHER_KEY_HOME: at = 0; break;
    case kit::LAUNCHER_KEY_END: at = t.size(); break;
    // Insert queues its own event and repaints, so this returns instead of falling to the common
    // end.
    case kit::LAUNCHER_KEY_PASTE: Insert(w, kit::Backend().clipboardText()); return;
    default: return;
    }
    // Only a change of text is reported; moving the insertion point just repaints.
    if (changed)
        Queue(EVENT_CONTROL, c->id);
    Present(w);
}

namespace kit {

void LauncherQueue(int event, int control) { Queue(event, control); }

void LauncherTextInput(LauncherWindow* w, const char* utf8)
{
    if (utf8)
        Insert(w, utf8);
}

// A press on a text field gives it the focus with the insertion point at the end of its text,
// wherever in the field it landed, and captures nothing, so the moves and release that follow do
// nothing there. A press on a button only captures it; the event waits for the release.
void LauncherPointerDown(LauncherWindow* w, int x, int y)
{
    int i = ControlAt(*w, x, y);
    if (i >= 0 && w->controls[i].kind == CONTROL_KIND_EDIT) {
        w->focus = i;
        w->controls[i].cursor = w->controls[i].text.size();
        Present(w);
        return;
    }
    if (i < 0 || w->controls[i].checked)
        return;
    w->captured = i;
    w->focus = i;
    w->controls[i].pushed = true;
    Present(w);
}

// While a button is captured it looks pressed only with the pointer over it. The repaint is done
// just when that changes, not at every move.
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
    // The capture ends whether or not the release counts. Letting go anywhere but on the captured
    // button cancels the click.
    w->captured = -1;
    w->controls[i].pushed = false;
    if (ControlAt(*w, x, y) == i)
        Activate(w, i);
    Present(w);
}

void LauncherKeyAction(LauncherWindow* w, LauncherKey key)
{
    switch (key) {
    // This only reports the wish to close; the window stays open until the program acts on the
    // event.
    case LAUNCHER_KEY_CLOSE: Queue(EVENT_CLOSE, 0); return;
    case LAUNCHER_KEY_DEFAULT: {
        // Enter answers for the focused button, else the first: START, the default.
        int i = w->focus;
        if (i >= 0 && w->controls[i].kind != CONTROL_KIND_BUTTON)
            i = -1;
        // From a text field too it is the first button, START, or nothing while that is disabled.
        for (size_t k = 0; i < 0 && k < w->controls.size(); k++)
            if (w->controls[k].kind == CONTROL_KIND_BUTTON) {
                if (ControlTakesFocus(w->controls[k]))
                    i = (int)k;
                break;
            }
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
    // Space works in two halves: the press marks the focused button in spaceDown and draws it
    // pushed, the release activates it.
    case LAUNCHER_KEY_PRESS:
        if (w->focus >= 0 && w->controls[w->focus].kind == CONTROL_KIND_BUTTON && !w->controls[w->focus].checked) {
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
        // If the focus has moved on while Space was held, the release does not count.
        if (i == w->focus)
            Activate(w, i);
        Present(w);
        return;
    }
    default: EditKey(w, key); return;
    }
}

void LauncherFocusLost(LauncherWindow* w)
{
    for (auto& c : w->controls)
        c.pushed = false;
    // The release may now go to another window, so both kinds of press are forgotten; a late one
    // finds nothing to activate. The focused control keeps its place for when the window is active
    // again.
    w->captured = w->spaceDown = -1;
    Present(w);
}

void LauncherRepaint(LauncherWindow* w) { Present(w); }

void LauncherClick(int control)
{
    // A click made by the program. Activate lets a self-checking button check itself, but it may
    // queue nothing (a button already checked) or queue behind older events. The queue is
    // therefore emptied and one event put in, so the next wait returns this click, and whatever
    // was waiting is dropped.
    for (auto& entry : groups.launcher.windows)
        for (size_t i = 0; i < entry.second.controls.size(); i++)
            if (entry.second.controls[i].id == control && entry.second.controls[i].kind == CONTROL_KIND_BUTTON)
                Activate(&entry.second, (int)i);
    groups.launcher.pending.clear();
    Queue(EVENT_CONTROL, control);
}

const void* WindowIcon(size_t* size)
{
    *size = groups.icon.size;
    return groups.icon.png;
}

bool LauncherAnyOpen() { return !groups.launcher.windows.empty(); }

LauncherWindow* LauncherOfNative(const void* native)
{
    // A null argument must not match, since records whose window is closed hold null too.
    for (auto& entry : groups.launcher.windows)
        if (native && entry.second.native == native)
            return &entry.second;
    return nullptr;
}

LauncherWindow* LauncherFirst()
{
    for (auto& entry : groups.launcher.windows)
        if (entry.second.native)
            return &entry.second;
    return nullptr;
}

} // namespace kit

int WindowOpen(int id, int x, int y, int width, int height, int flags, const char* title)
{
    KIT_TRACE("WindowOpen", id, x, y, width, height, flags, title);
    auto old = groups.launcher.windows.find(id);
    // An id already in use is closed and forgotten first, so opening it again starts with no
    // controls. This comes before the size check: a call with a width or height of 0 closes the
    // old window and returns 0.
    if (old != groups.launcher.windows.end()) {
        CloseWindow(&old->second);
        groups.launcher.windows.erase(old);
    }
    if (width <= 0 || height <= 0)
        return 0;
    LauncherWindow w;
    w.id = id;
    w.width = width;
    w.height = height;
    w.flags = flags;
    // The record goes into the map before the back end sees it, because the back end may keep its
    // address: the browser's stores it as the native window. The local one would be gone on
    // return.
    LauncherWindow& made = groups.launcher.windows[id] = std::move(w);
    if (!kit::Backend().windowOpen(&made, x, y, title)) {
        CloseWindow(&made);
        groups.launcher.windows.erase(id);
        return 0;
    }
    Present(&made);
    return 1;
}

void WindowSetIcon(const void* png, size_t size)
{
    KIT_TRACE("WindowSetIcon", (unsigned long long)size);
    // Only the pointer is kept, and WindowIcon hands it out later, so the bytes must stay in place
    // for as long as the icon may be asked for.
    groups.icon.png = png;
    groups.icon.size = png ? size : 0;
}

uintptr_t WindowHandle(int id)
{
    KIT_TRACE("WindowHandle", id);
    auto it = groups.launcher.windows.find(id);
    return it == groups.launcher.windows.end() ? 0 : it->second.handle;
}

void WindowUseForControls(uintptr_t handle)
{
    KIT_TRACE("WindowUseForControls", (unsigned long long)handle);
    // Not checked here: AddControl looks the window up each time and returns 0 if it has gone.
    groups.launcher.controlTarget = handle;
}

static int AddControl(kit::ControlKind kind, int id, int x, int y, int width, int height, const char* text,
                      int flags)
{
    LauncherWindow* w = WindowOfHandle(groups.launcher.controlTarget);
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
        // Focus, capture and spaceDown are indexes into this list, so replacing in place keeps
        // them pointing at the same id. The new control starts from its defaults; state such as
        // checked or a picture is not carried over.
        w->controls[index] = c; // reusing an id replaces the control in its place
    } else {
        w->controls.push_back(c);
        index = (int)w->controls.size() - 1;
    }
    if (w->focus < 0 && kind == kit::CONTROL_KIND_BUTTON)
        w->focus = index; // the first tab stop takes the focus
    // Covers a focused control replaced by one that cannot hold the focus, a label for instance.
    if (w->focus == index && !kit::ControlTakesFocus(w->controls[index]))
        w->focus = -1;
    if (kind == kit::CONTROL_KIND_EDIT)
        w->controls[index].cursor = w->controls[index].text.size();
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

int ControlAddEdit(int id, int x, int y, int width, int height, const char* text)
{
    KIT_TRACE("ControlAddEdit", id, x, y, width, height, text);
    return AddControl(kit::CONTROL_KIND_EDIT, id, x, y, width, height, text, 0);
}

int ControlAddPicture(int id, int x, int y, int width, int height)
{
    KIT_TRACE("ControlAddPicture", id, x, y, width, height);
    return AddControl(kit::CONTROL_KIND_PICTURE, id, x, y, width, height, "", 0);
}

int ControlAddProgress(int id, int x, int y, int width, int height)
{
    KIT_TRACE("ControlAddProgress", id, x, y, width, height);
    return AddControl(kit::CONTROL_KIND_PROGRESS, id, x, y, width, height, "", 0);
}

// The control `id` of whichever window holds it, and that window.
static kit::WindowControl* FindControl(int id, LauncherWindow** window)
{
    // Ids are looked up across all windows, and the first window that has the id answers. The
    // pointer returned is into that window's list, so it is good only until a control is added
    // there.
    for (auto& entry : groups.launcher.windows)
        for (kit::WindowControl& c : entry.second.controls)
            if (c.id == id) {
                *window = &entry.second;
                return &c;
            }
    return nullptr;
}

void ControlSetText(int id, const char* text)
{
    KIT_TRACE("ControlSetText", id, text);
    LauncherWindow* w = nullptr;
    if (kit::WindowControl* c = FindControl(id, &w)) {
        c->text = text ? text : "";
        // The old insertion point might lie past the end of the new text. No event is queued,
        // unlike for typing.
        c->cursor = c->text.size();
        Present(w);
    }
}

const char* ControlText(int id)
{
    KIT_TRACE("ControlText", id);
    LauncherWindow* w = nullptr;
    kit::WindowControl* c = FindControl(id, &w);
    // The pointer is to the control's own text: it is good until that text changes or the control
    // goes. An unknown id gives an empty string, not null.
    return c ? c->text.c_str() : "";
}

void ControlSetPicture(int id, const uint8_t* rgb, int width, int height)
{
    KIT_TRACE("ControlSetPicture", id, width, height);
    LauncherWindow* w = nullptr;
    kit::WindowControl* c = FindControl(id, &w);
    if (!c)
        return;
    // A null picture or a size that is not positive clears the picture. Otherwise three bytes a
    // pixel are copied, 12 for 2 by 2, and the caller may reuse its buffer.
    bool ok = rgb && width > 0 && height > 0;
    c->pictureWidth = ok ? width : 0;
    c->pictureHeight = ok ? height : 0;
    c->pictureRgb.assign(ok ? rgb : nullptr, ok ? rgb + (size_t)width * height * 3 : nullptr);
    Present(w);
}

void ControlSetProgress(int id, int permille)
{
    KIT_TRACE("ControlSetProgress", id, permille);
    LauncherWindow* w = nullptr;
    kit::WindowControl* c = FindControl(id, &w);
    int value = permille < 0 ? 0 : permille > 1000 ? 1000 : permille;
    // Compared after clamping to 0..1000, so repeated reports of the same value, or of 1200 after
    // 1000, cost no repaint.
    if (c && c->progress != value) {
        c->progress = value;
        Present(w);
    }
}

// A control that stops taking the keyboard hands it on to the next that does.
static void FocusAway(LauncherWindow* w, int index)
{
    if (w->focus == index && !kit::ControlTakesFocus(w->controls[index])) {
        MoveFocus(w, 1);
        // MoveFocus came back without finding any other control, so nothing has the focus.
        if (w->focus == index)
            w->focus = -1;
    }
    // A press under way on this control is dropped, so the release to come does not activate it.
    if (w->captured == index)
        w->captured = -1;
    if (w->spaceDown == index)
        w->spaceDown = -1;
}

void ControlEnable(int id, int enabled)
{
    KIT_TRACE("ControlEnable", id, enabled);
    LauncherWindow* w = nullptr;
    if (kit::WindowControl* c = FindControl(id, &w)) {
        // Set before FocusAway, which judges the control as it now stands.
        c->enabled = enabled != 0;
        c->pushed = c->pushed && c->enabled;
        FocusAway(w, (int)(c - w->controls.data()));
        Present(w);
    }
}

void ControlShow(int id, int visible)
{
    KIT_TRACE("ControlShow", id, visible);
    LauncherWindow* w = nullptr;
    if (kit::WindowControl* c = FindControl(id, &w)) {
        c->visible = visible != 0;
        c->pushed = c->pushed && c->visible;
        FocusAway(w, (int)(c - w->controls.data()));
        Present(w);
    }
}

void ControlFocus(int id)
{
    KIT_TRACE("ControlFocus", id);
    LauncherWindow* w = nullptr;
    if (kit::WindowControl* c = FindControl(id, &w)) {
        if (kit::ControlTakesFocus(*c)) {
            w->focus = (int)(c - w->controls.data());
            Present(w);
        }
    }
}

// Returns 0 when the time is up. Events already queued come first, so with 0 milliseconds it still
// hands over one that is waiting.
int WindowWaitEventFor(int milliseconds)
{
    KIT_TRACE("WindowWaitEventFor", milliseconds);
    uint32_t start = kit::Backend().ticks();
    for (;;) {
        if (!groups.launcher.pending.empty()) {
            std::pair<int, int> next = groups.launcher.pending.front();
            groups.launcher.pending.pop_front();
            if (next.first == EVENT_CONTROL)
                groups.launcher.lastControl = next.second;
            return next.first;
        }
        // The ticks are subtracted unsigned, so the counter may wrap during the wait: from
        // 0xFFFFFFF0 to 0x10 is 32 milliseconds.
        int left = milliseconds - (int)(kit::Backend().ticks() - start);
        if (left <= 0)
            return 0;
        int got = kit::Backend().waitEventsFor(left);
        // A negative answer ends the wait as a close, 0 as a timeout. After a positive one the
        // loop looks again, since what arrived, a pointer move say, may have queued nothing, and
        // then waits only for the time left.
        if (got < 0)
            return EVENT_CLOSE;
        if (got == 0)
            return 0;
    }
}

int WindowWaitEvent()
{
    KIT_TRACE("WindowWaitEvent");
    for (;;) {
        if (!groups.launcher.pending.empty()) {
            std::pair<int, int> next = groups.launcher.pending.front();
            groups.launcher.pending.pop_front();
            if (next.first == EVENT_CONTROL)
                groups.launcher.lastControl = next.second;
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
    // The control of the last control event taken from the queue, not of one still waiting; other
    // events leave it as it was.
    return groups.launcher.lastControl;
}

namespace kit {

const std::vector<WindowControl>* WindowControlsOf(int id)
{
    auto it = groups.launcher.windows.find(id);
    return it == groups.launcher.windows.end() ? nullptr : &it->second.controls;
}

int WindowFocusOf(int id)
{
    auto it = groups.launcher.windows.find(id);
    // -1 stands both for an unknown window and for one with nothing in focus.
    return it == groups.launcher.windows.end() ? -1 : it->second.focus;
}

bool WindowPaint(int id, WindowPicture* out)
{
    auto it = groups.launcher.windows.find(id);
    if (it == groups.launcher.windows.end())
        return false;
    // Painted at the laid-out size, without the window's scale, into the caller's picture; the
    // window's own picture is not touched.
    out->width = it->second.width;
    out->height = it->second.height;
    DrawWindow(out, it->second.controls, it->second.focus);
    return true;
}

void WindowShutdown()
{
    // The windows are closed while their records still exist, since the back end is given the
    // record to close. Only then are the records, queue and control target reset, and the back end
    // stopped last: the browser's starts its handles from 1 again there, which would clash with
    // windows still open. The icon is kept apart and stays.
    for (auto& entry : groups.launcher.windows)
        CloseWindow(&entry.second);
    groups.launcher = KitState::Launcher();
    Backend().windowStop();
}

} // namespace kit
