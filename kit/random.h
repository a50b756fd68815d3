// random.h -- the show's one random generator: a fixed algorithm, the same numbers everywhere.
#pragma once
#include <cstdint>

// ---- Random ----
int  RandomUpTo(int n);                                         // uniform whole number 0..n, both ends included; 0 when n <= 0
void RandomReseed(uint32_t seed);                               // fixes the sequence that follows
