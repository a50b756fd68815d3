// offscreen.h -- runs the show with no display and no sound device, for tests and tools.
//
//   kit::OffscreenOptions o;
//   o.keyHeld = [](int pass, int key) { return key == KEY_ESCAPE && pass >= 3000; };
//   o.onPresent = [](int pass, const uint16_t* px) { ... };   // 800 x 600 5-6-5
//   kit::OffscreenBegin(o);
//   ShowMain();                 // the show's own start-up and frame loop, unchanged
//   kit::OffscreenEnd();
//
// In offscreen mode the screen is only the back buffer; each VideoPresent hands it
// to onPresent and does not wait; the mixer is pulled for 588 stereo samples
// (1/75 s at 44,100 Hz) per present; the tick count advances 1/75 s per present;
// the launcher's events and the keys come from the options; the date can be fixed.
#pragma once
#include "kit/frame_rate.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kit {

// ---- Trace: one record per kit call the show makes ----
struct TraceArg {
    bool isText = false;
    long long number = 0;
    std::string text;
    TraceArg(int v) : number(v) {}
    TraceArg(unsigned v) : number(v) {}
    TraceArg(long v) : number(v) {}
    TraceArg(unsigned long v) : number((long long)v) {}
    TraceArg(long long v) : number(v) {}
    TraceArg(unsigned long long v) : number((long long)v) {}
    TraceArg(const char* v) : isText(true), text(v ? v : "") {}
    TraceArg(const std::string& v) : isText(true), text(v) {}
};

struct TraceEntry {
    int frame;                       // pass of the frame loop that made the call; 0 before the loop
    std::string call;                // operation name, e.g. "SoundSetFrequency"
    std::vector<TraceArg> args;      // its arguments in order
    std::string Json() const;        // {"frame": F, "call": "...", "args": [...]}
};

// ---- Offscreen options ----
enum OffscreenFail : unsigned {       // services made to fail, for the start-up checks
    FAIL_VIDEO_INIT    = 1u << 0,
    FAIL_KEYBOARD_INIT = 1u << 1,
    FAIL_MOUSE_INIT    = 1u << 2,
    FAIL_QUAD_INIT     = 1u << 3,
    FAIL_SOUND_INIT    = 1u << 4,
    FAIL_OPEN_SCREEN   = 1u << 5,
    FAIL_WINDOW_OPEN   = 1u << 6,
};

enum LauncherScript {
    LAUNCHER_START,                  // the first WindowWaitEvent is a click on control 1
    LAUNCHER_CLOSE,                  // the first WindowWaitEvent is a close request
};

struct OffscreenOptions {
    LauncherScript launcher = LAUNCHER_START;
    std::function<bool(int pass, int scanCode)> keyHeld;       // keys held while polling in a pass; empty: none
    int year = 0;                                              // nonzero: DateNow gives noon of 1 July of that year
    int64_t clock = 0;                                         // nonzero: the local date and time (seconds since 1970) before the first
                                                               // present; it then advances 1/clockRate s per present
    int clockRate = FRAMES_PER_SECOND;                                        // presents per second of that clock (a display's rate, for tests)
    uint32_t tickStart = 1000;                                 // GetTickCount before the first present
    unsigned fail = 0;                                         // OffscreenFail bits
    std::function<void(int pass, const uint16_t* pixels)> onPresent;            // the picture pass `pass` drew (0: before the loop), 800 x 600 5-6-5
    std::function<void(int pass, const int16_t* stereo, int frames)> onAudio;   // mixed sound for one present
    std::function<void(const TraceEntry&)> onTrace;            // every kit call, as made
    std::function<void(const char* caption, const char* text)> onMessage;       // message boxes, instead of showing them
    std::string clipboard;                                     // what a paste into a text field brings
};

// ---- Offscreen control ----
void OffscreenBegin(const OffscreenOptions& options);          // switch the kit to offscreen mode, frame counter 0
void OffscreenEnd();                                           // back to the desktop back end
bool OffscreenActive();

// ---- Inspection (both modes) ----
int64_t         OffscreenYearDate(int year);                   // the date `year` fixes: noon of 1 July of it, local time
int             FrameNumber();                                 // presents so far: the pass now running
const uint16_t* ScreenPixels();                                // the back buffer, nullptr before the screen is open
int             ScreenWidth();
int             ScreenHeight();

} // namespace kit
