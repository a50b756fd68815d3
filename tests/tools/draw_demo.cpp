// draw_demo.cpp -- draws a night scene offscreen with sprites and quads (keyed
// blits, a stretched bilinear quad, additive sparks, a half-faded band, text)
// and writes the screen as an 800 x 600 PNG: draw_demo OUT.png
#include "kit/canvas.h"
#include "kit/internal/groups.h"
#include "kit/kit.h"
#include "kit/quad.h"
#include "kit/sprite.h"
#include "kit/video.h"
#include "bench/synthetic.h"
#include "kit/png_write.h"
#include <cmath>
#include <cstdio>



int main(int argc, char** argv)
{
    const char* out = argc > 1 ? argv[1] : "draw_demo.png";
    kit::OffscreenBegin(kit::OffscreenOptions());
    if (!VideoInit() || !QuadInit() || !VideoOpenScreen(800, 600, 16, "demo"))
        return 1;
    VideoClear(7, 16, 93);

    // Ground: a plain blit of a snowy gradient.
    kit::Sprite* ground = kit::SpriteCreate(1, 800, 200, SPRITE_MODE_PLAIN);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 800; x++)
            ground->pixels[y * 800 + x] = kit::Pack565(150 + y / 4, 180 + y / 4, 200 + y / 5);
    SpriteDraw(1, 0, 400);

    // Fir trees: keyed blits of a triangle on black, the last one half off the right edge.
    kit::Sprite* fir = kit::SpriteCreate(2, 60, 100, SPRITE_MODE_PLAIN);
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 60; x++)
            if (std::abs(x - 30) < y * 30 / 100 + 1)
                fir->pixels[y * 60 + x] = kit::Pack565(20, 90 + (x * 7 + y * 3) % 40, 40);
    for (int i = 0; i < 6; i++)
        SpriteDrawKeyed(2, 40 + i * 140, 320 + (i % 2) * 20);
    SpriteDrawKeyed(2, 770, 300);

    // A 4 x 4 checker texture stretched bilinearly (left) and nearest (right).
    kit::Sprite* checker = kit::SpriteCreate(3, 4, 4, SPRITE_MODE_QUAD);
    for (int i = 0; i < 16; i++)
        checker->pixels[i] = ((i % 4) + (i / 4)) % 2 ? kit::Pack565(255, 200, 40) : kit::Pack565(40, 60, 220);
    QuadCreate(3, 3);
    QuadSetFiltering(1);
    QuadBegin();
    QuadSetSize(3, 160, 160);
    QuadDraw(3, 20, 20, 255);
    QuadSetFiltering(0);
    QuadDraw(3, 200, 20, 255);
    QuadEnd();

    // Additive sparks in a ring, and a flash, over the sky.
    SyntheticGlow(15, 32, 255, 80, 60);
    SyntheticGlow(16, 32, 80, 160, 255);
    SyntheticGlow(39, 128, 255, 255, 255);
    QuadSetFiltering(1);
    QuadBegin();
    QuadSetBlend(BLEND_ONE, BLEND_ONE);
    QuadSetSize(39, 200, 200);
    QuadDraw(39, 500, 60, 255);
    for (int i = 0; i < 120; i++) {
        float a = i * 6.2831853f / 120;
        int q = 15 + i % 2;
        QuadSetSize(q, 24, 24 - (i % 4) * 3);
        QuadDraw(q, 588 + (int)(150 * std::cos(a)), 148 + (int)(110 * std::sin(a)), 255);
    }
    QuadEnd();

    // A black overlay at half opacity across the lower band.
    kit::Sprite* black = kit::SpriteCreate(11, 128, 128, SPRITE_MODE_QUAD);
    (void)black;
    SpriteSetKeyColour(11, 255, 255, 255);
    QuadCreate(0, 11);
    QuadBegin();
    QuadSetSize(0, 800, 100);
    QuadDraw(0, 0, 500, 128);
    QuadEnd();

    if (CanvasBegin(CanvasOfScreen())) {
        CanvasSetMode(CANVAS_MODE_OPAQUE);
        CanvasSetPaper(0, 0, 0);
        CanvasSetInk(255, 255, 255);
        CanvasMoveTo(4, 4);
        CanvasText("FPS: 75");
        CanvasEnd();
    }
    bool ok = kit::WritePng565(out, kit::ScreenPixels(), 800, 600);
    KitShutdown();
    kit::OffscreenEnd();
    std::printf("%s %s\n", ok ? "wrote" : "could not write", out);
    return ok ? 0 : 1;
}
