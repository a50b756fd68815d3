// shared_state.h -- the program-wide values that both the scenes and the effects read,
// and the two number helpers they share; below show/ and effects/, so neither reaches
// into the other for them.
#pragma once
#include <cstdint>
#include <string>

extern float snowLevel;          // the snowfall animates flakes 0..trunc(snowLevel)
extern int32_t sparkBlendSource; // blend factors of every firework quad (2: one, additive)
extern int32_t sparkBlendDest;
extern std::string yearText;     // the local year, four digits

// Rounds a real to the nearest whole number, ties to even, as every position, size,
// opacity, pan and rate handed to the kit is rounded.
int RoundToInt(float value);

// The sine of a real, taken in double precision and stored as a 32-bit float, so the
// sway does not hang on the last bit of a single-precision sine routine.
float Sine(float angle);
