// window_draw.cpp -- paints the launcher's client area: the face-grey background, the
// labels and the push-like toggle button with its 3-D edges and focus mark.
#include "kit/internal/window_draw.h"
#include "kit/internal/groups.h"
#include "kit/text.h"
#include <algorithm>

namespace kit {

// Paints a window's controls in software into a buffer of three bytes per pixel, red first.
// DrawWindow sizes and clears the buffer, settles one font size for the captions, then paints
// visible controls in list order, so later ones cover earlier ones. Shapes are built from Put,
// which drops pixels outside the picture, while text goes through DrawTextIn, which clips it to
// its control. The picture's width and height must be set before DrawWindow is called.
static void Put(WindowPicture* p, int x, int y, uint32_t rgb)
{
    if (x < 0 || y < 0 || x >= p->width || y >= p->height)
        return;
    uint8_t* px = &p->rgb[((size_t)y * p->width + x) * 3];
    px[0] = (uint8_t)(rgb >> 16);
    px[1] = (uint8_t)(rgb >> 8);
    px[2] = (uint8_t)rgb;
}

static void FillRect(WindowPicture* p, int x, int y, int w, int h, uint32_t rgb)
{
    // A width or height of zero or less paints nothing, and parts outside the picture are dropped
    // by Put, so callers need not clip.
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            Put(p, i, j, rgb);
}

// Two nested frames: `topLeft*` on the top and left sides, `bottomRight*` on the others.
static void Edge(WindowPicture* p, int x, int y, int w, int h, int inset, uint32_t topLeft, uint32_t bottomRight)
{
    // The far sides are inclusive: x = 10, w = 20 and inset 1 give columns 11 to 28. Calling with
    // inset 0 and then 1 builds the two-pixel bevel.
    int x0 = x + inset, y0 = y + inset, x1 = x + w - 1 - inset, y1 = y + h - 1 - inset;
    if (x1 < x0 || y1 < y0)
        return;
    for (int i = x0; i <= x1; i++) {
        Put(p, i, y0, topLeft);
        Put(p, i, y1, bottomRight);
    }
    for (int j = y0; j <= y1; j++) {
        Put(p, x0, j, topLeft);
        Put(p, x1, j, bottomRight);
    }
    Put(p, x1, y0, bottomRight); // the shaded side owns the top-right and bottom-left corners
    Put(p, x0, y1, bottomRight);
}

// The focus mark: every other pixel of a rectangle.
static void DottedRect(WindowPicture* p, int x, int y, int w, int h, uint32_t rgb)
{
    int x1 = x + w - 1, y1 = y + h - 1;
    for (int i = x; i <= x1; i++) {
        // Counting from the rectangle's own corner keeps the corner dotted and lets the pattern
        // move with a sunken button.
        if (((i - x) & 1) == 0) {
            Put(p, i, y, rgb);
            Put(p, i, y1, rgb);
        }
    }
    for (int j = y; j <= y1; j++) {
        if (((j - y) & 1) == 0) {
            Put(p, x, j, rgb);
            Put(p, x1, j, rgb);
        }
    }
}

// Pointer hits, Tab order and the Enter key share this rule. The enabled flag counts for buttons;
// a field needs just to be visible.
bool ControlTakesFocus(const WindowControl& c)
{
    return c.visible && ((c.kind == CONTROL_KIND_BUTTON && c.enabled) || c.kind == CONTROL_KIND_EDIT);
}

// The kind must be tested as well as the flag, since a toggle button's 0x1003 also has bit 2 set.
static bool IsNote(const WindowControl& c) { return c.kind == CONTROL_KIND_LABEL && (c.flags & 2); }

// Finds one size for labels and buttons together, so a single long caption shrinks them all. Notes
// wrap and fields scroll, so they have no say, nor do hidden controls; showing one can therefore
// change the size of the others.
int WindowFontPixels(const std::vector<WindowControl>& controls, int largest)
{
    int size = largest;
    for (const WindowControl& c : controls) {
        if (IsNote(c) || !c.visible || (c.kind != CONTROL_KIND_LABEL && c.kind != CONTROL_KIND_BUTTON))
            continue;
        // The size carries over from one control to the next and only goes down. At
        // WINDOW_FONT_MIN it stops, and a caption still too wide is clipped when drawn.
        while (size > WINDOW_FONT_MIN && FontTextWidth(c.text.c_str(), size) > c.width)
            size--;
    }
    return size;
}

// Text clipped to the control's own rectangle, as a child window would clip it.
static void DrawTextIn(WindowPicture* p, const WindowControl& c, int tx, int ty, int size,
                       const std::string& text, uint32_t colour = WINDOW_TEXT_RGB)
{
    // The box is the part of the control that lies inside the picture; without this the copy
    // loops, which do not go through Put, would read and write outside the buffer.
    int x0 = c.x < 0 ? 0 : c.x, y0 = c.y < 0 ? 0 : c.y;
    int x1 = c.x + c.width > p->width ? p->width : c.x + c.width;
    int y1 = c.y + c.height > p->height ? p->height : c.y + c.height;
    if (x1 <= x0 || y1 <= y0)
        return;
    // Draw into a copy of the control's rectangle, then copy it back.
    int w = x1 - x0, h = y1 - y0;
    std::vector<uint8_t> box((size_t)w * h * 3);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w * 3; i++)
            box[(size_t)j * w * 3 + i] = p->rgb[((size_t)(y0 + j) * p->width + x0) * 3 + i];
    // The position is made relative to the box and may be negative, as with scrolled field text.
    // The box starts as a copy of what is painted, so the background survives around the letters.
    FontDrawTextRgb(box.data(), w, h, tx - x0, ty - y0, text.c_str(), size, colour);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w * 3; i++)
            p->rgb[((size_t)(y0 + j) * p->width + x0) * 3 + i] = box[(size_t)j * w * 3 + i];
}

static void DrawLabel(WindowPicture* p, const WindowControl& c, int size)
{
    int tx = c.x;
    if (c.flags & 1) // centred
        tx = c.x + (c.width - FontTextWidth(c.text.c_str(), size)) / 2;
    DrawTextIn(p, c, tx, c.y, size, c.text);
}

// A note's lines as drawn: small text broken into lines at spaces, or anywhere in a word
// too long for a line; where the note has room for fewer lines than the text needs, the
// last ones, since a message's reason comes last ("...: No space left on device").
static std::vector<std::string> NoteLines(const WindowControl& c, int size)
{
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < c.text.size()) {
        size_t end = c.text.find(' ', i);
        std::string word = c.text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? c.text.size() : end + 1;
        std::string joined = line.empty() ? word : line + " " + word;
        if (FontTextWidth(joined.c_str(), size) <= c.width) {
            line = joined;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
        // A word wider than the note: cut between characters.
        for (size_t k = 0; k < word.size();) {
            size_t n = 1;
            while (k + n < word.size() && ((unsigned char)word[k + n] & 0xC0) == 0x80)
                n++;
            std::string next = line + word.substr(k, n);
            if (!line.empty() && FontTextWidth(next.c_str(), size) > c.width) {
                lines.push_back(line);
                next = word.substr(k, n);
            }
            line = next;
            k += n;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    int step = FontLineHeight(size);
    size_t room = step > 0 ? (size_t)std::max(1, c.height / step) : lines.size();
    if (lines.size() > room)
        lines.erase(lines.begin(), lines.end() - (ptrdiff_t)room);
    return lines;
}

static int NoteSize(int largest) { return std::max(WINDOW_FONT_MIN, WINDOW_NOTE_PIXELS * largest / WINDOW_FONT_PIXELS); }

std::vector<std::string> WindowNoteLines(const WindowControl& c, int largest)
{
    if (!IsNote(c) || !c.visible)
        return {};
    return NoteLines(c, NoteSize(largest));
}

static void DrawNote(WindowPicture* p, const WindowControl& c, int size)
{
    std::vector<std::string> lines = NoteLines(c, size);
    int step = FontLineHeight(size);
    for (size_t k = 0; k < lines.size(); k++) {
        int tx = c.x + (c.width - FontTextWidth(lines[k].c_str(), size)) / 2;
        DrawTextIn(p, c, tx, c.y + (int)k * step, size, lines[k]);
    }
}

// A sunken field: white, its text scrolled so the insertion point shows, which is drawn
// while the field has the keyboard.
static void DrawEdit(WindowPicture* p, const WindowControl& c, bool focused, int size)
{
    FillRect(p, c.x, c.y, c.width, c.height, WINDOW_FIELD_RGB);
    Edge(p, c.x, c.y, c.width, c.height, 0, WINDOW_SHADOW_RGB, WINDOW_HILIGHT_RGB);
    Edge(p, c.x, c.y, c.width, c.height, 1, WINDOW_DARK_RGB, WINDOW_LIGHT_RGB);
    WindowControl inner = c;
    inner.x += 3;
    inner.y += 2;
    inner.width -= 6;
    inner.height -= 4;
    // Drawn as it reads: right-to-left runs right to left, each phrase on its own (the
    // field's '|' parts), the insertion point where it falls.
    TextVisualLine shown = TextVisualOrder(c.text, c.cursor, '|');
    int at = FontTextWidth(shown.text.substr(0, shown.caret).c_str(), size);
    int shift = at > inner.width - 2 ? at - (inner.width - 2) : 0;
    int ty = c.y + (c.height - FontLineHeight(size)) / 2;
    DrawTextIn(p, inner, inner.x - shift, ty, size, shown.text);
    if (focused) {
        int x = inner.x + at - shift;
        for (int j = ty; j < ty + FontLineHeight(size) && j < c.y + c.height - 2; j++)
            Put(p, x, j, WINDOW_TEXT_RGB);
    }
}

static void DrawPicture(WindowPicture* p, const WindowControl& c)
{
    if (c.pictureWidth <= 0 || c.pictureHeight <= 0)
        return;
    // Whole-number enlargement keeps pixels square: 100 x 80 in a 320 x 200 control gives min(3,
    // 2) = 2. A picture larger than the control gives 0, raised to 1.
    int k = std::max(1, std::min(c.width / c.pictureWidth, c.height / c.pictureHeight));
    int left = c.x + (c.width - c.pictureWidth * k) / 2, top = c.y + (c.height - c.pictureHeight * k) / 2;
    for (int y = 0; y < c.pictureHeight * k; y++)
        for (int x = 0; x < c.pictureWidth * k; x++) {
            const uint8_t* px = &c.pictureRgb[((size_t)(y / k) * c.pictureWidth + x / k) * 3];
            // An oversized picture is centred and overhangs, so its pixels are tested against the
            // control; Put would stop them just at the window's edge.
            if (left + x >= c.x && left + x < c.x + c.width && top + y >= c.y && top + y < c.y + c.height)
                Put(p, left + x, top + y, ((uint32_t)px[0] << 16) | ((uint32_t)px[1] << 8) | px[2]);
        }
}

static void DrawProgress(WindowPicture* p, const WindowControl& c)
{
    FillRect(p, c.x, c.y, c.width, c.height, WINDOW_FIELD_RGB);
    Edge(p, c.x, c.y, c.width, c.height, 0, WINDOW_SHADOW_RGB, WINDOW_HILIGHT_RGB);
    int inner = c.width - 4;
    // The product is taken in 64 bits so a wide bar cannot overflow. A control 204 wide has 200 to
    // fill, and 375 permille fills 75.
    int done = (int)((long long)inner * std::max(0, std::min(1000, c.progress)) / 1000);
    FillRect(p, c.x + 2, c.y + 2, done, c.height - 4, WINDOW_BAR_RGB);
}

static void DrawButton(WindowPicture* p, const WindowControl& c, bool focused, int size)
{
    bool down = c.checked || c.pushed;
    // While a button is held down it shows the plain face; the dither is for one that stays
    // checked. It leaves out the two outer pixels, which the edges below cover.
    if (c.checked && !c.pushed) {
        // A checked push-like button: a light dither over the face.
        for (int j = c.y + 2; j < c.y + c.height - 2; j++)
            for (int i = c.x + 2; i < c.x + c.width - 2; i++)
                Put(p, i, j, ((i + j) & 1) ? WINDOW_HILIGHT_RGB : WINDOW_FACE_RGB);
    } else {
        FillRect(p, c.x, c.y, c.width, c.height, WINDOW_FACE_RGB);
    }
    if (down) {
        Edge(p, c.x, c.y, c.width, c.height, 0, WINDOW_DARK_RGB, WINDOW_HILIGHT_RGB);
        Edge(p, c.x, c.y, c.width, c.height, 1, WINDOW_SHADOW_RGB, WINDOW_LIGHT_RGB);
    } else {
        Edge(p, c.x, c.y, c.width, c.height, 0, WINDOW_HILIGHT_RGB, WINDOW_DARK_RGB);
        Edge(p, c.x, c.y, c.width, c.height, 1, WINDOW_LIGHT_RGB, WINDOW_SHADOW_RGB);
    }
    int shift = down ? 1 : 0; // the caption sinks with the button
    int tx = c.x + (c.width - FontTextWidth(c.text.c_str(), size)) / 2 + shift;
    int ty = c.y + (c.height - FontLineHeight(size)) / 2 + shift;
    DrawTextIn(p, c, tx, ty, size, c.text, c.enabled ? WINDOW_TEXT_RGB : WINDOW_GREYED_RGB);
    if (focused)
        DottedRect(p, c.x + 3 + shift, c.y + 3 + shift, c.width - 6, c.height - 6, WINDOW_TEXT_RGB);
}

void DrawWindow(WindowPicture* p, const std::vector<WindowControl>& controls, int focus, int largest)
{
    p->rgb.assign((size_t)p->width * p->height * 3, 0);
    FillRect(p, 0, 0, p->width, p->height, WINDOW_FACE_RGB);
    int size = WindowFontPixels(controls, largest);
    int noteSize = NoteSize(largest);
    for (size_t i = 0; i < controls.size(); i++) {
        const WindowControl& c = controls[i];
        if (!c.visible)
            continue;
        switch (c.kind) {
        case CONTROL_KIND_BUTTON: DrawButton(p, c, (int)i == focus, size); break;
        case CONTROL_KIND_EDIT: DrawEdit(p, c, (int)i == focus, size); break;
        case CONTROL_KIND_PICTURE: DrawPicture(p, c); break;
        case CONTROL_KIND_PROGRESS: DrawProgress(p, c); break;
        case CONTROL_KIND_LABEL:
            if (IsNote(c))
                DrawNote(p, c, noteSize);
            else
                DrawLabel(p, c, size);
            break;
        }
    }
}

} // namespace kit
