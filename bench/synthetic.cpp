// synthetic.cpp -- made-up pictures for the benchmark and the drawing demo.
#include "bench/synthetic.h"
#include "kit/internal/groups.h"
#include "kit/quad.h"
#include "kit/sprite.h"
#include <cmath>

// Paints a round glow into sprite n and makes quad n from it, brightness falling with the square
// of the remaining distance to the rim: halfway out a quarter is left, in the corners nothing.
void SyntheticGlow(int n, int size, int r, int g, int b)
{
    kit::Sprite* s = kit::SpriteCreate(n, size, size, SPRITE_MODE_QUAD);
    float c = (size - 1) / 2.0f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
            float k = d >= 1 ? 0 : (1 - d) * (1 - d);
            s->pixels[y * size + x] = kit::Pack565((int)(r * k), (int)(g * k), (int)(b * k));
        }
    QuadCreate(n, n);
}
