"""Reducing a small picture to a palette of at most 256 colours.

The screen shows 5-6-5 colour, so colours are first reduced to what the screen
can tell apart; only if more than 256 of those remain does a median cut merge
the closest ones.
"""


def screen_colour(p):
    r, g, b = p[0] >> 3, p[1] >> 2, p[2] >> 3
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def _median_cut(counts, limit):
    boxes = [list(counts.items())]
    while len(boxes) < limit:
        best, best_spread, best_axis = None, -1, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for axis in range(3):
                values = [c[axis] for c, _ in box]
                spread = (max(values) - min(values)) * (2 if axis == 1 else 1)
                if spread > best_spread:
                    best, best_spread, best_axis = i, spread, axis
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
    mapping = {}
    colours = []
    for box in boxes:
        total = sum(n for _, n in box)
        mean = tuple((sum(c[i] * n for c, n in box) + total // 2) // total for i in range(3))
        colour = screen_colour(mean)
        for c, _ in box:
            mapping[c] = colour
        colours.append(colour)
    return mapping


def quantise(image, limit=256):
    """(palette, rows of indices) for an Image of RGB tuples."""
    pixels = [screen_colour(p) for row in image.pixels for p in row]
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    if len(counts) > limit:
        mapping = _median_cut(counts, limit)
        pixels = [mapping[p] for p in pixels]
    colours = sorted(set(pixels))
    index = {c: i for i, c in enumerate(colours)}
    rows = [[index[pixels[y * image.width + x]] for x in range(image.width)] for y in range(image.height)]
    return colours, rows
