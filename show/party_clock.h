// party_clock.h -- with --midnight the party room's clock shows the local time: its face
// painted without hands, and hands drawn over it at the hour and minute of the clock.
#pragma once
#include <cstdint>

// The hands' angles, degrees clockwise from twelve, at a local time of day.
void PartyClockAngles(int hour, int minute, int second, int milliseconds, double* hourHand, double* minuteHand);
// The face and the hands at the local time now, over the room just drawn.
void PartyClockDraw();
