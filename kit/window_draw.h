// window_draw.h -- the launcher's controls as records, and how they are painted into an
// RGB picture of the client area (internal to kit/; the tests paint with it too).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

#define WINDOW_FACE_RGB      0xD4D0C8u  // button-face grey, 0xRRGGBB: the window's background
#define WINDOW_TEXT_RGB      0x000000u  // label and button text
#define WINDOW_HILIGHT_RGB   0xFFFFFFu  // lit edge of a raised button
#define WINDOW_LIGHT_RGB     0xE8E6E1u  // inner lit edge
#define WINDOW_SHADOW_RGB    0x808080u  // inner shaded edge
#define WINDOW_DARK_RGB      0x404040u  // outer shaded edge
#define WINDOW_FONT_PIXELS   13         // the launcher's text size before any shrinking to fit
#define WINDOW_FONT_MIN      8          // never smaller than this

enum ControlKind { CONTROL_KIND_LABEL, CONTROL_KIND_BUTTON };

struct WindowControl {
    ControlKind kind = CONTROL_KIND_LABEL;
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0; // client pixels
    std::string text;
    int flags = 0;
    bool checked = false;                    // a toggle button once activated: drawn pressed for good
    bool pushed = false;                     // held down right now (mouse inside, or Space)
};

struct WindowPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;                // width * height * 3, rows top to bottom
};

// The text size for the whole window: the largest, up to WINDOW_FONT_PIXELS, at which
// every label's text fits its width (a small window with long credit lines).
int WindowFontPixels(const std::vector<WindowControl>& controls, int largest = WINDOW_FONT_PIXELS);

// Paints the background and every control; `focus` is the index of the focused
// control in `controls`, or -1; `largest` caps the text size (larger on high-DPI desktops).
void DrawWindow(WindowPicture* picture, const std::vector<WindowControl>& controls, int focus,
                int largest = WINDOW_FONT_PIXELS);

// Inspection of an open window (window.cpp), for the tests: its controls in the order
// added, the index of the focused one, and its client area painted as it stands.
const std::vector<WindowControl>* WindowControlsOf(int id); // nullptr for a window that is not open
int  WindowFocusOf(int id);                                  // -1: none, or no such window
bool WindowPaint(int id, WindowPicture* out);                // false for a window that is not open

} // namespace kit
