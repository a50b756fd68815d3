"""Writes the 121 burst pattern files mess0.png .. mess120.png.

usage: patterns.py OUTDIR
0-39 spell the greeting, 40-82 are small pictures, 83-120 large ones.
Each file is cut to its picture's bounding box; the show centres it.
"""
import os
import sys

from large import LARGE
from message import MESSAGE, message_pattern
from pixels import png_bytes
from small import SMALL

MIN_SPARKS, MAX_SPARKS = 20, 511


def all_patterns():
    """The 121 canvases in pattern order."""
    pats = [message_pattern(n) for n in range(len(MESSAGE))]
    pats += [f().cropped() for f in SMALL]
    pats += [f().cropped() for f in LARGE]
    return pats


def main():
    outdir = sys.argv[1]
    pats = all_patterns()
    assert len(pats) == 121, len(pats)
    for n, c in enumerate(pats):
        assert c.w <= 128 and c.h <= 48, (n, c.w, c.h)
        assert MIN_SPARKS <= c.count() <= MAX_SPARKS, (n, c.count())
        with open(os.path.join(outdir, "mess%d.png" % n), "wb") as f:
            f.write(png_bytes(c))


if __name__ == "__main__":
    main()
