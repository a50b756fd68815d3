"""Spark glows (sprites 15..38) and the burst flash (sprite 39), computed.

Each glow is a radial light: a hot pale point in its own hue at the middle, a
broad coloured bloom that still holds a tenth of the peak ten pixels out and
then falls to exact black before the edge (sparks are added onto the sky, so
anything left at the edges would show as a box), and six or eight faint star
rays. Writes sprite-N.ppm files for the encoder.
usage: glows.py OUTDIR
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "art"))
import pngio  # noqa: E402

# Halo colours in slot order. They are added onto a deep blue sky, which lifts
# every channel's floor to its blue; so the warm families carry no blue and
# enough green beside their red that the sum still reads red, orange or yellow, and
# the halo is strong enough to outshine the sky where sparks overlap.
# The cyan family keeps a cyan core under its three sky-blue halos. The last
# column is the halo's strength: white adds to all three channels at once, so
# its halo is held lower or overlapping white sparks would merge into one mass.
FAMILIES = [
    ("blue", [(40, 120, 255), (55, 75, 255), (60, 40, 235)], None, 1.0),
    ("red", [(255, 88, 18), (255, 56, 0), (255, 100, 0)], None, 1.0),
    ("violet", [(190, 80, 255), (165, 30, 230), (255, 35, 220)], None, 1.0),
    ("green", [(160, 255, 0), (70, 255, 0), (25, 255, 25)], None, 1.0),
    ("cyan", [(0, 190, 255), (60, 210, 255), (140, 225, 255)], (150, 255, 255), 1.0),
    ("yellow", [(255, 225, 0), (215, 255, 0), (255, 205, 0)], None, 1.0),
    ("orange", [(255, 145, 0), (255, 160, 0), (255, 180, 0)], None, 1.0),
    ("white", [(255, 232, 200), (235, 235, 235), (225, 215, 255)], None, 0.8),
]

# Star rays per variant: six or eight, evenly spaced and faint, so every glow
# stays round; the three of a family still differ in sparkle.
RAY_COUNTS = (6, 8, 6)

# The glow reaches black at this radius: the square's edge pixels (whose centres
# lie 15.5 or more from the middle) get nothing.
EDGE = 15.2
HALO_INNER = 0.42    # the bright inner halo's share of the light in the middle
INNER_RADIUS = 3.5   # its width
HALO_TAIL = 0.50     # the long faint bloom's share
TAIL_RADIUS = 6.5    # where the bloom has fallen to half
RAY = 0.14           # strength of a ray next to the core
WHITE_CORE = 0.94    # how far the hot middle is mixed toward white


def full(colour):
    """The colour scaled so its largest channel is 255."""
    top = max(colour)
    return tuple(255.0 * c / top for c in colour)


def smooth_window(r, end):
    """1 at the centre, 0 from radius end on, with a soft shoulder."""
    if r >= end:
        return 0.0
    t = r / end
    return (1.0 - t * t) ** 2


def fade_out(r, start, end):
    """1 up to start, then a smooth step down to 0 at end."""
    if r <= start:
        return 1.0
    if r >= end:
        return 0.0
    t = (r - start) / (end - start)
    return 1.0 - t * t * (3.0 - 2.0 * t)


def glow_light(r):
    """(core, halo) light at radius r; they sum to 1 in the middle. The core is a
    tight hot point, so a quad drawn smaller samples it off its peak and a
    spreading burst dims. The halo is a bright inner part that keeps a one-cell
    gap between strokes of a word open while the burst is still tight, and a
    faint bloom with a long tail, still a tenth of the peak ten pixels out, that
    fades to black before the edge."""
    halo = (HALO_INNER * math.exp(-(r / INNER_RADIUS) ** 2)
            + HALO_TAIL / (1.0 + (r / TAIL_RADIUS) ** 2) * fade_out(r, 10.5, EDGE))
    core = (1.0 - HALO_INNER - HALO_TAIL) * math.exp(-(r / 1.3) ** 2)
    return core, halo


def glow_pixel(x, y, cx, cy, halo, core, rays, turn, strength):
    """halo and core are colours with their largest channel at 255. Light is
    added in the same hue or mixed with white, and the sum stays at or under 255
    but where a ray meets the middle, so the hue holds from the hot middle to the
    faint edge."""
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    if r >= EDGE:
        return (0.0, 0.0, 0.0)
    core_light, halo_light = glow_light(r)
    halo_light *= strength
    angle = math.atan2(dy, dx)
    ray_light = 0.0
    for k in range(rays):
        phi = turn + k * math.pi * 2 / rays
        along = r * math.cos(angle - phi)
        if along <= 0:
            continue
        across = r * math.sin(angle - phi)
        ray_light += math.exp(-(across / 0.55) ** 2) * math.exp(-along / 5.0) * RAY
    ray_light *= fade_out(r, 2.0, EDGE - 2.0)
    # Only the very middle is mixed toward white, and evenly, so the pale part
    # is the hot point of the spark and the rest carries the hue at full strength.
    white = WHITE_CORE * math.exp(-(r / 1.45) ** 4)
    light = core_light + halo_light
    out = []
    for c_halo, c_core in zip(halo, core):
        c = c_halo + (c_core - c_halo) * core_light / light
        out.append(light * (c + (255.0 - c) * white) + c_halo * ray_light)
    return tuple(out)


def render_glow(halo, core, rays, turn, strength, size=32, samples=4):
    cx = cy = size / 2.0
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    v = glow_pixel(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples, cx, cy,
                                   halo, core, rays, turn, strength)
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
    for _, halos, core_tint, strength in FAMILIES:
        for variant, halo in enumerate(halos):
            image = render_glow(full(halo), full(core_tint or halo), RAY_COUNTS[variant], 0.3 + 0.5 * variant,
                                strength)
            pngio.write_ppm(os.path.join(out, "sprite-%d.ppm" % slot), image)
            slot += 1
    pngio.write_ppm(os.path.join(out, "sprite-39.ppm"), render_flash())


if __name__ == "__main__":
    main()
