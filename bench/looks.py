"""Figures for how the fireworks look, from the offscreen renderer's output.

usage:
  looks.py sparks IMAGES_DIR            half-light radius of the burst sparks on screen
  looks.py sky PNG_DIR                  faint/bright area ratio and near-white share of the
                                        lit sky over the fireworks frames in PNG_DIR
  looks.py night IMAGES_DIR             window against snow, snowflake and spark contrast
  looks.py words TRACE PATTERNS PNG_DIR [BACKDROP_PNG_DIR]
                                        how long each message word stays a white blob
  looks.py party IMAGES_DIR             the candles' pool of light against the far wall, the
                                        distant snowman's light and shade
  looks.py cork IMAGES_DIR PNG_DIR      how much of the flying cork's outline is anti-aliased,
                                        over the frames 2252..2266 in PNG_DIR
  looks.py countdown TRACE FRAME IMAGES_DIR [SHADED BARE...]
                                        the countdown's darkening in FRAME of a --midnight
                                        trace, over an even grey; and in a rendered frame
                                        against the same backdrop without it
  looks.py clock PNG...                 what the party room's clock reads in each frame
  looks.py legible TRACE PATTERNS PNG_DIR [PHRASE|PHRASE...]
                                        how long OCR (tesseract) reads each message word
                                        from the added light; the phrases default to the
                                        show's own words, a greeting's are given

Added light is a frame minus the backdrop, the backdrop being each pixel's darkest value
over the frames given (the fireworks backdrop does not move once faded in). A pixel is lit
faintly where its added light (largest channel) is above 16, brightly above 128, and
near-white where every channel is at least 235. Needs numpy and PIL, and tesseract for
legible. PATTERNS is a --patterns-out folder of the same run: its spark counts pick the
message bursts out of the trace.
"""
import glob
import json
import os
import re
import sys

import numpy as np
from PIL import Image

FAMILIES = {15: "blue", 18: "red", 21: "violet", 24: "green", 27: "cyan", 30: "yellow", 33: "orange", 36: "white"}
FIREWORKS_FADED = 3072   # first frame of the fireworks after the backdrop has faded in


def widen565(a):
    a = a.astype(np.int32)
    r, g, b = a[..., 0] >> 3, a[..., 1] >> 2, a[..., 2] >> 3
    return np.stack([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)], -1)


def spark_profile(path, size):
    """The spark as the show draws it: 5-6-5, scaled to size x size bilinearly."""
    img = Image.open(path).convert("RGB")
    a = widen565(np.asarray(img)).astype(np.uint8)
    scaled = np.asarray(Image.fromarray(a).resize((size, size), Image.BILINEAR)).astype(float)
    light = scaled.max(-1)
    c = (size - 1) / 2.0
    yy, xx = np.mgrid[0:size, 0:size]
    r = np.hypot(xx - c, yy - c)
    peak = light.max()
    # the radius out to which the light stays at half its peak or more (mean over rings)
    half = 0.0
    for k in np.arange(0, size / 2, 0.5):
        ring = light[(r >= k) & (r < k + 0.5)]
        if ring.size and ring.mean() >= peak / 2:
            half = k + 0.5
    core = scaled[(r < 1.5)].mean(0)
    return half, peak, core


def cmd_sparks(images):
    for n, name in FAMILIES.items():
        path = os.path.join(images, "sprite-%d.jpg" % n)
        row = []
        for size in (24, 18, 12):
            half, peak, core = spark_profile(path, size)
            row.append("s%d half %.1f px" % (size, half))
        _, _, core = spark_profile(path, 24)
        print("%-7s %s  core %s" % (name, "  ".join(row), tuple(int(c) for c in core)))


def frames(png_dir, first=FIREWORKS_FADED):
    out = []
    for p in sorted(glob.glob(os.path.join(png_dir, "frame-*.png"))):
        n = int(re.findall(r"(\d+)", os.path.basename(p))[0])
        if n >= first:
            out.append((n, p))
    return out


def load(p):
    return np.asarray(Image.open(p).convert("RGB")).astype(np.int32)


def backdrop(paths):
    base = None
    for _, p in paths:
        a = load(p)
        base = a if base is None else np.minimum(base, a)
    return base


def cmd_sky(png_dir):
    paths = frames(png_dir)
    base = backdrop(paths)
    ratios, lit_all, white_all, over25 = [], 0, 0, 0
    for n, p in paths:
        a = load(p)
        add = (a - base).max(-1)
        faint = int((add > 16).sum())
        bright = int((add > 128).sum())
        white = int(((a.min(-1) >= 235) & (add > 16)).sum())
        lit_all += faint
        white_all += white
        if faint and white > 0.25 * faint:
            over25 += 1
        if bright:
            ratios.append(faint / bright)
    print("frames %d  faint/bright median %.2f (over %d frames with bright light)"
          % (len(paths), float(np.median(ratios)) if ratios else 0, len(ratios)))
    print("near-white %.1f %% of the lit sky; frames over 25 %%: %d" % (100.0 * white_all / max(1, lit_all), over25))


def message_bursts(trace, patterns, words=40):
    """{(frame, pattern): [box per frame from the burst on]} of every message burst: the
    group that draws the 482 flash followed by as many particle pairs as the next message
    pattern has cells; the box is where that group draws its particles, frame by frame."""
    counts = []
    for k in range(words):
        img = np.asarray(Image.open(os.path.join(patterns, "mess%d.png" % k)).convert("RGB"))
        counts.append(min(511, int((img.max(-1) > 64).sum())))
    groups = {}      # frame -> [(draws, flash, box)]
    frame = None
    with open(trace) as f:
        for line in f:
            if '"Quad' not in line:
                continue
            rec = json.loads(line)
            call, args = rec["call"], rec["args"]
            if call == "QuadBegin":
                frame, draws, flash, box, size = rec["frame"], 0, False, [9999, 9999, -9999, -9999], 0
                disc = None
            elif call == "QuadSetSize":
                size = args[1]
                flash = flash or (args[0] == 39 and args[1] == 482)
            elif call == "QuadDraw" and args[0] == 39 and frame is not None:
                disc = (args[1] + size / 2.0, args[2] + size / 2.0, size * 0.12)
            elif call == "QuadDraw" and args[0] != 39 and frame is not None:
                draws += 1
                box = [min(box[0], args[1]), min(box[1], args[2]),
                       max(box[2], args[1] + size), max(box[3], args[2] + size)]
            elif call == "QuadEnd" and frame is not None:
                groups.setdefault(frame, []).append((draws, flash, (box, disc)))
    out, want = {}, 0
    for frame in sorted(groups):
        for draws, flash, box in groups[frame]:
            if flash and want < words and draws == 2 * counts[want]:
                boxes = []
                for n in range(frame, frame + 120):
                    match = [b for d, _, b in groups.get(n, []) if d == 2 * counts[want]]
                    boxes.append(match[0] if match else None)
                out[(frame, want)] = boxes
                want += 1
    return out


def cmd_words(trace, patterns, png_dir, backdrop_dir=None):
    """A word is a white blob while near-white is more than a quarter of the light it
    adds inside the box its sparks are drawn in (the flash's white disc left out)."""
    have = dict(frames(png_dir, 0))
    base = backdrop(frames(backdrop_dir or png_dir))
    worst = 0
    for (start, k), boxes in sorted(message_bursts(trace, patterns).items()):
        if start < FIREWORKS_FADED:
            continue
        last = None
        for n in range(start, start + 60):
            if n not in have or boxes[n - start] is None:
                continue
            box, disc = boxes[n - start]
            x0, y0, x1, y1 = max(0, box[0]), max(0, box[1]), min(800, box[2]), min(600, box[3])
            a = load(have[n])[y0:y1, x0:x1]
            add = (a - base[y0:y1, x0:x1]).max(-1)
            lit = add > 16
            if disc:
                # the flash's own white disc is not the word
                yy, xx = np.mgrid[y0:y1, x0:x1]
                lit &= np.hypot(xx + 0.5 - disc[0], yy + 0.5 - disc[1]) > disc[2]
            if not lit.any():
                continue
            white = (a.min(-1) >= 235) & lit
            if white.sum() > 0.25 * lit.sum():
                last = n - start
        print("word %2d burst at %d: white blob to frame %s" % (k, start, last))
        worst = max(worst, last or 0)
    print("longest white blob: %d frames after its burst" % worst)



def show_words():
    """The show's own message, line by line, from the data tool that draws it."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "data"))
    from message import MESSAGE
    return [" ".join(lines) for lines, _ in MESSAGE]


def letters(text):
    return re.sub(r"[^0-9A-Z\u00C0-\u024F\u0370-\u04FF]", "", text.upper())


def ocr(job):
    """Whether tesseract reads the word's letters, exactly, from a picture of its light."""
    import subprocess
    import tempfile
    picture, want = job
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        picture.save(f.name)
        out = subprocess.run(["tesseract", f.name, "stdout", "--psm", "6"],
                             capture_output=True, text=True, env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    return letters(out) == letters(want)


LEGIBLE_FRAMES = 150   # a message burst's light is gone two seconds after it bursts


def cmd_legible(trace, patterns, png_dir, phrases=None):
    """A word is legible in a frame when OCR reads its letters exactly from the light
    the frame adds inside the box its sparks are drawn in (8 px around), shown dark on
    white; each burst's legible time is the count of such frames over 75 a second."""
    from multiprocessing import Pool
    words = phrases.split("|") if phrases else show_words()
    have = dict(frames(png_dir, 0))
    base = backdrop(frames(png_dir))
    jobs, where = [], []
    bursts = sorted(message_bursts(trace, patterns, len(words)).items())
    for (start, k), boxes in bursts:
        if start < FIREWORKS_FADED:
            continue
        for n in range(start, start + LEGIBLE_FRAMES):
            if n not in have or n - start >= len(boxes) or boxes[n - start] is None:
                continue
            box = boxes[n - start][0]
            x0, y0 = max(0, int(box[0]) - 8), max(0, int(box[1]) - 8)
            x1, y1 = min(800, int(box[2]) + 8), min(600, int(box[3]) + 8)
            if x1 <= x0 or y1 <= y0:
                continue
            add = np.clip(load(have[n])[y0:y1, x0:x1] - base[y0:y1, x0:x1], 0, 255).max(-1)
            jobs.append((Image.fromarray((255 - add).astype(np.uint8)), words[k]))
            where.append((start, k))
    with Pool(6) as pool:
        read = pool.map(ocr, jobs, chunksize=8)
    seconds = {}
    for (start, k), ok in zip(where, read):
        seconds[(start, k)] = seconds.get((start, k), 0) + (1 if ok else 0) / 75.0
    for (start, k), s in sorted(seconds.items()):
        print("word %2d %-22s burst at %d: legible %.2f s" % (k, '"%s"' % words[k], start, s))
    if seconds:
        values = list(seconds.values())
        print("bursts %d  mean legible %.2f s  least %.2f s" % (len(values), sum(values) / len(values), min(values)))


def lum(a):
    return a[..., 0] * 0.2126 + a[..., 1] * 0.7152 + a[..., 2] * 0.0722


def sprite(images, n):
    return widen565(np.asarray(Image.open(os.path.join(images, "sprite-%d.jpg" % n)).convert("RGB"))).astype(float)


def cmd_night(images):
    """Luminance of the lit window against the snow in both cabins, a snowflake
    (grey 240) against the distant snow, and what a spark adds over the close snow
    and over the sky (the peak of two quads of each burst glow, added and clipped)."""
    far, near = sprite(images, 0), sprite(images, 100)
    # sprite 0 is drawn at (0, 90), sprite 100 at (0, 214)
    far_window = lum(far[130:147, 497:519]).mean()
    far_snow = lum(far[250:510, :]).mean()
    near_window = lum(near[104:158, 402:462]).mean()
    near_snow = lum(near[256:386, :]).mean()
    near_snow_colour = near[256:386, :].reshape(-1, 3).mean(0)
    sky = np.array([7.0, 16.0, 93.0])
    gains_snow, gains_sky = [], []
    for n in FAMILIES:
        peak = sprite(images, n)[15:17, 15:17].reshape(-1, 3).mean(0) * 2
        for base, out in ((near_snow_colour, gains_snow), (sky, gains_sky)):
            out.append(lum(np.minimum(255, base + peak)) - lum(base))
    print("distant: window %.0f, snow %.0f, ratio %.2f; snowflake contrast over the snow %.0f"
          % (far_window, far_snow, far_window / far_snow, 240 - far_snow))
    print("close:   window %.0f, snow %.0f, ratio %.2f" % (near_window, near_snow, near_window / near_snow))
    print("spark luminance gain: over the close snow %.0f, over the sky %.0f"
          % (np.mean(gains_snow), np.mean(gains_sky)))


def room_pixels(images, name, at=(0, 0), size=(800, 600)):
    """A picture as the screen shows it (5-6-5), placed on an empty screen of `size`."""
    a = widen565(np.asarray(Image.open(os.path.join(images, name)).convert("RGB"))).astype(float)
    out = np.zeros((size[1], size[0], 3))
    out[at[1]:at[1] + a.shape[0], at[0]:at[0] + a.shape[1]] = a
    return out


def cmd_party(images):
    """The wall 25-80 px round the candles' flames (above the table, the candles and the
    glass left out) against the wall over 300 px from them, both by mean luminance, in the
    party room; the distant snowman's snow against the snow beside it, and its lit upper
    left against its shadowed lower right (the bottom ball)."""
    room = lum(room_pixels(images, "sprite-2.jpg"))
    yy, xx = np.mgrid[0:600, 0:800]
    r = np.hypot(xx - 505, yy - 318)
    objects = np.zeros((600, 800), bool)
    # the glass, the candles, the door, the banner, the clock, the guest and tree, the streamers
    for x0, y0, x1, y1 in ((444, 305, 481, 373), (490, 300, 525, 373), (26, 150, 195, 471), (338, 28, 777, 201),
                           (200, 56, 321, 311), (600, 110, 800, 600), (340, 170, 366, 302)):
        objects[y0:y1, x0:x1] = True
    pool = room[(r >= 25) & (r < 80) & (yy < 356) & ~objects].mean()
    far = room[(r >= 300) & (yy < 466) & ~objects].mean()
    print("party room: candles' pool %.0f, far wall %.0f, ratio %.2f" % (pool, far, pool / far))
    land = sprite(images, 0)          # drawn at (0, 90); the snowman's balls in its own pixels
    ly, lx = np.mgrid[0:land.shape[0], 0:land.shape[1]]
    balls = np.zeros(ly.shape, bool)
    for cx, cy, rad in ((110, 432, 38), (110, 374, 26), (110, 330, 19)):
        balls |= np.hypot(lx - cx, ly - cy) < rad
    snowy = (land[..., 2] >= land[..., 0] + 20) & (land[..., 2] >= land[..., 1])  # not the scarf, hat or face
    l = lum(land)
    body = l[balls & snowy].mean()
    beside = l[((lx >= 20) & (lx < 55) | (lx >= 165) & (lx < 200)) & (ly >= 400) & (ly < 460)].mean()
    bottom = (np.hypot(lx - 110, ly - 432) < 36) & snowy
    lit = l[bottom & (lx < 100) & (ly < 422)].mean()
    shade = l[bottom & (lx > 120) & (ly > 442)].mean()
    print("distant snowman: snow %.0f against the snow beside it %.0f (%.2f); lit side %.0f, shadowed side %.0f (%.2f)"
          % (body, beside, body / beside, lit, shade, lit / shade))


def cmd_cork(images, png_dir):
    """The cork's outline in each frame of its flight: the pixels it changes that touch one it
    leaves, and the share of them that are part cork (20-80 % of the way from the room to
    the cork's dark rim), over the room where it differs from the rim by 40 or more."""
    bare = room_pixels(images, "sprite-2.jpg")
    neck = room_pixels(images, "sprite-274.png", (592, 254), (800, 600))
    bare[254:342, 592:669] = neck[254:342, 592:669]
    rim = 26.0
    outline = partial = 0
    for n in range(2252, 2267):
        path = os.path.join(png_dir, "frame-%05d.png" % n)
        if not os.path.exists(path):
            continue
        a = load(path).astype(float)
        changed = np.abs(a - bare).max(-1) > 6
        near = np.zeros_like(changed)
        near[1:, :] |= ~changed[:-1, :]
        near[:-1, :] |= ~changed[1:, :]
        near[:, 1:] |= ~changed[:, :-1]
        near[:, :-1] |= ~changed[:, 1:]
        edge = changed & near & (lum(bare) - rim >= 40)
        share = (lum(bare) - lum(a)) / (lum(bare) - rim)
        outline += int(edge.sum())
        partial += int((edge & (share >= 0.2) & (share <= 0.8)).sum())
    print("cork outline: %d pixels over the flight, %.0f %% of them part cork (anti-aliased)"
          % (outline, 100.0 * partial / max(1, outline)))


def countdown_light(shaded, bare):
    """Light left by the darkening (shaded over bare luminance), summed down (or across) a
    band: leftward and rightward from the figures over rows 40-110 (one figure's glow ends
    inside 360-440), downward under them over columns 340-460 (every glow ends above row 150). Pixels brighter shaded than bare (snow, the glow) are left out, and the
    profile starts two lines past the last line near the figures that had any; a step where the
    backdrop itself changes (the horizon) is the picture's, not the darkening's."""
    keep = (shaded <= bare * 1.02) & (bare > 8)
    def profile(rows, cols, axis):
        w = keep[rows, cols]
        num = np.where(w, shaded[rows, cols], 0).sum(axis)
        den = np.where(w, bare[rows, cols], 0).sum(axis)
        full = w.sum(axis) >= 0.95 * w.shape[axis]
        return num / np.maximum(den, 1), den / np.maximum(w.sum(axis), 1), full
    left = profile(slice(40, 111), slice(150, 361), 0)
    sides = {"left": tuple(v[::-1] for v in left),
             "right": profile(slice(40, 111), slice(440, 651), 0),
             "below": profile(slice(150, 261), slice(340, 461), 1)}
    out = {}
    for name, (p, backdrop, full) in sides.items():
        # from two lines past the last one the figures' glow or snow still touches
        half = full[:len(full) // 2]
        start = (len(half) - int(np.argmax(~half[::-1])) + 2) if not half.all() else 0
        p, backdrop = p[start:], backdrop[start:]
        if os.environ.get("LOOKS_PROFILES"):
            print(name, " ".join("%.3f" % v for v in p))
        even = np.abs(np.diff(backdrop)) <= 0.02 * np.maximum(backdrop[1:], 1)
        out[name] = (p[0], float(np.abs(np.diff(p))[even].max()) * 100)
    return out


def countdown_draws(trace, frame):
    """The darkening quads the countdown draws in `frame`: (quad, x, y, width, height, alpha)."""
    sizes, draws = {}, []
    with open(trace) as f:
        for line in f:
            if '"frame": %d,' % frame not in line:
                continue
            e = json.loads(line)
            args = e.get("args", [])
            if e["call"] == "QuadSetSize":
                sizes[args[0]] = (args[1], args[2])
            elif e["call"] == "QuadDraw" and (args[0] == 0 or 40 <= args[0] <= 44):
                w, h = sizes[args[0]]
                if (args[1], args[2], w, h) != (0, 0, 800, 600):       # not the scene's fade
                    draws.append((args[0], args[1], args[2], w, h, args[3]))
    return draws


def cmd_countdown(trace, frame, images, *pngs):
    """The countdown's darkening, two ways. Drawn as the trace says (the quads of `frame`,
    their textures from IMAGES_DIR, the kit's 5-6-5 blend) over an even grey the colour of
    the party room's wall, so only the darkening shows; and, given a --midnight frame and
    frames of the same backdrop without it (their darkest values), in the picture."""
    frame = int(frame)
    grey = np.array([140, 135, 145]) >> np.array([3, 2, 3])
    screen = np.tile(grey, (600, 800, 1)).astype(np.int64)
    for q, x, y, w, h, alpha in countdown_draws(trace, frame):
        if q == 0:
            opaque = np.ones((h, w), bool)                  # the black square, white-keyed: all of it
        else:
            m = np.asarray(Image.open(os.path.join(images, "sprite-%d.png" % q)).convert("L"))
            iy = (np.arange(h) * 2 + 1) * m.shape[0] // (2 * h)
            ix = (np.arange(w) * 2 + 1) * m.shape[1] // (2 * w)
            opaque = m[iy][:, ix] < 128                     # black is drawn, white is the key
        y0, y1, x0, x1 = max(0, y), min(600, y + h), max(0, x), min(800, x + w)
        if y0 >= y1 or x0 >= x1:
            continue
        o = opaque[y0 - y:y1 - y, x0 - x:x1 - x]
        part = screen[y0:y1, x0:x1]
        part[o] = (part[o] * (255 - alpha) + 127) // 255
    bare = np.tile(grey, (600, 800, 1))
    wide = lambda a: np.stack([(a[..., 0] << 3) | (a[..., 0] >> 2), (a[..., 1] << 2) | (a[..., 1] >> 4),
                               (a[..., 2] << 3) | (a[..., 2] >> 2)], -1).astype(float)
    tint = np.abs((wide(screen)[..., 0] - wide(screen)[..., 1]) - (wide(bare)[..., 0] - wide(bare)[..., 1])).max()
    res = countdown_light(lum(wide(screen)), lum(wide(bare)))
    print("countdown darkening over an even grey (frame %d): light left %.2f next to the figures; "
          "largest step %.2f %% (left %.2f, right %.2f, below %.2f); worst red-green shift %d"
          % (frame, min(v[0] for v in res.values()), max(v[1] for v in res.values()),
             res["left"][1], res["right"][1], res["below"][1], tint))
    if pngs:
        b = None
        for p in pngs[1:]:
            x = lum(load(p).astype(float))
            b = x if b is None else np.minimum(b, x)
        res = countdown_light(lum(load(pngs[0]).astype(float)), b)
        print("countdown darkening in %s: light left %.2f next to the figures; largest step %.1f %% "
              "(left %.1f, right %.1f, below %.1f)"
              % (os.path.basename(pngs[0]), min(v[0] for v in res.values()), max(v[1] for v in res.values()),
                 res["left"][1], res["right"][1], res["below"][1]))


def cmd_clock(*pngs):
    """The clock's hands read from the frame: the dark pixels of the face 6-14 px from the
    pivot (both hands) and 18-21 px (the minute hand alone), as angles."""
    for p in pngs:
        a = load(p).astype(float)
        yy, xx = np.mgrid[0:600, 0:800]
        dx, dy = xx + 0.5 - 260, yy + 0.5 - 152
        r = np.hypot(dx, dy)
        ang = np.degrees(np.arctan2(dx, -dy)) % 360
        ink = lum(a) < 0.45 * np.median(lum(a)[(r > 6) & (r < 21)])
        def mean_angle(mask):
            t = np.radians(ang[mask])
            return float(np.degrees(np.arctan2(np.sin(t).mean(), np.cos(t).mean())) % 360)
        minute = mean_angle(ink & (r >= 18) & (r <= 21))
        near_minute = np.abs((ang - minute + 180) % 360 - 180) < 12
        inner = ink & (r >= 6) & (r <= 14)
        hour_pixels = inner & ~near_minute
        hour = mean_angle(hour_pixels) if hour_pixels.sum() >= 6 else mean_angle(inner)
        minutes = minute / 6
        hours = int(round(((hour - minutes / 2) % 360) / 30))
        shown = int(round(minutes))
        if shown == 60:              # a hair before the hour reads as the hour
            shown, hours = 0, hours + 1
        print("%s: the clock reads %d:%02d (hour hand %.1f deg, minute hand %.1f deg)"
              % (os.path.basename(p), hours % 12 or 12, shown, hour, minute))


def main():
    cmd = sys.argv[1]
    {"sparks": cmd_sparks, "sky": cmd_sky, "words": cmd_words, "night": cmd_night, "legible": cmd_legible,
     "party": cmd_party, "cork": cmd_cork, "countdown": cmd_countdown, "clock": cmd_clock}[cmd](*sys.argv[2:])


if __name__ == "__main__":
    main()
