// backend_sdl.h -- what the SDL back end's files (*_sdl.cpp, desktop_x11.cpp) share;
// backend_sdl.cpp gathers them into the kit's back-end table.
#pragma once
#include <string>
#include <vector>
#include "kit/internal/backend.h"
#include "kit/internal/launcher.h"
#include "kit/internal/mixer.h"
#include "kit/sdl/video_sdl.h"

struct SDL_Window;
struct SDL_Rect;

namespace kit {

// ---- The screen (video_sdl.cpp) ----
bool SdlVideoStart();                     // SDL's video and events, the GL probe started
void SdlVideoStop(bool started);
const char* SdlDesktopProblem();
int  SdlDisplayCount();
void SdlScreenCloseAll();                 // the window closed and the cap reset
void SdlPresent(const Surface* screen, int frameCap);
int  ChosenDisplay();                     // the monitor the command line chose, or -1

// ---- The audio device (audio_sdl.cpp): 44,100 Hz, 16-bit, stereo, its callback is MixRender ----
bool AudioDeviceOpen();                   // true when a device is open (also when it already was)
void AudioDeviceClose();                  // closes it and quits SDL's audio subsystem
bool AudioDeviceIsOpen();
bool AudioDeviceOrSilence();              // a device, or silent play (one line on stderr); always true
uint32_t AudioDeviceLock();               // SDL's lock on the open device; the device held, 0 for none
void AudioDeviceUnlock(uint32_t held);

// ---- Keys (input_sdl.cpp) ----
void SdlKeyboardStart();                  // an empty key table, filled from now on
void SdlKeysPoll(bool held[KEY_COUNT]);

// ---- The launcher (window_sdl.cpp) ----
bool SdlWindowOpen(LauncherWindow* w, int x, int y, const char* title);
void SdlWindowClose(LauncherWindow* w);
void SdlWindowShow(LauncherWindow* w);
void SdlWindowStop();
bool SdlWaitEvents();
int  SdlWaitEventsFor(int milliseconds);
std::string SdlClipboardText();
double DesktopScale(int display);         // the launcher's size factor: 1 at 96 dpi, in quarter steps
int  LauncherDisplay();                   // the monitor (monitors_sdl.cpp) the launcher is on; 0 without one

// ---- Messages (message_sdl.cpp) ----
void SdlMessage(const char* caption, const char* text, bool information);
// The kit's own box (message_box_sdl.cpp): the text and an OK button, until OK, Enter,
// Escape or the close box; false when no display can show one.
bool ShowOwnMessageBox(const char* caption, const char* text);

// ---- Sound without a device (audio_sdl.cpp) ----
void SilentAudioAdvance();                // the mix pulled as a device would have by now; a lost device let go, looked for again

// ---- The X server (desktop_x11.cpp) ----
void X11Hold();                           // the kit's own connection opened before SDL's, kept for the run
unsigned long X11RootWindow();            // 0 without an X display
bool X11WindowExists(unsigned long xid);
void X11WatchExposures(SDL_Window* window); // a foreign window's Expose events reach SDL too
void X11NoMaximiseBox(SDL_Window* window);  // a fixed-size window: title, menu and close box alone
double X11ResourceDpi();                  // Xft.dpi from the X resources; 0 when unset
void X11ForgiveLateWakeups();             // before SDL's video starts: its late wake-up to a gone window is no fatal error
struct X11Monitor { int x, y, width, height; bool primary; };
bool X11Monitors(std::vector<X11Monitor>* monitors); // RandR 1.5's monitors; false without them
bool X11Pointer(int* x, int* y);          // where the pointer is on the root window

// ---- Monitors (monitors_sdl.cpp): numbered as RandR 1.5 numbers them on X11, else as SDL's displays ----
int  MonitorCount();
bool MonitorBounds(int monitor, SDL_Rect* bounds);
int  MonitorDisplay(int monitor, bool* exact); // SDL's display of that rectangle (exact), else the one holding its centre
int  MonitorOfWindow(SDL_Window* window);  // the monitor holding the window's centre; -1 when none does
int  MonitorForLauncher();                 // the one chosen on the command line, else the pointer's, else the primary
void MonitorCentre(int monitor, int width, int height, int* x, int* y); // where a window of that size is centred on it

} // namespace kit
