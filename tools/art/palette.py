"""Reducing a small picture to a palette of at most 256 colours.

The screen shows 5-6-5 colour, so colours are first reduced to what the screen
can tell apart; only if more than 256 of those remain, a median cut finds a
first palette and a few rounds of k-means over the distinct colours refine it.
"""


def screen_colour(p):
    r, g, b = p[0] >> 3, p[1] >> 2, p[2] >> 3
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def _distance(a, b):
    # Green counts double: the eye and the screen both resolve it finest.
    return (a[0] - b[0]) ** 2 + 2 * (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2


def _median_cut(counts, limit):
    boxes = [sorted(counts.items())]
    while len(boxes) < limit:
        best, best_score, best_axis = None, -1, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            total = sum(n for _, n in box)
            for axis in range(3):
                values = [c[axis] for c, _ in box]
                score = (max(values) - min(values)) * (2 if axis == 1 else 1) * total
                if score > best_score:
                    best, best_score, best_axis = i, score, axis
        if best is None:
            break
        box = sorted(boxes.pop(best), key=lambda item: (item[0][best_axis], item[0]))
        total = sum(n for _, n in box)
        acc, cut = 0, 1
        for j, (_, n) in enumerate(box):
            acc += n
            if acc * 2 >= total:
                cut = min(max(j + 1, 1), len(box) - 1)
                break
        boxes += [box[:cut], box[cut:]]
    return [tuple(sum(c[i] * n for c, n in box) / sum(n for _, n in box) for i in range(3)) for box in boxes]


def _refine(counts, centres, rounds=6):
    for _ in range(rounds):
        sums = [[0.0, 0.0, 0.0, 0] for _ in centres]
        for colour, n in counts.items():
            k = min(range(len(centres)), key=lambda i: _distance(colour, centres[i]))
            s = sums[k]
            s[0] += colour[0] * n
            s[1] += colour[1] * n
            s[2] += colour[2] * n
            s[3] += n
        centres = [(s[0] / s[3], s[1] / s[3], s[2] / s[3]) if s[3] else c for s, c in zip(sums, centres)]
    return [screen_colour(tuple(min(255, int(round(v))) for v in c)) for c in centres]


def quantise(image, limit=256):
    """(palette, rows of indices) for an Image of RGB tuples."""
    pixels = [screen_colour(p) for row in image.pixels for p in row]
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    if len(counts) > limit:
        centres = sorted(set(_refine(counts, _median_cut(counts, limit))))
        mapping = {c: min(centres, key=lambda k: _distance(c, k)) for c in counts}
        pixels = [mapping[p] for p in pixels]
    colours = sorted(set(pixels))
    index = {c: i for i, c in enumerate(colours)}
    rows = [[index[pixels[y * image.width + x]] for x in range(image.width)] for y in range(image.height)]
    return colours, rows
