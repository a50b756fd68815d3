"""The countdown's soft darkening (sprites 40..44), computed.

The screen is 5-6-5: a faint dark layer moves no 5-bit channel at all and a light one
moves green before red and blue, so a smooth darkening cannot be a stack of many
faint rectangles. Instead every pixel gets a whole number of layers, 0 to LEVELS,
each strong enough to move every channel of the room's wall; the number follows a
smooth fall-off from a rounded core and is dithered, so
neighbouring pixels differ by one layer at most and the mean darkening changes by
less than one per cent from one line of pixels to the next. Mask k is black where a
pixel gets k layers or more and white (the key) elsewhere; the show draws them all
at their own size, centred on the figures, each at its own opacity.
usage: shade.py OUTDIR
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "art"))
import pngio  # noqa: E402

FIRST_SPRITE = 40
LEVELS = 5             # masks; the show draws them at opacities 22, 22, 32, 20, 16: about 0.6 of the light left in the core
CORE = (140, 120)      # fully darkened: the figures "10" (130 x 110 px) and 5 px round them
BAND = 125             # the fall-off from the core to nothing, pixels
WIDTH, HEIGHT = CORE[0] + 2 * BAND, CORE[1] + 2 * BAND


def threshold(x, y):
    """The dither's threshold at (x, y), 0..1: an additive two-dimensional sequence, so
    every row and every column, not only every square, takes evenly spread thresholds;
    a row or column of the fall-off keeps its mean and shows no band of its own."""
    return (0.7548776662466927 * x + 0.5698402909980532 * y) % 1.0


def layers_at(x, y):
    """Layers for the pixel (x, y): LEVELS in the core, falling smoothly to 0."""
    dx = max(0.0, abs(x + 0.5 - WIDTH / 2) - CORE[0] / 2)
    dy = max(0.0, abs(y + 0.5 - HEIGHT / 2) - CORE[1] / 2)
    s = min(1.0, math.hypot(dx, dy) / BAND)
    return LEVELS * (1 - s * s * (3 - 2 * s))


def main():
    out = sys.argv[1]
    counts = [[math.floor(layers_at(x, y) + threshold(x, y)) for x in range(WIDTH)]
              for y in range(HEIGHT)]
    palette = [(255, 255, 255), (0, 0, 0)]
    for k in range(1, LEVELS + 1):
        indices = [[1 if n >= k else 0 for n in row] for row in counts]
        pngio.write_palette_png(os.path.join(out, "sprite-%d.png" % (FIRST_SPRITE + k - 1)),
                                WIDTH, HEIGHT, indices, palette, 2)


if __name__ == "__main__":
    main()
