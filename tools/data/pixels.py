"""A cell canvas for burst patterns and a palette PNG writer.

A pattern is a grid of cells, each black or one of the eight spark colours.
Strokes are one cell wide; sparks spread from the picture's centre, so a shape
reads by its outline.
"""
import math
import struct
import zlib

# The eight spark colours, by the one-letter code the drawings use.
COLOURS = {
    "B": (0, 0, 255),      # blue
    "R": (255, 0, 0),      # red
    "M": (255, 0, 255),    # magenta
    "G": (0, 255, 0),      # green
    "C": (0, 255, 255),    # cyan
    "Y": (255, 255, 0),    # yellow
    "O": (255, 130, 0),    # orange
    "W": (255, 255, 255),  # white
}
CODES = "BRMGCYOW"  # palette index 1..8; index 0 is black


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.cells = {}

    def plot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.cells[(x, y)] = c

    def unplot(self, x, y):
        self.cells.pop((int(round(x)), int(round(y))), None)

    def line(self, x0, y0, x1, y1, c):
        """Bresenham line between integer cells."""
        x0, y0, x1, y1 = (int(round(v)) for v in (x0, y0, x1, y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.plot(x0, y0, c)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def polyline(self, pts, c, closed=False):
        for a, b in zip(pts, pts[1:] + (pts[:1] if closed else [])):
            self.line(a[0], a[1], b[0], b[1], c)

    def circle(self, cx, cy, r, c):
        """Midpoint circle: a one-cell outline; cx, cy may be half-integers."""
        self.ellipse(cx, cy, r, r, c)

    def ellipse(self, cx, cy, rx, ry, c, a0=0.0, a1=360.0):
        """A one-cell outline traced finely and thinned to 8-connected cells."""
        steps = int(8 * (rx + ry)) + 16
        last = None
        pts = []
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            p = (int(round(cx + rx * math.cos(a))), int(round(cy + ry * math.sin(a))))
            if p != last:
                pts.append(p)
                last = p
        # Drop corner cells that make an L, so the stroke stays one cell wide.
        keep = []
        for i, p in enumerate(pts):
            if 0 < i < len(pts) - 1:
                q, r_ = keep[-1] if keep else pts[i - 1], pts[i + 1]
                if abs(q[0] - r_[0]) == 1 and abs(q[1] - r_[1]) == 1:
                    continue
            keep.append(p)
        for p in keep:
            self.plot(p[0], p[1], c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 0.3:
                    self.plot(x, y, c)

    def dots(self, curve, c, step, t0=0.0, t1=1.0, fine=4000):
        """Sparks along a parametric curve, one every `step` cells or more."""
        last = None
        for i in range(fine + 1):
            x, y = curve(t0 + (t1 - t0) * i / fine)
            if last is None or math.hypot(x - last[0], y - last[1]) >= step:
                p = (int(round(x)), int(round(y)))
                if p not in self.cells or last is None:
                    self.plot(p[0], p[1], c)
                last = (x, y)

    def art(self, x, y, rows, colour_of):
        """Stamp ASCII art: '.' or ' ' is empty; any other char maps to a colour."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch not in ". ":
                    self.plot(x + i, y + j, colour_of(ch))

    def count(self):
        return len(self.cells)

    def cropped(self):
        """The canvas cut to its content's bounding box (the loader re-centres it)."""
        xs = [p[0] for p in self.cells]
        ys = [p[1] for p in self.cells]
        x0, y0 = min(xs), min(ys)
        out = Canvas(max(xs) - x0 + 1, max(ys) - y0 + 1)
        for (x, y), c in self.cells.items():
            out.cells[(x - x0, y - y0)] = c
        return out


def _chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_bytes(canvas):
    """An 8-bit palette PNG: black plus the eight spark colours, no transparency."""
    palette = bytes([0, 0, 0]) + b"".join(bytes(COLOURS[k]) for k in CODES)
    raw = bytearray()
    for y in range(canvas.h):
        raw.append(0)  # filter: none
        for x in range(canvas.w):
            c = canvas.cells.get((x, y))
            raw.append(0 if c is None else CODES.index(c) + 1)
    ihdr = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) + _chunk(b"PLTE", palette) +
            _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))
