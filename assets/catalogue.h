// catalogue.h -- every numbered sprite, quad, sound and music slot of the show, and
// the loading of the pictures compiled into the program.
#pragma once
#include <cstddef>

// ---- Sprites ----
#define SPRITE_LANDSCAPE        0    // the distant winter cabin, 800 x 510
#define SPRITE_PARTY_ROOM       2    // the party room, 800 x 600
#define SPRITE_CLOCK_FACE       3    // --midnight: the room's clock face without its hands, 48 x 48
#define SPRITE_CLOCK_INK        4    // --midnight: the brown the clock's hands are drawn in, 8 x 8
#define SPRITE_BLACK            11   // black square 128 x 128, texture of the fade quad
#define SPRITE_SPARK_FIRST      15   // 24 spark glows 15..38, 32 x 32
#define SPRITE_SPARK_LAST       38
#define SPRITE_FLASH            39   // the burst flash, 128 x 128
#define SPRITE_SHADE_FIRST      40   // --midnight: the countdown's darkening, masks 40..44, 390 x 370
#define SPRITE_SHADE_LAST       44
#define SPRITE_CABIN            100  // the close cabin below y 214, 800 x 386
#define SPRITE_CABIN_LEFT_FIR   101  // the left fir's top, 120 x 144
#define SPRITE_CABIN_ROOF       102  // the roof crest and chimney, 299 x 97
#define SPRITE_CABIN_RIGHT_FIR  103  // the right fir's top, 123 x 136
#define SPRITE_SNOW_FIRST       256  // snowflakes 256..267
#define SPRITE_SNOW_LAST        267
#define SPRITE_BOTTLE_FIRST     270  // bottle-neck frames 270..273, 77 x 88
#define SPRITE_BOTTLE_OPEN      274  // the opened neck
#define SPRITE_CORK             275  // the cork, 64 x 64

// ---- Quads ----
#define QUAD_FADE               0    // the black overlay, from sprite 11
#define QUAD_CORK               333  // the flying cork, from sprite 275
#define QUAD_CLOCK_INK          334  // --midnight: one pixel of a clock hand, from sprite 4
// --midnight: quads 40..44 are the darkening masks, each from the sprite of its number

// ---- Sounds and music ----
#define SOUND_POP               10   // the cork's pop
#define SOUND_TICK              11   // --midnight: each second of the countdown
#define SOUND_CHIME             12   // --midnight: the chord at midnight itself
#define MUSIC_SOUNDTRACK        1

void LoadAssets();  // every sprite and quad, filtering on, then the burst patterns
void LoadMidnightAssets(); // --midnight alone: the clock's face and ink, the darkening masks, and their quads
const void* ProgramIconPng(size_t* size); // the window icon, a whole 32 x 32 PNG file compiled in; nullptr without one
