// input.h -- keyboard and mouse, keys named by the classic PC scan codes.
#pragma once

#define KEY_ESCAPE 1   // scan code of Escape
#define KEY_F      33  // scan code of F
#define KEY_SPACE  57
#define KEY_TAB    15
#define KEY_ENTER  28

// ---- Input: keyboard ----
int  KeyboardInit();                                            // nonzero on success
void KeyboardPoll();                                            // take a snapshot of the keys
int  KeyboardHeld(int scanCode);                                // nonzero while down in the last snapshot
int  KeyboardReleased(int scanCode);                            // 1 once, at the first call that finds the key up after a call saw it down

// ---- Input: mouse ----
int  MouseInit();                                               // nonzero on success
void MousePoll();                                               // take a snapshot of the mouse

// ---- Input: names (for scripts and tools) ----
int  KeyScanCodeOfName(const char* name);                       // "ESC", "F", "SPACE", "A".."Z", "0".."9", "F1".."F12"...; 0 when unknown
