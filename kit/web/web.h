// web.h -- what the browser back end's files share: the page's event queue, the canvas,
// Web Audio; backend_web.cpp gathers them into the kit's back-end table.
#pragma once
#include "kit/internal/backend.h"
#include "kit/internal/launcher.h"
#include "kit/internal/mixer.h"
#include <string>

namespace kit {

// ---- Events from the page (events_web.cpp) ----
void WebPumpEvents();                      // the page's queued events through the key table and the launcher
bool WebEventsWaiting();                   // the page has queued something
void WebKeyboardStart();
void WebKeysPoll(bool held[KEY_COUNT]);
bool WebWaitEvents();
int  WebWaitEventsFor(int milliseconds);
std::string WebClipboardText();

// ---- The launcher on the canvas (window_web.cpp) ----
bool WebWindowOpen(LauncherWindow* w, int x, int y, const char* title);
void WebWindowClose(LauncherWindow* w);
void WebWindowShow(LauncherWindow* w);
void WebWindowStop();

// ---- The screen (present_web.cpp) ----
void WebScreenScale(bool smooth);
bool WebScreenOpen(int width, int height, const char* title);
void WebScreenClose();
void WebPresent(const Surface* screen, int frameCap);
void WebSleep(double milliseconds);       // back to the browser for that long (at least one turn of its loop)

// ---- Sound (audio_web.cpp) ----
bool WebAudioOpen();                      // the mix runs (through Web Audio once the page's context does)
void WebAudioClose();
uint32_t WebAudioLock();                  // one thread: nothing to hold
void WebAudioUnlock(uint32_t held);
void WebAudioFeed();                      // the mix pulled as far as Web Audio has room for
void WebVolumeKey(int scanCode);          // M, + and - on the screen

// ---- The end (backend_web.cpp) ----
void WebQuit();                           // the show is over: the page shows the launcher again

// ---- Messages ----
void WebMessage(const char* caption, const char* text, bool information);

} // namespace kit
