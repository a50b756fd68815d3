// reference_quad.h -- the quad drawing rule written plainly, one screen pixel at
// a time, so the kit's cached and vectorised renderer can be checked against it.
#pragma once
#include <cstdint>

struct ReferenceTexture {
    int width = 0, height = 0;
    const uint16_t* pixels = nullptr; // 5-6-5, rows top to bottom
    uint16_t key = 0;                 // texels of this value are transparent
};

// Draws a width x height quad with its top-left at (x, y) onto a 5-6-5 screen.
// source, dest: blend factor codes 1 zero, 2 one, 5 source alpha, 6 inverse.
void ReferenceQuadDraw(uint16_t* screen, int screenWidth, int screenHeight, const ReferenceTexture& texture,
                       int x, int y, int width, int height, int alpha, int source, int dest, bool bilinear);
