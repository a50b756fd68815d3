// shared_state.cpp -- the values the scenes and the effects share, and their helpers.
#include "common/shared_state.h"
#include <cmath>

float snowLevel;
int32_t sparkBlendSource, sparkBlendDest;
std::string yearText;

int RoundToInt(float value)
{
    return (int)std::nearbyint(value);
}

float Sine(float angle)
{
    return (float)std::sin((double)angle);
}
