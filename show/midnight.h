// midnight.h -- the cork at midnight: the snowfall holds until the rest of the sequence
// would pop the cork at local midnight, measured against the clock at whatever rate the
// display presents; the last ten seconds before the pop are counted down.
#pragma once
#include <cstdint>
#include <string>

#define MIDNIGHT_REST_FRAMES 650   // scene 2 (125) and scene 3 (525): from the hold's end to the pop
#define MIDNIGHT_LEAD_FRAMES 2251  // frames from the start of the show to the pop without a hold
#define COUNTDOWN_MS         10000 // the countdown's length before the pop

extern int midnightMode;           // 1 with --midnight (not reset with the show's state)

// At the start of the frame loop: aims at the next local midnight, or, when that is
// too close for the sequence, turns the hold off and returns a one-line notice.
std::string MidnightBegin();
// When the cork will pop, seen from `nowMs`: "the cork pops at 00:00, in 7 h 59 min";
// empty when midnight is too close for the hold.
std::string MidnightWhen(int64_t nowMs);
void MidnightClockStep();          // every pass, before the scene: the clock of this pass
void MidnightCountdownStep();      // every pass, after the scene: the figures in the last ten seconds
bool MidnightHolding();            // scene 1 at its end: the snowfall must go on
