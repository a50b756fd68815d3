"""Figures for how the fireworks look, from the offscreen renderer's output.

usage:
  looks.py sparks IMAGES_DIR            half-light radius of the burst sparks on screen
  looks.py sky PNG_DIR                  faint/bright area ratio and near-white share of the
                                        lit sky over the fireworks frames in PNG_DIR
  looks.py flash IMAGES_DIR             the flash's picture against the 482 px it is first drawn
                                        at: screen pixels a texel, the rays' width and steps
  looks.py night IMAGES_DIR             window against snow, snowflake and spark contrast
  looks.py words TRACE PATTERNS PNG_DIR [BACKDROP_PNG_DIR]
                                        how long each message word stays a white blob
  looks.py inside TRACE PATTERNS [COUNT]
                                        the burst age at which each message burst's sparks
                                        first leave the 800 x 600 picture, across and down
  looks.py trails TRACE PNG_DIR         whether each rocket's trail reads as one streak: along
                                        it, the least light between two beads against the
                                        dimmer bead's peak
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
                                        how long each message burst reads as its phrase, each
                                        line shown as a viewer sees it (viewer_picture) and
                                        read by tesseract; the phrases default to the show's
                                        own words, a greeting's are given

Added light is a frame minus the backdrop, the backdrop being each pixel's darkest value
over the frames given (the fireworks backdrop does not move once faded in). A pixel is lit
faintly where its added light (largest channel) is above 16, brightly above 128, and
near-white where every channel is at least 235. Needs numpy and PIL, and tesseract for
legible. PATTERNS is a --patterns-out folder of the same run: its spark counts pick the
message bursts out of the trace.
"""
import glob
import json
import math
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
    return re.sub(r"[^0-9A-Z\u00C0-\u024F\u0370-\u04FF\u3040-\u30FF\u4E00-\u9FFF]", "", text.upper())


# Each class's light as its first glow draws it (tools' glows.py FAMILIES, first halo):
# a line's light is weighted by its own hue, so another burst's light over it counts less.
HUES = {(0, 0, 255): (0, 62, 255), (255, 0, 0): (255, 58, 0), (255, 0, 255): (205, 0, 255),
        (0, 255, 0): (80, 255, 0), (0, 255, 255): (0, 232, 255), (255, 255, 0): (255, 225, 0),
        (255, 130, 0): (255, 140, 0), (255, 255, 255): (255, 246, 200)}
LINE_PIXELS = 36          # a line is scaled to this height before it is read


def pattern_lines(patterns, k):
    """The lines of message pattern k in field cells: (first row, last row, first column,
    last column, hue) each, lines being runs of rows parted by three or more empty rows."""
    img = np.asarray(Image.open(os.path.join(patterns, "mess%d.png" % k)).convert("RGB")).astype(int)
    h, w = img.shape[:2]
    ox, oy = (128 - w) >> 1, (48 - h) >> 1
    ink = img.max(-1) > 64
    rows = [r for r in range(h) if ink[r].any()]
    runs, run = [], [rows[0]] if rows else []
    for r in rows[1:]:
        if r - run[-1] > 3:
            runs.append(run)
            run = []
        run.append(r)
    if run:
        runs.append(run)
    out = []
    for run in runs:
        part = ink[run[0]:run[-1] + 1]
        cols = np.nonzero(part.any(0))[0]
        colours = {}
        for y, x in zip(*np.nonzero(part)):
            c = tuple(int(v) for v in img[run[0] + y, x])
            c = min(HUES, key=lambda k: sum((a - b) ** 2 for a, b in zip(k, c)))
            if c != (255, 255, 255):
                colours[c] = colours.get(c, 0) + 1
        hue = HUES[max(colours, key=colours.get)] if colours else HUES[(255, 255, 255)]
        out.append((run[0] + oy, run[-1] + oy, int(cols[0]) + ox, int(cols[-1]) + ox, hue))
    return out


def otsu(values):
    hist = np.bincount(values.ravel(), minlength=256).astype(float)
    total = hist.sum()
    grand = (hist * np.arange(256)).sum()
    best, cut, below, mass = -1.0, 0, 0.0, 0.0
    for v in range(256):
        below += hist[v]
        mass += v * hist[v]
        if below == 0 or below == total:
            continue
        m0, m1 = mass / below, (grand - mass) / (total - below)
        between = below * (total - below) * (m0 - m1) ** 2
        if between > best:
            best, cut = between, v
    return cut


def viewer_picture(add, hue, rows):
    """A line's added light as a viewer sees it: scaled so the line is LINE_PIXELS tall,
    blurred by one dot pitch (a Gaussian of half the pitch), weighted by the line's hue,
    cut at an Otsu threshold, dark on white with a margin."""
    from PIL import ImageFilter
    u = np.array(hue, float) / 255.0
    u = u / (u * u).sum() * u.max()
    light = np.clip((add * u).sum(-1), 0, 255)
    h, w = light.shape
    scale = LINE_PIXELS / float(max(1, h))
    size = (max(1, int(round(w * scale))), LINE_PIXELS)
    picture = Image.fromarray(light.astype(np.uint8)).resize(size, Image.BILINEAR)
    pitch = LINE_PIXELS / float(rows)
    picture = picture.filter(ImageFilter.GaussianBlur(pitch / 2.0))
    a = np.asarray(picture)
    if a.max() < 24:
        return None
    ink = a > otsu(a)
    out = np.full((LINE_PIXELS + 24, size[0] + 24), 255, np.uint8)
    out[12:12 + LINE_PIXELS, 12:12 + size[0]][ink] = 0
    return Image.fromarray(out)


def ocr_line(picture, language):
    import subprocess
    import tempfile
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        picture.save(f.name)
        return subprocess.run(["tesseract", f.name, "stdout", "--psm", "7", "-l", language],
                              capture_output=True, text=True, env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout


def read_frame(job):
    """Whether the frame's lines, read one by one and joined, match the phrase's letters
    at a ratio of 0.8 or more."""
    import difflib
    pictures, want, language = job
    got = "".join(letters(ocr_line(p, language)) for p in pictures if p is not None)
    return difflib.SequenceMatcher(None, got, letters(want)).ratio() >= 0.8


LEGIBLE_FRAMES = 150   # a message burst's light is gone two seconds after it bursts


def cmd_legible(trace, patterns, png_dir, phrases=None):
    """A word is legible in a frame when its lines, each taken from the light the frame
    adds where its sparks are and shown as a viewer sees it (viewer_picture), read
    through OCR as the phrase (a fuzzy match of 0.8); each burst's legible time is the
    count of such frames over 75 a second."""
    from multiprocessing import Pool
    words = phrases.split("|") if phrases else show_words()
    language = "chi_sim" if any(ord(c) > 0x3000 for c in "".join(words)) else "eng"
    have = dict(frames(png_dir, 0))
    base = backdrop(frames(png_dir))
    jobs, where = [], []
    bursts = sorted(message_bursts(trace, patterns, len(words)).items())
    for (start, k), boxes in bursts:
        if start < FIREWORKS_FADED:
            continue
        lines = pattern_lines(patterns, k)
        cmin = min(l[2] for l in lines)
        rmin = min(l[0] for l in lines)
        for n in range(start, start + LEGIBLE_FRAMES):
            if n not in have or n - start >= len(boxes) or boxes[n - start] is None:
                continue
            box = boxes[n - start][0]
            t = n - start
            f = 0.1 * t                       # the spread: cells apart in pixels
            s = 24 - 0.1 * t                  # a spark's quad
            x0 = box[0] - (cmin - 63.5) * f   # the burst point, from the box's corner
            y0 = box[1] - (rmin - 23.5) * f
            frame = None
            pictures = []
            for r0, r1, c0, c1, hue in lines:
                pad = max(2.0, f / 2)
                xa, xb = x0 + (c0 - 63.5) * f - pad, x0 + (c1 - 63.5) * f + s + pad
                ya, yb = y0 + (r0 - 23.5) * f - pad, y0 + (r1 - 23.5) * f + s + pad
                xa, ya = max(0, int(xa)), max(0, int(ya))
                xb, yb = min(800, int(xb) + 1), min(600, int(yb) + 1)
                if xb - xa < 4 or yb - ya < 4:
                    pictures.append(None)
                    continue
                if frame is None:
                    frame = load(have[n])
                add = np.clip(frame[ya:yb, xa:xb] - base[ya:yb, xa:xb], 0, 255)
                pictures.append(viewer_picture(add, hue, r1 - r0 + 1))
            jobs.append((pictures, words[k], language))
            where.append((start, k))
    with Pool(6) as pool:
        read = pool.map(read_frame, jobs, chunksize=4)
    seconds = {}
    for (start, k), ok in zip(where, read):
        seconds[(start, k)] = seconds.get((start, k), 0) + (1 if ok else 0) / 75.0
    for (start, k), s in sorted(seconds.items()):
        print("word %2d %-22s burst at %d: legible %.2f s" % (k, '"%s"' % words[k], start, s))
    if seconds:
        values = list(seconds.values())
        print("bursts %d  mean legible %.2f s  least %.2f s" % (len(values), sum(values) / len(values), min(values)))


def cmd_inside(trace, patterns, count=40):
    """For every message burst, the first burst age at which a spark quad lies outside
    the picture across (x < 0 or x + size > 800) and down; '-' when it never does."""
    worst_x = None
    for (start, k), boxes in sorted(message_bursts(trace, patterns, int(count)).items()):
        out_x = out_y = None
        for t, b in enumerate(boxes):
            if b is None:
                continue
            box = b[0]
            if out_x is None and (box[0] < 0 or box[2] > 800):
                out_x = t
            if out_y is None and (box[1] < 0 or box[3] > 600):
                out_y = t
        img = Image.open(os.path.join(patterns, "mess%d.png" % k))
        print("word %2d burst at %d (%3d cells wide): leaves across at t = %s, down at t = %s"
              % (k, start, img.size[0], out_x if out_x is not None else "-", out_y if out_y is not None else "-"))
        if out_x is not None:
            worst_x = out_x if worst_x is None else min(worst_x, out_x)
    print("earliest burst age at which a word leaves the picture across: %s" % (worst_x if worst_x is not None else "never"))


def trail_beads(trace, first=FIREWORKS_FADED):
    """{frame: [[(centre x, centre y, size), ...] per rocket]}: the trail quads (drawn at
    opacity 248, last point first) and then the head, of every rocket in flight."""
    out = {}
    with open(trace) as f:
        size, height, beads = 0, 0, None
        for line in f:
            if '"Quad' not in line:
                continue
            rec = json.loads(line)
            if rec["frame"] < first:
                continue
            call, args = rec["call"], rec["args"]
            if call == "QuadBegin":
                beads = []
            elif call == "QuadSetSize":
                size, height = args[1], args[2]
            elif call == "QuadDraw" and beads is not None:
                if args[3] == 248 and size > 0:
                    # a stretched bead reaches as far as its longer side
                    beads.append((args[1] + size / 2.0, args[2] + height / 2.0, max(size, height)))
                elif args[3] == 255 and size == 32 and beads:
                    beads.append((args[1] + 16.0, args[2] + 16.0, 32))
                    out.setdefault(rec["frame"], []).append(beads)
                    beads = None
            elif call == "QuadEnd":
                beads = None
    return out


def cmd_trails(trace, png_dir):
    """For each pair of neighbouring beads of a trail (the head included), the least
    added light on the line between their centres over the dimmer bead's peak; a trail
    reads as one streak where that stays at or above half. Pairs whose quads do not
    even touch (the beads further apart than half their sizes added) are counted apart:
    no picture inside a quad can join them. A pair below half is also told apart when,
    at its dimmest point, the backdrop leaves less room than half the dimmer bead's peak
    in that bead's main channel (the trail crossing snow, a lit window or a log's lit
    side): added light is cut at 255 there, whatever the glow."""
    have = dict(frames(png_dir, 0))
    base = backdrop(frames(png_dir))
    touching, apart, no_room = [], [], 0
    for n, rockets in sorted(trail_beads(trace).items()):
        if n not in have:
            continue
        light = None
        for beads in rockets:
            for (xa, ya, sa), (xb, yb, sb) in zip(beads, beads[1:]):
                d = math.hypot(xb - xa, yb - ya)
                if d < 1:
                    continue
                if light is None:
                    added = np.clip(load(have[n]) - base, 0, 255)
                    light = added.max(-1)
                def at(x, y):
                    x, y = int(round(x - 0.5)), int(round(y - 0.5))
                    if 1 <= x < 799 and 1 <= y < 599:
                        return float(light[y - 1:y + 2, x - 1:x + 2].max())
                    return None
                pa, pb = at(xa, ya), at(xb, yb)
                if not pa or not pb:
                    continue
                steps = int(d) + 1
                points = [(xa + (xb - xa) * k / steps, ya + (yb - ya) * k / steps) for k in range(1, steps)]
                along = [(at(x, y), x, y) for x, y in points]
                along = [v for v in along if v[0] is not None]
                if not along:
                    continue
                least, lx, ly = min(along)
                ratio = least / min(pa, pb)
                joined = d <= (sa + sb) / 2.0
                (touching if joined else apart).append(ratio)
                if joined and ratio < 0.5:
                    dx, dy = (xa, ya) if pa <= pb else (xb, yb)
                    dx, dy = int(round(dx - 0.5)), int(round(dy - 0.5))
                    main = int(np.argmax(added[dy - 1:dy + 2, dx - 1:dx + 2].reshape(-1, 3).max(0)))
                    lx, ly = int(round(lx - 0.5)), int(round(ly - 0.5))
                    room = (255 - base[ly - 1:ly + 2, lx - 1:lx + 2, main]).max()
                    no_room += room < min(pa, pb) / 2.0
    for name, values in (("quads overlapping", touching), ("quads apart", apart)):
        if values:
            v = np.array(values)
            print("%-18s pairs %6d  least/peak median %.2f  tenth %.2f  share at half or more %.1f %%"
                  % (name, len(v), np.median(v), np.percentile(v, 10), 100.0 * (v >= 0.5).mean()))
    if touching:
        below = int((np.array(touching) < 0.5).sum())
        print("overlapping pairs below half: %d, of them %d where the backdrop has no room for the light"
              % (below, no_room))


def cmd_flash(images):
    """The flash's picture, 5-6-5 and scaled bilinearly to the 482 px of its first frame as
    the quads draw it; around the ring 30/128 of its size out (through the rays), the
    steepest change between neighbouring screen pixels over the ring's brightest."""
    img = Image.open(os.path.join(images, "sprite-39.jpg")).convert("RGB")
    a = widen565(np.asarray(img)).astype(np.uint8)
    shown = np.asarray(Image.fromarray(a).resize((482, 482), Image.BILINEAR)).astype(float)
    light = shown.max(-1)
    r = 30 * 482 / 128.0
    n = int(2 * math.pi * r)
    ring = [light[int(round(241 + r * math.sin(2 * math.pi * k / n))), int(round(241 + r * math.cos(2 * math.pi * k / n)))]
            for k in range(n)]
    steps = [abs(ring[k] - ring[k - 1]) for k in range(n)]
    # a ray's width on screen: how many ring pixels each lit run takes
    runs, run = [], 0
    for v in ring + ring[:1]:
        if v > 0.5 * max(ring):
            run += 1
        elif run:
            runs.append(run)
            run = 0
    # A picture stretched more than 1x draws each texel over several screen pixels: a thin
    # ray turns into a staircase of texel-sized steps along its length.
    print("flash picture %d x %d, drawn 482 px: %.2f screen pixels a texel; rays through the ring %d, "
          "median width %.1f px; steepest step across a ray %.0f of %.0f"
          % (img.size[0], img.size[1], 482.0 / img.size[0], len(runs), float(np.median(runs)) if runs else 0,
             max(steps), max(ring)))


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
     "inside": cmd_inside, "trails": cmd_trails, "flash": cmd_flash,
     "party": cmd_party, "cork": cmd_cork, "countdown": cmd_countdown, "clock": cmd_clock}[cmd](*sys.argv[2:])


if __name__ == "__main__":
    main()
