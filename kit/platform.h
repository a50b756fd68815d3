// platform.h -- the two desktop calls the show makes itself, outside the kit's groups.
#pragma once
#include <cstdint>

#define MB_OK              0x00000000
#define MB_ICONINFORMATION 0x00000040

// ---- Platform ----
int      MessageBoxA(void* owner, const char* text, const char* caption, unsigned flags); // a modal message box; returns 1 (OK)
uint32_t GetTickCount();                                        // milliseconds, a 32-bit counter that wraps

// ---- Messages, for the program around the show ----
void MessageUseStandardError(int on);   // boxes become one line on standard error (a screensaver opens none)
int  MessageCount();                    // boxes (or their lines) shown so far
