// snowfall.h -- snow in three depth layers over the landscape of the first two scenes.
#pragma once
#include <cstdint>

#define SNOWFLAKE_COUNT       401  // flakes created at start-up
#define SNOWFLAKE_FIRST_SPRITE 256 // sprites 256..267 hold the flakes

struct Snowflake {
    float x;             // left edge of the flake's sprite, screen pixels
    float y;             // top edge
    int16_t layer;       // 1 far, 2 middle, 3 near; 0 only before the first respawn
    int16_t spriteOffset;// drawn with sprite 256 + spriteOffset, 0..11
    float drift;         // constant sideways speed, pixels per frame
    float fall;          // downward speed, pixels per frame
    float phase;         // sway angle, radians
    float phaseStep;     // sway angle added per frame
    float amplitude;     // sway amplitude, pixels per frame
};

extern Snowflake snowflakes[SNOWFLAKE_COUNT]; // in creation order
extern int snowflakeCount;                    // records appended so far
extern int currentSnowflake;                  // the flake being visited

int  SnowflakeAppend();    // appends a zero record and makes it the current flake; its index
void SnowflakeRespawn();   // new layer, sprite, position and motion for the current flake
void SnowfallStep();       // one frame: moves and draws flakes 0..trunc(snowLevel)
void SnowfallReset();      // no flakes, as at program start
