// video.h -- the screen: an 800 x 600 16-bit 5-6-5 back buffer in memory, shown
// full screen through SDL (or handed to a callback in offscreen mode).
#pragma once

// ---- Video: services ----
int  VideoInit();                                               // nonzero on success
int  VideoOpenScreen(int width, int height, int depth, const char* title); // full screen, no cursor, cleared black; 0 on failure
void VideoSetFrameCap(int framesPerSecond);                     // at most one present per 1/(n + 1) s
void VideoPresent();                                            // handle window events, show the back buffer at the next retrace, hold the cap
void VideoClear(int red, int green, int blue);                  // fill the back buffer; colours as bytes 0..255
