// sprite.h -- numbered pictures in 5-6-5 with a key colour, decoded from PNG or JPEG.
#pragma once
#include <cstddef>

#define SPRITE_MODE_PLAIN 0   // a picture for 2-D drawing
#define SPRITE_MODE_QUAD  4   // a picture that can also be a quad's texture

// ---- Sprites: loading ----
int  SpriteLoadMemory(int n, const void* bytes, size_t size, int mode); // complete PNG or JPEG file in memory; 0 and an empty slot on failure
int  SpriteLoadFile(int n, const char* path, int mode);         // the same from a file
void SpriteSetKeyColour(int n, int red, int green, int blue);   // pixels equal to it in 5-6-5 are transparent

// ---- Sprites: drawing on the back buffer ----
void SpriteDraw(int n, int x, int y);                           // every pixel copied; top-left (x, y), clipped
void SpriteDrawKeyed(int n, int x, int y);                      // key-coloured pixels skipped

// ---- Sprites: queries ----
int  SpriteWidthOf(int n);                                      // pixels; 0 for an empty slot
int  SpriteHeightOf(int n);                                     // pixels; 0 for an empty slot
