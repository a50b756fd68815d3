"""Preview helpers for looking at the patterns (not part of `make data`).

usage: preview.py sheet OUT.png N0 N1      contact sheet of patterns N0..N1, 4x
       preview.py burst OUT.png N S        the burst of pattern N at spread S
Reads the generated canvases directly and writes RGB PNG files for the eye.
"""
import sys
import struct
import zlib

from patterns import all_patterns
from pixels import COLOURS


def _png_rgb(w, h, px):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += px[y * w * 3:(y + 1) * w * 3]

    def chunk(k, d):
        return struct.pack(">I", len(d)) + k + d + struct.pack(">I", zlib.crc32(k + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


def sheet(out, n0, n1, scale=4, cols=4):
    pats = all_patterns()[n0:n1 + 1]
    cw, ch = 130 * scale, 50 * scale
    rows = (len(pats) + cols - 1) // cols
    W, H = cols * cw, rows * ch
    px = bytearray(W * H * 3)
    for i, c in enumerate(pats):
        ox = (i % cols) * cw + ((128 - c.w) >> 1) * scale + scale
        oy = (i // cols) * ch + ((48 - c.h) >> 1) * scale + scale
        # frame of the 128x48 field
        fx, fy = (i % cols) * cw + scale, (i // cols) * ch + scale
        for x in range(128 * scale):
            for y in (fy, fy + 48 * scale - 1):
                px[(y * W + fx + x) * 3:(y * W + fx + x) * 3 + 3] = b"\x30\x30\x30"
        for (x, y), col in c.cells.items():
            rgb = bytes(COLOURS[col])
            for dy in range(scale - 1):
                for dx in range(scale - 1):
                    p = ((oy + y * scale + dy) * W + ox + x * scale + dx) * 3
                    px[p:p + 3] = rgb
    open(out, "wb").write(_png_rgb(W, H, px))


def burst(out, n, spreads):
    """Each spark as a soft glow of the size it has at that spread, added up,
    on an 800 x 600 frame per spread, centred on the burst point."""
    c = all_patterns()[n]
    ox, oy = (128 - c.w) >> 1, (48 - c.h) >> 1
    W, H = 800 * len(spreads), 600
    acc = [0.0] * (W * H * 3)
    for k, s in enumerate(spreads):
        # small bursts shrink 0.1 per 0.1 of spread, large ones 0.2 per 0.24
        size = 24 - (s if n < 83 else s * 0.2 / 0.24)
        rad = size / 2
        for (x, y), col in c.cells.items():
            cx = 400 + (ox + x - 63.5) * s + rad
            cy = 300 + (oy + y - 23.5) * s + rad
            rgb = COLOURS[col]
            for yy in range(int(cy - rad), int(cy + rad) + 1):
                for xx in range(int(cx - rad), int(cx + rad) + 1):
                    if not (0 <= xx < 800 and 0 <= yy < H):
                        continue
                    d = ((xx - cx) ** 2 + (yy - cy) ** 2) ** 0.5 / rad
                    if d >= 1:
                        continue
                    core = max(0.0, 1 - d * 4)
                    halo = (1 - d) ** 2
                    p = (yy * W + k * 800 + xx) * 3
                    for ch in range(3):
                        acc[p + ch] += 255 * core + rgb[ch] * halo
    px = bytes(min(255, int(v)) for v in acc)
    open(out, "wb").write(_png_rgb(W, H, px))


if __name__ == "__main__":
    if sys.argv[1] == "sheet":
        sheet(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        burst(sys.argv[2], int(sys.argv[3]), [float(s) for s in sys.argv[4:]])
