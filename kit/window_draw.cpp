// window_draw.cpp -- paints the launcher's client area: the face-grey background, the
// labels and the push-like toggle button with its 3-D edges and focus mark.
#include "kit/window_draw.h"
#include "kit/internal.h"

namespace kit {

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
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            Put(p, i, j, rgb);
}

// Two nested frames: `topLeft*` on the top and left sides, `bottomRight*` on the others.
static void Edge(WindowPicture* p, int x, int y, int w, int h, int inset, uint32_t topLeft, uint32_t bottomRight)
{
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

int WindowFontPixels(const std::vector<WindowControl>& controls, int largest)
{
    int size = largest;
    for (const WindowControl& c : controls) {
        while (size > WINDOW_FONT_MIN && FontTextWidth(c.text.c_str(), size) > c.width)
            size--;
    }
    return size;
}

// Text clipped to the control's own rectangle, as a child window would clip it.
static void DrawTextIn(WindowPicture* p, const WindowControl& c, int tx, int ty, int size)
{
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
    FontDrawTextRgb(box.data(), w, h, tx - x0, ty - y0, c.text.c_str(), size, WINDOW_TEXT_RGB);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w * 3; i++)
            p->rgb[((size_t)(y0 + j) * p->width + x0) * 3 + i] = box[(size_t)j * w * 3 + i];
}

static void DrawLabel(WindowPicture* p, const WindowControl& c, int size)
{
    int tx = c.x;
    if (c.flags & 1) // centred
        tx = c.x + (c.width - FontTextWidth(c.text.c_str(), size)) / 2;
    DrawTextIn(p, c, tx, c.y, size);
}

static void DrawButton(WindowPicture* p, const WindowControl& c, bool focused, int size)
{
    bool down = c.checked || c.pushed;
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
    DrawTextIn(p, c, tx, ty, size);
    if (focused)
        DottedRect(p, c.x + 3 + shift, c.y + 3 + shift, c.width - 6, c.height - 6, WINDOW_TEXT_RGB);
}

void DrawWindow(WindowPicture* p, const std::vector<WindowControl>& controls, int focus, int largest)
{
    p->rgb.assign((size_t)p->width * p->height * 3, 0);
    FillRect(p, 0, 0, p->width, p->height, WINDOW_FACE_RGB);
    int size = WindowFontPixels(controls, largest);
    for (size_t i = 0; i < controls.size(); i++) {
        const WindowControl& c = controls[i];
        if (c.kind == CONTROL_KIND_BUTTON)
            DrawButton(p, c, (int)i == focus, size);
        else
            DrawLabel(p, c, size);
    }
}

} // namespace kit
