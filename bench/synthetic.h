// synthetic.h -- made-up pictures of the show's sizes for the benchmark and the drawing demo.
#pragma once

// A glow in sprite and quad n: a bright centre fading to a black (keyed) border.
void SyntheticGlow(int n, int size, int r, int g, int b);
