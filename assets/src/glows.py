"""Spark glows (sprites 15..38) and the burst flash (sprite 39), computed.

Each glow is a radial light in one hue: a broad soft disc that keeps half its
light out to half its radius, a small rise in the middle, six or eight faint star
rays, and exact black before the edge (sparks are added onto the sky, so anything
left at the edges would show as a box). Writes sprite-N.ppm files for the encoder.
usage: glows.py OUTDIR
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "art"))
import pngio  # noqa: E402

# Halo colours in slot order. A burst spark is light in one hue from its middle to
# its edge: many of them overlap while a burst is tight, and whatever a spark adds
# to a channel its family does not own piles up into white. So the first glow of
# each family (the one bursts draw) keeps its minor channels low, and the
# minor channels of the others stay under half their main one. The cyan family
# keeps a cyan core under its three sky-blue halos. The last column is the
# light's strength: white adds to all three channels at once, so it is held lower.
FAMILIES = [
    ("blue", [(0, 62, 255), (40, 60, 255), (60, 30, 235)], None, 0.95),
    ("red", [(255, 58, 0), (255, 44, 0), (255, 80, 0)], None, 1.35),
    ("violet", [(205, 0, 255), (165, 20, 230), (255, 20, 215)], None, 1.0),
    ("green", [(80, 255, 0), (90, 255, 0), (20, 255, 30)], None, 1.2),
    ("cyan", [(0, 232, 255), (50, 200, 255), (110, 215, 255)], (0, 255, 235), 0.9),
    ("yellow", [(255, 225, 0), (215, 255, 0), (255, 195, 0)], None, 1.45),
    ("orange", [(255, 140, 0), (255, 140, 0), (255, 165, 0)], None, 1.4),
    ("white", [(255, 246, 200), (240, 240, 240), (232, 225, 255)], None, 1.4),
]

# Star rays per variant: six or eight, evenly spaced and faint, so every glow
# stays round; the three of a family still differ in sparkle.
RAY_COUNTS = (6, 8, 6)

# The glow reaches black at this radius: the square's edge pixels (whose centres
# lie 15.5 or more from the middle) get nothing.
EDGE = 15.2
LEVEL = 0.28         # the main channel of the broad light in the middle (1 = 255)
CORE = 0.09          # the hot middle on top of it, in the same hue
CORE_RADIUS = 2.0
SHELF = 0.45         # the share of the broad light that ends in a shoulder ...
SHELF_FROM = 6.0     # ... falling from here
SHELF_TO = 9.0       # to here; the rest fades slowly to the edge
# The glow a burst draws ends more of its light in the shoulder: the slow fade two and
# three cells out is what fills a letter's counters and the gaps between letters while
# the sparks are still close, so with less of it a word opens a little sooner. It keeps
# a faint bloom to the edge all the same.
BURST_SHELF = 0.55
RAY = 0.10           # strength of a ray next to the core
# The second and third glows of a family are only rocket heads and trails, which
# fly alone: they are brighter, with a hotter middle, so a rocket reads as a
# spark of fire with a tail and not as a dim patch.
# Their light stays flat further out and their middle is only a little hotter, so the
# beads of a trail, drawn 4 to 22 px wide a few pixels apart, run into one streak
# instead of a row of hot points; flat that far, they are held a little dimmer, so a
# head does not become a bright disc.
VARIANT_GAIN = (1.0, 1.2, 1.2)
VARIANT_CORE = (CORE, 0.24, 0.24)
VARIANT_SHELF = ((SHELF_FROM, SHELF_TO, BURST_SHELF), (9.0, 13.0, SHELF), (9.0, 13.0, SHELF))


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


def glow_light(r, core_share=CORE, shelf_from=SHELF_FROM, shelf_to=SHELF_TO, shelf_share=SHELF):
    """(core, halo) light at radius r. The halo is a broad soft disc that holds
    half its light out to half the edge, so a spark on screen is a patch of light
    several pixels across and not a bead; it is dim on its own and bright only
    where sparks gather. The core is a small rise in the middle that marks each
    spark's place without becoming a hot white point."""
    shelf = 1.0 - fade_out(r, shelf_from, shelf_to)
    halo = LEVEL * (shelf_share * (1.0 - shelf) + (1.0 - shelf_share) * max(0.0, 1.0 - (r / EDGE) ** 2))
    core = core_share * math.exp(-(r / CORE_RADIUS) ** 2)
    return core, halo


def glow_pixel(x, y, cx, cy, halo, core, rays, turn, strength, core_share, shelf):
    """halo and core are colours with their largest channel at 255; the light is
    those colours scaled, never mixed toward white."""
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    if r >= EDGE:
        return (0.0, 0.0, 0.0)
    core_light, halo_light = glow_light(r, core_share, *shelf)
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
    out = []
    for c_halo, c_core in zip(halo, core):
        out.append(strength * (core_light * c_core + (halo_light + ray_light) * c_halo))
    return tuple(out)


def render_glow(halo, core, rays, turn, strength, core_share, shelf, size=32, samples=4):
    cx = cy = size / 2.0
    pixels = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    v = glow_pixel(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples, cx, cy,
                                   halo, core, rays, turn, strength, core_share, shelf)
                    for i in range(3):
                        acc[i] += v[i]
            # Too bright a pixel is scaled down whole, so its hue holds where one
            # channel would clip.
            top = max(acc) / (samples * samples)
            scale = 255.0 / top if top > 255.0 else 1.0
            row.append(tuple(min(255, int(round(a * scale / (samples * samples)))) for a in acc))
        pixels.append(row)
    return pngio.Image(size, size, pixels)


class Lcg:
    """A tiny fixed generator, so the flash is the same on every Python."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return self.state / 0x7FFFFFFF


# The flash is first drawn 482 px wide, so its picture is 512 px: at least as large as it
# is shown, its thin rays are drawn and not stretched from a small picture into steps.
# It is laid out in units of a 128-pixel square, FLASH_SCALE pixels each.
FLASH_SIZE = 512
FLASH_SCALE = FLASH_SIZE / 128.0


def render_flash(size=FLASH_SIZE, samples=1):
    rng = Lcg(2027)
    rays = []
    count = 44
    for k in range(count):
        phi = (k + rng.next() * 0.7) * math.pi * 2 / count
        length = 34 + rng.next() * 30          # how far the ray reaches, pixels
        width = 0.5 + rng.next() * 0.45        # half-width, units of the 128 px layout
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
                    dx = (px + (sx + 0.5) / samples - cx) / FLASH_SCALE
                    dy = (py + (sy + 0.5) / samples - cy) / FLASH_SCALE
                    r = math.hypot(dx, dy)
                    window = smooth_window(r, 62.5)
                    if window == 0.0:
                        continue
                    disc = 1.0 / (1.0 + math.exp((r - 7.5) * 2.2))
                    glow = 0.45 * math.exp(-(r / 11.0) ** 2) + 0.15 * math.exp(-r / 12.0)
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
                    warm = (1.0, 0.95, 0.72)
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
                                strength * VARIANT_GAIN[variant], VARIANT_CORE[variant] / VARIANT_GAIN[variant],
                                VARIANT_SHELF[variant])
            pngio.write_ppm(os.path.join(out, "sprite-%d.ppm" % slot), image)
            slot += 1
    pngio.write_ppm(os.path.join(out, "sprite-39.ppm"), render_flash())


if __name__ == "__main__":
    main()
