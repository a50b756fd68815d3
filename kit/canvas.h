// canvas.h -- 2-D drawing on the back buffer or a sprite: text and pixel read-back.
#pragma once
#include <cstdint>

#define CANVAS_MODE_OPAQUE 0      // text drawn on an opaque paper box
#define CANVAS_MODE_TRANSPARENT 1 // text drawn without a box

// ---- Canvas: targets ----
int  CanvasOfScreen();                                          // the back buffer's canvas; 0 before the screen is open
int  CanvasOfSprite(int n);                                     // a sprite's canvas; 0 for an empty slot
int  CanvasBegin(int canvas);                                   // start drawing on it; 0 on failure
void CanvasEnd();                                               // end drawing

// ---- Canvas: drawing ----
void CanvasSetMode(int mode);                                   // 0 opaque text background
void CanvasSetPaper(int red, int green, int blue);              // text background colour, bytes
void CanvasSetInk(int red, int green, int blue);                // text colour, bytes
void CanvasMoveTo(int x, int y);                                // where the next text's top-left corner goes
void CanvasText(const char* text);                              // in the desktop's default sans font
uint32_t CanvasPixel(int x, int y);                             // 0x00BBGGRR, 5-6-5 widened by repeating top bits; 0 outside
