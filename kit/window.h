// window.h -- the launcher window, its labels and toggle button, and message boxes.
#pragma once
#include <cstddef>
#include <cstdint>

#define WINDOW_FLAGS_LAUNCHER 0xC80001 // caption, close box, centred, client area w x h, fixed size
#define CONTROL_LABEL_CENTRED 1        // label text centred in its width
#define CONTROL_LABEL_NOTE    2        // label text small and wrapped to its width (a message, a file name)
#define CONTROL_BUTTON_TOGGLE 0x1003   // push-like toggle button, stays pressed once clicked; tab stop
#define CONTROL_BUTTON_PUSH   0        // a push button: activated on every click; tab stop
#define EVENT_CLOSE   16               // close requested
#define EVENT_CONTROL 13100            // a control was activated; WindowEventControl tells which

// ---- Windows ----
int       WindowOpen(int id, int x, int y, int width, int height, int flags, const char* title); // 0 on failure
uintptr_t WindowHandle(int id);                                 // 0 for a window that is not open
void      WindowUseForControls(uintptr_t handle);               // controls added from now on go to this window
int       ControlAddLabel(int id, int x, int y, int width, int height, const char* text, int flags);
int       ControlAddButton(int id, int x, int y, int width, int height, const char* text, int flags);
int       ControlAddEdit(int id, int x, int y, int width, int height, const char* text); // one line typed in (any script, the input method, Ctrl+V); a tab stop; each change is a control event
int       ControlAddPicture(int id, int x, int y, int width, int height);
int       ControlAddProgress(int id, int x, int y, int width, int height);
void      ControlSetText(int id, const char* text);             // a label's, a button's or an edit's text
const char* ControlText(int id);                                // "" for no such control
void      ControlSetPicture(int id, const uint8_t* rgb, int width, int height); // copied
void      ControlSetProgress(int id, int permille);             // 0 to 1000
void      ControlEnable(int id, int enabled);                   // a disabled button is greyed and takes nothing
void      ControlShow(int id, int visible);
void      ControlFocus(int id);                                 // the keyboard goes to this control
int       WindowWaitEvent();                                    // waits; 16 close request, 13100 control event
int       WindowWaitEventFor(int milliseconds);                 // the same, or 0 when nothing came in that time
int       WindowEventControl();                                 // the control id of the last control event
void      WindowSetIcon(const void* png, size_t size);          // before WindowOpen: the program's icon, a whole PNG file, kept by the caller; nullptr: a plain one

// ---- Messages ----
void      MessageShow(const char* title, const char* text, int flags); // flags 0: OK button, no icon
