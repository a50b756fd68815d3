"""Figures for how the fireworks look, from the offscreen renderer's output.

usage:
  looks.py sparks IMAGES_DIR            half-light radius of the burst sparks on screen
  looks.py sky PNG_DIR                  faint/bright area ratio and near-white share of the
                                        lit sky over the fireworks frames in PNG_DIR
  looks.py flash IMAGES_DIR             the flash's picture against the 482 px it is first drawn
                                        at: size, and the steepest step across a ray on screen
  looks.py night IMAGES_DIR             window against snow, snowflake and spark contrast
  looks.py words TRACE PATTERNS PNG_DIR [BACKDROP_PNG_DIR]
                                        how long each message word stays a white blob
  looks.py inside TRACE PATTERNS [COUNT]
                                        the burst age at which each message burst's sparks
                                        first leave the 800 x 600 picture, across and down
  looks.py trails TRACE PNG_DIR         whether each rocket's trail reads as one streak: along
                                        it, the least light between two beads against the
                                        dimmer bead's peak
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
        size, beads = 0, None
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
                size = args[1]
            elif call == "QuadDraw" and beads is not None:
                if args[3] == 248 and size > 0:
                    beads.append((args[1] + size / 2.0, args[2] + size / 2.0, size))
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
    no picture inside a quad can join them."""
    have = dict(frames(png_dir, 0))
    base = backdrop(frames(png_dir))
    touching, apart = [], []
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
                    light = np.clip(load(have[n]) - base, 0, 255).max(-1)
                def at(x, y):
                    x, y = int(round(x - 0.5)), int(round(y - 0.5))
                    if 1 <= x < 799 and 1 <= y < 599:
                        return float(light[y - 1:y + 2, x - 1:x + 2].max())
                    return None
                pa, pb = at(xa, ya), at(xb, yb)
                if not pa or not pb:
                    continue
                steps = int(d) + 1
                along = [at(xa + (xb - xa) * k / steps, ya + (yb - ya) * k / steps) for k in range(1, steps)]
                along = [v for v in along if v is not None]
                if not along:
                    continue
                ratio = min(along) / min(pa, pb)
                (touching if d <= (sa + sb) / 2.0 else apart).append(ratio)
    for name, values in (("quads overlapping", touching), ("quads apart", apart)):
        if values:
            v = np.array(values)
            print("%-18s pairs %6d  least/peak median %.2f  tenth %.2f  share at half or more %.1f %%"
                  % (name, len(v), np.median(v), np.percentile(v, 10), 100.0 * (v >= 0.5).mean()))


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


def main():
    cmd = sys.argv[1]
    {"sparks": cmd_sparks, "sky": cmd_sky, "words": cmd_words, "night": cmd_night, "legible": cmd_legible,
     "inside": cmd_inside, "trails": cmd_trails,
     "flash": cmd_flash}[cmd](*sys.argv[2:])


if __name__ == "__main__":
    main()
