// snowfall.cpp -- the snowflakes: their respawn with its fixed order of random draws,
// and one frame of falling, swaying and drawing.
#include "effects/snowfall.h"
#include "kit/random.h"
#include "kit/sprite.h"
#include "common/screen.h"
#include "common/shared_state.h"
#include <cmath>
#include <cstring>

// Keeps a fixed pool of snowflakes falling and swaying, and sends each back to the top once it
// passes the limit of its layer. SnowfallStep draws a flake, then either moves it or has
// SnowflakeRespawn redraw its properties. The respawn works on currentSnowflake, so that index
// must be set first; a newly appended flake needs one too, since its zero layer has no limit and
// no motion.
Snowflake snowflakes[SNOWFLAKE_COUNT];
int snowflakeCount;
int currentSnowflake;

// Below these y values a flake of layer 1, 2, 3 is reborn at the top.
static const float layerLimit[4] = {0.0f, 530.0f, 555.0f, 600.0f};

int SnowflakeAppend()
{
    if (snowflakeCount >= SNOWFLAKE_COUNT)
        return -1;
    snowflakes[snowflakeCount] = Snowflake{};
    currentSnowflake = snowflakeCount;
    return snowflakeCount++;
}

void SnowflakeRespawn()
{
    Snowflake& f = snowflakes[currentSnowflake];
    int16_t layer;
    // Draws again until the layer changes, so a flake never returns in the layer it left.
    do
        layer = (int16_t)(RandomUpTo(2) + 1);
    while (layer == f.layer);

    if (layer == 1)
        f.spriteOffset = (int16_t)RandomUpTo(2);
    else if (layer == 2)
        f.spriteOffset = (int16_t)(3 + RandomUpTo(3));
    else
        f.spriteOffset = (int16_t)(7 + RandomUpTo(4));

    f.x = (float)(RandomUpTo(832) - 32);
    f.y = (float)(-RandomUpTo(10));
    f.layer = layer;

    float size = (float)layer / 6.0f + (float)RandomUpTo(5) / 15.0f;
    f.drift = size * (float)(RandomUpTo(2) - 1);
    // Nearer layers fall faster: 1.2 to 1.6 pixels a frame for layer 1, 3.6 to 4.0 for layer 3.
    f.fall = (float)layer * 1.2f + (float)RandomUpTo(10) / 25.0f;
    f.phase = (float)RandomUpTo(10) / 500.0f;
    f.amplitude = (float)RandomUpTo(10) / 30.0f + (layer == 1 ? 0.3f : 0.5f);
    f.phaseStep = (float)RandomUpTo(10) / 100.0f + 0.01f;
}

void SnowfallStep()
{
    // The level is the last index, not a count: 0 still runs one flake. Flakes above it stay
    // frozen where they are until the level rises.
    int last = (int)snowLevel; // trunc
    for (int i = 0; i <= last && i < snowflakeCount; i++) {
        currentSnowflake = i;
        Snowflake& f = snowflakes[i];
        if (f.x > -5.0f && f.x < (float)SCREEN_WIDTH && f.y > -5.0f && f.y < (float)SCREEN_HEIGHT)
            SpriteDrawKeyed(SNOWFLAKE_FIRST_SPRITE + f.spriteOffset, RoundToInt(f.x), RoundToInt(f.y));

        if (f.layer >= 1 && f.layer <= 3 && f.y > layerLimit[f.layer]) {
            SnowflakeRespawn();
            continue;
        }
        f.y += f.fall;
        f.x = (f.x + f.amplitude * Sine(f.phase)) + f.drift;
        f.phase += f.phaseStep;
    }
}

void SnowfallReset()
{
    std::memset(snowflakes, 0, sizeof snowflakes);
    snowflakeCount = 0;
    currentSnowflake = 0;
}
