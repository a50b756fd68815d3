// canvas.cpp -- 2-D drawing targets: the screen or a sprite, text drawn into
// them with the desktop font, and pixels read back widened to 0x00BBGGRR.
//
// Handles: 1 is the screen; sprite slot n is -1 - n, so every slot has its own
// nonzero handle. A handle is checked when drawing begins: a sprite handle
// whose slot is empty by then, or the screen's before it is open, fails.
#include "kit/canvas.h"
#include "kit/internal/groups.h"
#include "kit/internal/sprite_store.h"
#include "kit/internal/trace.h"

namespace kit {

#define CANVAS_SCREEN 1

static struct {
    bool drawing = false;
    std::shared_ptr<Sprite> sprite; // the target while drawing on a sprite
    int mode = CANVAS_MODE_OPAQUE;
    uint32_t ink = 0xFFFFFF, paper = 0; // 0x00RRGGBB
    int x = 0, y = 0;
} canvas;

void CanvasReset()
{
    canvas.drawing = false;
    canvas.sprite.reset();
    canvas.mode = CANVAS_MODE_OPAQUE;
    canvas.ink = 0xFFFFFF;
    canvas.paper = 0;
    canvas.x = canvas.y = 0;
}

// The target's pixels, or false when no drawing is going on.
static bool Target(uint16_t** pixels, int* width, int* height)
{
    if (!canvas.drawing)
        return false;
    if (canvas.sprite) {
        *pixels = canvas.sprite->pixels.data();
        *width = canvas.sprite->width;
        *height = canvas.sprite->height;
        return true;
    }
    Surface* screen = Screen();
    if (!screen)
        return false;
    *pixels = screen->pixels.data();
    *width = screen->width;
    *height = screen->height;
    return true;
}

static uint32_t Rgb(int red, int green, int blue)
{
    return (uint32_t)(red & 255) << 16 | (uint32_t)(green & 255) << 8 | (uint32_t)(blue & 255);
}

} // namespace kit

using namespace kit;

int CanvasOfScreen()
{
    KIT_TRACE("CanvasOfScreen");
    return Screen() ? CANVAS_SCREEN : 0;
}

int CanvasOfSprite(int n)
{
    KIT_TRACE("CanvasOfSprite", n);
    return n >= 0 && SpriteSlot(n) ? -1 - n : 0;
}

int CanvasBegin(int handle)
{
    KIT_TRACE("CanvasBegin", handle);
    canvas.drawing = false;
    canvas.sprite.reset();
    if (handle == CANVAS_SCREEN) {
        canvas.drawing = Screen() != nullptr;
    } else if (handle < 0) {
        canvas.sprite = SpriteShared(-1 - handle);
        canvas.drawing = canvas.sprite != nullptr;
    }
    return canvas.drawing;
}

void CanvasEnd()
{
    KIT_TRACE("CanvasEnd");
    canvas.drawing = false;
    canvas.sprite.reset();
}

void CanvasSetMode(int mode)
{
    KIT_TRACE("CanvasSetMode", mode);
    if (canvas.drawing)
        canvas.mode = mode;
}

void CanvasSetPaper(int red, int green, int blue)
{
    KIT_TRACE("CanvasSetPaper", red, green, blue);
    if (canvas.drawing)
        canvas.paper = Rgb(red, green, blue);
}

void CanvasSetInk(int red, int green, int blue)
{
    KIT_TRACE("CanvasSetInk", red, green, blue);
    if (canvas.drawing)
        canvas.ink = Rgb(red, green, blue);
}

void CanvasMoveTo(int x, int y)
{
    KIT_TRACE("CanvasMoveTo", x, y);
    if (!canvas.drawing)
        return;
    canvas.x = x;
    canvas.y = y;
}

void CanvasText(const char* text)
{
    KIT_TRACE("CanvasText", text);
    uint16_t* pixels;
    int width, height;
    if (!text || !Target(&pixels, &width, &height))
        return;
    canvas.x += FontDrawText(pixels, width, height, canvas.x, canvas.y, text, FONT_DEFAULT_PIXELS,
                             canvas.ink, canvas.paper, canvas.mode == CANVAS_MODE_OPAQUE);
    if (canvas.sprite)
        canvas.sprite->version = NextPixelVersion(canvas.sprite->version); // quads made from it sample it afresh
}

uint32_t CanvasPixel(int x, int y)
{
    KIT_TRACE("CanvasPixel", x, y);
    uint16_t* pixels;
    int width, height;
    if (!Target(&pixels, &width, &height) || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return Widen565(pixels[(size_t)y * width + x]);
}
