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

#define WINDOW_FIELD_RGB     0xFFFFFFu  // a text field's and a progress bar's ground
#define WINDOW_BAR_RGB       0x2A5DB0u  // a progress bar's done part
#define WINDOW_GREYED_RGB    0x8C8C8Cu  // a disabled button's caption
#define WINDOW_NOTE_PIXELS   11         // a note's text: smaller, wrapped, left out of the fitting

enum ControlKind {
    CONTROL_KIND_LABEL,
    CONTROL_KIND_BUTTON,
    CONTROL_KIND_EDIT,                       // one line of text, typed in; a tab stop
    CONTROL_KIND_PICTURE,                    // an RGB picture, centred, blown up by whole steps
    CONTROL_KIND_PROGRESS,                   // a bar filled from the left
};

struct WindowControl {
    ControlKind kind = CONTROL_KIND_LABEL;
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0; // client pixels
    std::string text;
    int flags = 0;
    bool checked = false;                    // a toggle button once activated: drawn pressed for good
    bool pushed = false;                     // held down right now (mouse inside, or Space)
    bool enabled = true;                     // a disabled button is greyed and takes no activation
    bool visible = true;                     // a hidden control is not drawn and takes nothing
    size_t cursor = 0;                       // an edit's insertion point, a byte offset into text
    int progress = 0;                        // a progress bar's fill, 0 to 1000
    int pictureWidth = 0, pictureHeight = 0; // a picture's size
    std::vector<uint8_t> pictureRgb;         // and its pixels, 3 bytes each
};

// Takes the keyboard: a visible edit, or a visible, enabled button.
bool ControlTakesFocus(const WindowControl& c);

struct WindowPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;                // width * height * 3, rows top to bottom
};

// The text size for the whole window: the largest, up to WINDOW_FONT_PIXELS, at which
// every label's and button's text fits its width (a small window with long credit lines);
// notes (labels with CONTROL_LABEL_NOTE) and edits wrap or scroll instead.
int WindowFontPixels(const std::vector<WindowControl>& controls, int largest = WINDOW_FONT_PIXELS);

// Paints the background and every control; `focus` is the index of the focused
// control in `controls`, or -1; `largest` caps the text size (larger on high-DPI desktops).
void DrawWindow(WindowPicture* picture, const std::vector<WindowControl>& controls, int focus,
                int largest = WINDOW_FONT_PIXELS);

// A note's lines as DrawWindow paints them at that cap (only those it has room for, the
// last ones); none for a hidden control or one that is no note.
std::vector<std::string> WindowNoteLines(const WindowControl& c, int largest = WINDOW_FONT_PIXELS);

// Inspection of an open window (window.cpp), for the tests: its controls in the order
// added, the index of the focused one, and its client area painted as it stands.
const std::vector<WindowControl>* WindowControlsOf(int id); // nullptr for a window that is not open
int  WindowFocusOf(int id);                                  // -1: none, or no such window
bool WindowPaint(int id, WindowPicture* out);                // false for a window that is not open

} // namespace kit
