// canvas.cpp -- 2-D drawing targets: the screen or a sprite, text drawn into
// them with the desktop font, and pixels read back widened to 0x00BBGGRR.
//
// Handles: 1 is the screen; sprite slot n is -1 - n, so every slot has its own
// nonzero handle. A handle is checked when drawing begins: a sprite handle
// whose slot is empty by then, or the screen's before it is open, fails.
#include "kit/canvas.h"
#include "kit/internal/groups.h"
#include "kit/internal/kit_state.h"
#include "kit/internal/sprite_store.h"
#include "kit/internal/trace.h"

namespace kit {

#define CANVAS_SCREEN 1

void CanvasReset()
{
    groups.canvas.drawing = false;
    groups.canvas.sprite.reset();
    groups.canvas.mode = CANVAS_MODE_OPAQUE;
    groups.canvas.ink = 0xFFFFFF;
    groups.canvas.paper = 0;
    groups.canvas.x = groups.canvas.y = 0;
}

// The target's pixels, or false when no drawing is going on.
static bool Target(uint16_t** pixels, int* width, int* height)
{
    if (!groups.canvas.drawing)
        return false;
    if (groups.canvas.sprite) {
        *pixels = groups.canvas.sprite->pixels.data();
        *width = groups.canvas.sprite->width;
        *height = groups.canvas.sprite->height;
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
    groups.canvas.drawing = false;
    groups.canvas.sprite.reset();
    if (handle == CANVAS_SCREEN) {
        groups.canvas.drawing = Screen() != nullptr;
    } else if (handle < 0) {
        groups.canvas.sprite = SpriteShared(-1 - handle);
        groups.canvas.drawing = groups.canvas.sprite != nullptr;
    }
    return groups.canvas.drawing;
}

void CanvasEnd()
{
    KIT_TRACE("CanvasEnd");
    groups.canvas.drawing = false;
    groups.canvas.sprite.reset();
}

void CanvasSetMode(int mode)
{
    KIT_TRACE("CanvasSetMode", mode);
    if (groups.canvas.drawing)
        groups.canvas.mode = mode;
}

void CanvasSetPaper(int red, int green, int blue)
{
    KIT_TRACE("CanvasSetPaper", red, green, blue);
    if (groups.canvas.drawing)
        groups.canvas.paper = Rgb(red, green, blue);
}

void CanvasSetInk(int red, int green, int blue)
{
    KIT_TRACE("CanvasSetInk", red, green, blue);
    if (groups.canvas.drawing)
        groups.canvas.ink = Rgb(red, green, blue);
}

void CanvasMoveTo(int x, int y)
{
    KIT_TRACE("CanvasMoveTo", x, y);
    if (!groups.canvas.drawing)
        return;
    groups.canvas.x = x;
    groups.canvas.y = y;
}

void CanvasText(const char* text)
{
    KIT_TRACE("CanvasText", text);
    uint16_t* pixels;
    int width, height;
    if (!text || !Target(&pixels, &width, &height))
        return;
    KitState::Canvas& canvas = groups.canvas;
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
