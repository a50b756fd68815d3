// events_web.cpp -- the page's events (player.js queues them: keys as classic PC scan
// codes, the pointer in canvas pixels, typed characters), read by the kit in its own
// turn: the key table, so a tap between two polls still counts, and the launcher's keys
// and pointer. Leaving full screen during the show, or the page going away, reads as
// Escape, as the desktop's close box does.
#include "kit/web/web.h"
#include "kit/web/web_state.h"
#include "kit/input.h"
#include <cstring>
#include <emscripten.h>

namespace kit {

// These numbers are shared with the page, which puts them first in each queued event. Zero must
// stay unused, because web_next_event returns it for an empty queue.
enum WebEvent {
    WEB_KEY_DOWN = 1,                      // scan code, modifiers, repeat
    WEB_KEY_UP = 2,                        // scan code, modifiers
    WEB_POINTER_DOWN = 3,                  // x, y in the canvas's pixels
    WEB_POINTER_MOVE = 4,
    WEB_POINTER_UP = 5,
    WEB_TEXT = 6,                          // one character, its code point
    WEB_QUIT = 7,
};

#define MOD_SHIFT 1
#define MOD_CTRL 2
#define MOD_ALT 4

// Scan codes the kit answers to itself.
#define SC_ESCAPE 1
#define SC_MINUS 12
#define SC_EQUALS 13
#define SC_BACKSPACE 14
#define SC_TAB 15
#define SC_ENTER 28
#define SC_V 47
#define SC_M 50
#define SC_SPACE 57
#define SC_KP_MINUS 74
#define SC_KP_PLUS 78
#define SC_KP_ENTER 156
#define SC_HOME 199
#define SC_LEFT 203
#define SC_RIGHT 205
#define SC_END 207
#define SC_INSERT 210
#define SC_DELETE 211

// Takes the oldest event off the queue, returns its type and writes its next four entries to
// `out`, which needs room for four ints. The shift by 2 turns a byte address into an index of
// 32-bit words, and `| 0` makes an entry the page left out read as 0.
EM_JS(int, web_next_event, (int* out), {
    var q = Module.nivaEvents;
    if (!q || q.length == 0)
        return 0;
    var e = q.shift();
    for (var i = 0; i < 4; i++)
        HEAP32[(out >> 2) + i] = e[i + 1] | 0;
    return e[0];
});

EM_JS(int, web_events_waiting, (), { return Module.nivaEvents && Module.nivaEvents.length > 0 ? 1 : 0; });

// Returns true when the key means something to the launcher. Escape, Enter and Space ignore
// auto-repeat, so holding one acts once, while Tab, the arrows and the deleting keys repeat. On a
// release `*key` is written whatever the code, but only Space counts, ending the press it began.
static bool LauncherKeyOfScan(int code, int mods, bool repeat, bool down, LauncherKey* key)
{
    if (!down) {
        *key = LAUNCHER_KEY_RELEASE;
        return code == SC_SPACE;
    }
    if (code == SC_ESCAPE && !repeat)
        *key = LAUNCHER_KEY_CLOSE;
    else if ((code == SC_ENTER || code == SC_KP_ENTER) && !repeat && !(mods & MOD_ALT))
        *key = LAUNCHER_KEY_DEFAULT;
    else if (code == SC_TAB)
        *key = (mods & MOD_SHIFT) ? LAUNCHER_KEY_PREVIOUS : LAUNCHER_KEY_NEXT;
    else if (code == SC_SPACE && !repeat)
        *key = LAUNCHER_KEY_PRESS;
    else if (code == SC_BACKSPACE)
        *key = LAUNCHER_KEY_BACKSPACE;
    else if (code == SC_DELETE)
        *key = LAUNCHER_KEY_DELETE;
    else if (code == SC_LEFT)
        *key = LAUNCHER_KEY_LEFT;
    else if (code == SC_RIGHT)
        *key = LAUNCHER_KEY_RIGHT;
    else if (code == SC_HOME)
        *key = LAUNCHER_KEY_HOME;
    else if (code == SC_END)
        *key = LAUNCHER_KEY_END;
    else if ((code == SC_V && (mods & MOD_CTRL)) || (code == SC_INSERT && (mods & MOD_SHIFT)))
        *key = LAUNCHER_KEY_PASTE;
    else
        return false;
    return true;
}

// Appends one code point as one to four bytes. U+20AC, for example, takes the three-byte branch
// and becomes E2 82 AC.
static void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 63));
    } else if (c < 0x10000) {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 63));
        out += (char)(0x80 | (c & 63));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 63));
        out += (char)(0x80 | ((c >> 6) & 63));
        out += (char)(0x80 | (c & 63));
    }
}

static void Dispatch(int type, const int* a)
{
    // Looked up afresh for each event, so input goes to whichever window is first at that moment.
    // Null means no launcher window is there to take it.
    LauncherWindow* w = LauncherFirst();
    switch (type) {
    case WEB_KEY_DOWN:
    case WEB_KEY_UP: {
        int code = a[0];
        bool down = type == WEB_KEY_DOWN;
        if (code > 0 && code < KEY_COUNT) {
            web.keys.down[code] = down;
            // Set on a press and left alone by the release. After a quick down and up, `down` is
            // false but this stays true until WebKeysPoll has reported the key once.
            if (down)
                web.keys.pressed[code] = true;
        }
        LauncherKey key;
        // The key table is updated either way, but the volume keys work only when there is no
        // launcher window. Repeats are dropped there, since holding M would otherwise flip the
        // mute over and over.
        if (w && LauncherKeyOfScan(code, a[1], a[2] != 0, down, &key))
            LauncherKeyAction(w, key);
        else if (!w && down && a[2] == 0)
            WebVolumeKey(code);
        break;
    }
    case WEB_POINTER_DOWN: if (w) LauncherPointerDown(w, a[0], a[1]); break;
    case WEB_POINTER_MOVE: if (w) LauncherPointerMove(w, a[0], a[1]); break;
    case WEB_POINTER_UP: if (w) LauncherPointerUp(w, a[0], a[1]); break;
    case WEB_TEXT:
        if (w) {
            std::string utf8;
            AppendUtf8(utf8, (uint32_t)a[0]);
            LauncherTextInput(w, utf8.c_str());
        }
        break;
    case WEB_QUIT:
        // Stays set until WebKeyboardStart, so later polls go on reporting Escape, not just the
        // next one.
        web.keys.quitRequested = true;
        if (w)
            LauncherKeyAction(w, LAUNCHER_KEY_CLOSE);
        break;
    }
}

void WebPumpEvents()
{
    int args[4];
    int type;
    while ((type = web_next_event(args)) != 0)
        Dispatch(type, args);
}

bool WebEventsWaiting() { return web_events_waiting() != 0; }

void WebKeyboardStart()
{
    WebState::Keys& keys = web.keys;
    std::memset(keys.down, 0, sizeof keys.down);
    std::memset(keys.pressed, 0, sizeof keys.pressed);
    keys.quitRequested = false;
}

void WebKeysPoll(bool held[KEY_COUNT])
{
    // Events are drained first so that the poll sees the newest state. `pressed` is cleared only
    // after it has been merged into `held`, and Escape is forced after the loop, which would
    // otherwise overwrite it.
    WebPumpEvents();
    WebState::Keys& keys = web.keys;
    for (int k = 0; k < KEY_COUNT; k++)
        held[k] = keys.down[k] || keys.pressed[k];
    std::memset(keys.pressed, 0, sizeof keys.pressed);
    if (keys.quitRequested)
        held[KEY_ESCAPE] = true;
}

#define WAIT_STEP_MS 8

// Returns true after handling at least one event, even if that closed the last window; the next
// call then returns false. The sleep is what lets the page run and queue new events, so the loop
// can't do without it.
bool WebWaitEvents()
{
    while (LauncherAnyOpen()) {
        if (WebEventsWaiting()) {
            WebPumpEvents();
            return true;
        }
        WebSleep(WAIT_STEP_MS);
    }
    return false;
}

// Gives -1 with no launcher window open, 1 after handling events and 0 on timeout. The queue is
// checked before the deadline, so a wait of 0 still picks up what is already there. The last sleep
// is cut to the time left: 20 ms is slept as about 8, 8 and 4.
int WebWaitEventsFor(int milliseconds)
{
    if (!LauncherAnyOpen())
        return -1;
    double end = emscripten_get_now() + milliseconds;
    for (;;) {
        if (WebEventsWaiting()) {
            WebPumpEvents();
            return 1;
        }
        double left = end - emscripten_get_now();
        if (left <= 0)
            return 0;
        WebSleep(left < WAIT_STEP_MS ? left : WAIT_STEP_MS);
    }
}

// The page hands pasted text over as typed characters; there is nothing to read here.
std::string WebClipboardText() { return std::string(); }

} // namespace kit
