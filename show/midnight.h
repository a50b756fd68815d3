// midnight.h -- the cork at midnight: the snowfall holds until the rest of the sequence
// would pop the cork at local midnight, measured against the clock at whatever rate the
// display presents; the last ten seconds before the pop are counted down.
#pragma once
#include "show/state.h" // midnightMode
#include <cstdint>
#include <string>

#include "show/scenes.h"

// Frames of scene 2: the overlay from clear (the end of scene 1) to done.
constexpr int SnowFadeOutFrames()
{
    int frames = 0;
    for (float fade = 0.0f; !(fade >= FADE_DONE); fade = fade + FADE_OUT_STEP)
        frames++;
    return frames;
}

// Frames of scene 3, up to and with the one that pops the cork: its handler's counters.
constexpr int BottleFrames()
{
    int wait = 0, tick = 0, neck = 0, cycles = 0;
    for (int frame = 1;; frame++) {
        if (++wait <= BOTTLE_PAUSE_FRAMES)
            continue;
        if (tick > BOTTLE_TICK_LIMIT) {
            tick = 0;
            if (++neck > BOTTLE_LAST_NECK) {
                neck = 0;
                cycles++;
            }
            if (cycles > BOTTLE_CYCLES)
                return frame;
        }
        tick++;
    }
}

#define MIDNIGHT_REST_FRAMES (SnowFadeOutFrames() + BottleFrames())     // from the hold's end to the pop
#define MIDNIGHT_LEAD_FRAMES (SNOWFALL_FRAMES + 1 + MIDNIGHT_REST_FRAMES) // from the start of the show to the pop without a hold
static_assert(SnowFadeOutFrames() == 125 && BottleFrames() == 525, "the scenes' lengths as the show plays them");
static_assert(MIDNIGHT_LEAD_FRAMES == 2251, "the pop's frame without a hold");
#define COUNTDOWN_MS         10000 // the countdown's length before the pop


// At the start of the frame loop: aims at the next local midnight, or, when that is
// too close for the sequence, turns the hold off and returns a one-line notice.
std::string MidnightBegin();
// When the cork will pop, seen from `nowMs`: "the cork pops at 00:00, in 7 h 59 min";
// empty when midnight is too close for the hold.
std::string MidnightWhen(int64_t nowMs);
void MidnightClockStep();          // every pass, before the scene: the clock of this pass
void MidnightCountdownStep();      // every pass, after the scene: the figures in the last ten seconds
bool MidnightHolding();            // scene 1 at its end: the snowfall must go on
