// video.h -- the screen: a 16-bit 5-6-5 back buffer in memory (the show's is 800 x 600), shown
// full screen through SDL (or handed to a callback in offscreen mode).
#pragma once
#include "kit/frame_rate.h"

// ---- Video: services ----
int  VideoInit();                                               // nonzero on success
int  VideoOpenScreen(int width, int height, int depth, const char* title); // full screen, no cursor, cleared black; 0 on failure
void VideoSetFrameCap(int framesPerSecond);                     // at most one present per 1/(n + 1) s
void VideoPresent();                                            // handle window events, show the back buffer at the next retrace, hold the cap
void VideoClear(int red, int green, int blue);                  // fill the back buffer; colours as bytes 0..255

// ---- Video: the desktop's choices (the program's command line; offscreen they change nothing) ----
const char*   VideoDesktopProblem();                            // nullptr when a display can show the show; else why not, one line
int           VideoDisplayCount();                              // monitors; 0 before a display was found
void          VideoChooseScale(int smooth);                        // before VideoOpenScreen: 1 filtered where the scale is not whole (the default), 0 nearest
void          VideoChooseScreen(int windowed, int display, unsigned long xWindow); // before VideoOpenScreen: a window, monitor display (-1: the launcher's), or inside X window xWindow (0: none)
unsigned long VideoRootWindow();                                // the X root window; 0 without X
int           VideoWindowExists(unsigned long xWindow);         // 1 when the X display has that window; 0 without it, or without X
