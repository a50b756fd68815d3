// quad.h -- textured rectangles made from mode-4 sprites: stretched, keyed, blended.
#pragma once

#define BLEND_ONE          2  // factor 1
#define BLEND_SRC_ALPHA    5  // factor alpha / 255
#define BLEND_INV_SRC_ALPHA 6 // factor (255 - alpha) / 255

// ---- Quads: services and objects ----
int  QuadInit();                                                // nonzero on success
int  QuadCreate(int q, int sprite);                             // from a mode-4 sprite, sharing its pixels and key; 0 on failure
void QuadSetFiltering(int on);                                  // 1: bilinear sampling from now on; 0: nearest

// ---- Quads: drawing ----
void QuadBegin();                                               // start a batch; blend reset to 5, 6
void QuadEnd();                                                 // end the batch
void QuadSetBlend(int source, int dest);                        // factors 2 one, 5 source alpha, 6 inverse source alpha
void QuadSetSize(int q, int width, int height);                 // drawn size in pixels
void QuadDraw(int q, int x, int y, int alpha);                  // top-left (x, y); opacity alpha & 255; key texels transparent
