"""Snowflakes (sprites 256..267) from their pixel maps, and the black square (11).

A dot is black; the letters are greys: a 220, b 240, c 245, d 248, e 255.
Each flake is a palette PNG with the fewest bits that hold its colours.
usage: flakes.py OUTDIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "art"))
import pngio  # noqa: E402

GREYS = {".": 0, "a": 220, "b": 240, "c": 245, "d": 248, "e": 255}

FLAKES = {
    256: [".b", "bb"],
    257: ["b.", "bb"],
    258: ["bb", "b."],
    259: [".bb.", "bccb", "bccb", ".bbb"],
    260: ["bbb.", "bccb", "bccb", ".bb."],
    261: ["....", "bbb.", "bccb", ".bbb"],
    262: ["bb..", "bcb.", "bcb.", ".bb."],
    263: [".bddb.", "bdeedb", "deeeed", "deeeed", "bdeedb", ".bddba"],
    264: [".bdd..", "bdeed.", "deeeed", "deeeed", "bdeedb", ".bddb."],
    265: [".adda.", "adeeda", "deeeed", "deeeed", "adeeda", ".adda."],
    266: [".bddb.", "bdeedb", "deeeed", "deeeed", ".dee..", "......"],
    267: [".bdd..", "bdeed.", "deeee.", "deeee.", ".deed.", "..ddb."],
}


def write_flake(path, rows):
    letters = sorted(set("".join(rows)), key=lambda ch: GREYS[ch])
    if "." not in letters:
        letters.insert(0, ".")
    palette = [(GREYS[ch],) * 3 for ch in letters]
    depth = 2 if len(palette) <= 4 else 4 if len(palette) <= 16 else 8
    indices = [[letters.index(ch) for ch in row] for row in rows]
    pngio.write_palette_png(path, len(rows[0]), len(rows), indices, palette, depth)


def main():
    out = sys.argv[1]
    for sprite, rows in FLAKES.items():
        write_flake(os.path.join(out, "sprite-%d.png" % sprite), rows)
    black = pngio.Image(128, 128, [[(0, 0, 0)] * 128 for _ in range(128)])
    pngio.write_rgb_png(os.path.join(out, "sprite-11.png"), black)


if __name__ == "__main__":
    main()
