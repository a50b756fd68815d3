// video_sdl.h -- the desktop back end of the screen: one SDL window showing the
// 5-6-5 back buffer scaled to the display (for backend_sdl.cpp and the tests).
#pragma once
#include <cstdint>

namespace kit {

bool SdlScreenOpen(int width, int height, const char* title);      // full screen (or as chosen), vsync, no cursor
void SdlScreenShow(const uint16_t* pixels, int width, int height); // upload and flip; not while minimised
void SdlScreenClose();                                             // window, renderer and texture released
void SdlHoldFrameCap(int framesPerSecond);                         // until over 1/(n + 1) s since the last call (frame_cap.cpp)
void SdlResetFrameCap();                                           // the next call does not wait
long long FrameCapWaitNs(int framesPerSecond, long long nowNs);    // how long SdlHoldFrameCap would wait at nowNs; 0: not at all
long long FrameCapNowNs();                                         // the monotonic clock the cap keeps to, ns
void SdlScreenChoose(bool windowed, int display, unsigned long foreignWindow); // for the next open
void SdlPreferDesktopDrivers();                                    // before SDL's video init: X11 or Wayland only, unless asked
void SdlChooseWindowSurfaces();                                    // after SDL's video init: how window surfaces are made
const char* SdlVideoProblem();                                     // after SDL's video init: why it cannot show, or nullptr

} // namespace kit
