"""Spark glows (sprites 15..38) and the burst flash (sprite 39), computed.

Each glow is a radial light: a near-white core a few pixels across, a coloured
halo that falls to exact black well inside the square (sparks are added onto
the sky, so anything left at the edges would show as a box), and a few faint
star rays. Writes sprite-N.ppm files for the encoder.
usage: glows.py OUTDIR
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "art"))
import pngio  # noqa: E402

# Halo colours in slot order; the core is white with a touch of the halo.
# The cyan family keeps a cyan core under its three sky-blue halos.
FAMILIES = [
    ("blue", [(30, 112, 255), (50, 70, 255), (35, 30, 210)], None),
    ("red", [(255, 50, 120), (255, 35, 35), (255, 85, 10)], None),
    ("violet", [(175, 90, 255), (150, 40, 215), (255, 30, 235)], None),
    ("green", [(170, 240, 50), (50, 215, 70), (20, 255, 20)], None),
    ("cyan", [(0, 178, 255), (70, 200, 255), (150, 222, 255)], (170, 255, 255)),
    ("yellow", [(255, 248, 30), (210, 255, 40), (255, 212, 0)], None),
    ("orange", [(255, 72, 20), (255, 128, 0), (255, 168, 0)], None),
    ("white", [(255, 235, 200), (235, 235, 235), (225, 215, 255)], None),
]

RAY_COUNTS = (6, 4, 8)  # per variant, so the three of a family differ in sparkle too


def smooth_window(r, end):
    """1 at the centre, 0 from radius end on, with a soft shoulder."""
    if r >= end:
        return 0.0
    t = r / end
    return (1.0 - t * t) ** 2


def glow_pixel(x, y, cx, cy, halo, core, rays, turn):
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    window = smooth_window(r, 13.5)
    if window == 0.0:
        return (0.0, 0.0, 0.0)
    core_light = math.exp(-(r / 1.55) ** 2) * 1.15
    halo_light = (0.9 * math.exp(-(r / 4.6) ** 2) + 0.4 * math.exp(-r / 3.5)) * window
    angle = math.atan2(dy, dx)
    ray_light = 0.0
    for k in range(rays):
        phi = turn + k * math.pi * 2 / rays
        along = r * math.cos(angle - phi)
        if along <= 0:
            continue
        across = r * math.sin(angle - phi)
        ray_light += math.exp(-(across / 0.6) ** 2) * math.exp(-along / 7.0) * 0.5
    ray_light *= window
    out = []
    for c_halo, c_core in zip(halo, core):
        v = c_core * core_light + c_halo * halo_light + (0.45 * c_halo + 0.55 * c_core) * ray_light
        out.append(v)
    return tuple(out)


def render_glow(halo, core, rays, turn, size=32, samples=4):
    cx = cy = size / 2.0
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    v = glow_pixel(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples, cx, cy,
                                   halo, core, rays, turn)
                    for i in range(3):
                        acc[i] += v[i]
            row.append(tuple(min(255, int(round(a / (samples * samples)))) for a in acc))
        pixels.append(row)
    return pngio.Image(size, size, pixels)


class Lcg:
    """A tiny fixed generator, so the flash is the same on every Python."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x7FFFFFFF


def render_flash(size=128, samples=2):
    rng = Lcg(2027)
    rays = []
    count = 44
    for k in range(count):
        phi = (k + rng.next() * 0.7) * math.pi * 2 / count
        length = 34 + rng.next() * 30          # how far the ray reaches, pixels
        width = 0.35 + rng.next() * 0.45       # half-width, pixels
        strength = 0.35 + rng.next() * 0.65
        rays.append((phi, length, width, strength))
    cx = cy = size / 2.0
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    dx = px + (sx + 0.5) / samples - cx
                    dy = py + (sy + 0.5) / samples - cy
                    r = math.hypot(dx, dy)
                    window = smooth_window(r, 62.5)
                    if window == 0.0:
                        continue
                    disc = 1.0 / (1.0 + math.exp((r - 7.5) * 2.2))
                    glow = 0.55 * math.exp(-(r / 13.0) ** 2) + 0.18 * math.exp(-r / 14.0)
                    angle = math.atan2(dy, dx)
                    ray = 0.0
                    for phi, length, width, strength in rays:
                        d = math.remainder(angle - phi, math.pi * 2)
                        if abs(d) > 0.5:
                            continue
                        across = r * math.sin(d)
                        fade = math.exp(-(r / length) ** 2 * 1.6)
                        ray += strength * math.exp(-(across / width) ** 2) * fade
                    ray *= window
                    glow *= window
                    warm = (1.0, 0.97, 0.88)
                    for i in range(3):
                        acc[i] += 255 * (disc * 1.2 + (glow + ray) * warm[i])
            row.append(tuple(min(255, int(round(a / (samples * samples)))) for a in acc))
        pixels.append(row)
    return pngio.Image(size, size, pixels)


def main():
    out = sys.argv[1]
    slot = 15
    for _, halos, core_tint in FAMILIES:
        for variant, halo in enumerate(halos):
            tint = core_tint or halo
            core = tuple(0.8 * 255 + 0.2 * c for c in tint)
            image = render_glow(halo, core, RAY_COUNTS[variant], 0.3 + 0.5 * variant)
            pngio.write_ppm(os.path.join(out, "sprite-%d.ppm" % slot), image)
            slot += 1
    pngio.write_ppm(os.path.join(out, "sprite-39.ppm"), render_flash())


if __name__ == "__main__":
    main()
