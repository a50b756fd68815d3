"""The show's pixel faces for the message bursts, read from common/pixel_face.txt and
common/pixel_face_narrow.txt, the files that define their glyphs (the show compiles the
same files in for greetings)."""
import os

FACE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common", "pixel_face.txt")
NARROW_FACE_FILE = os.path.join(os.path.dirname(FACE_FILE), "pixel_face_narrow.txt")
SKY_COLUMNS = 68   # the widest line that stays on the screen until its burst is 100 frames old


def read_face(path=FACE_FILE):
    """{character: (width, [(x, y), ...])} with y 0 the capitals' top row (accents above
    are negative), and the metrics."""
    glyphs, marks, metrics = {}, {}, {}
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        words = lines[i].split()
        i += 1
        if not words or words[0].startswith("#"):
            continue
        if words[0] in ("glyph", "mark"):
            rows = []
            while i < len(lines) and lines[i].strip():
                rows.append(lines[i].strip())
                i += 1
            cells = [(x, y) for y, row in enumerate(rows) for x, bit in enumerate(row) if bit == "#"]
            if words[0] == "glyph":
                glyphs[words[1]] = (len(rows[0]), cells)
            else:
                marks[words[1]] = (len(rows[0]), len(rows), words[2], cells)
        elif words[0] == "compose":
            for ch, base in zip(words[1], words[2]):
                w, cells = glyphs[base]
                mw, mh, where, mcells = marks[words[3]]
                dx = (w - mw) // 2
                dy = -1 - mh if where == "above" else metrics["height"]
                glyphs[ch] = (w, cells + [(x + dx, y + dy) for x, y in mcells])
        elif words[0] == "same":
            for ch, like in zip(words[1], words[2]):
                glyphs[ch] = glyphs[like]
        else:
            metrics[words[0]] = int(words[1])
    return glyphs, metrics


class Face:
    def __init__(self, path):
        self.glyphs, metrics = read_face(path)
        self.height = metrics["height"]
        self.gap = metrics["gap"]        # empty columns between letters
        self.space = metrics["space"]    # width of a space
        self.line = metrics["line"]      # empty rows between two lines

    def text_width(self, text):
        w = 0
        for i, ch in enumerate(text):
            w += self.space if ch == " " else self.glyphs[ch][0]
            if i + 1 < len(text):
                w += self.gap
        return w

    def text_rows(self, text):
        """The rows the line's ink spans, (top, bottom + 1), 0 the capitals' top."""
        ys = [y for ch in text if ch != " " for _, y in self.glyphs[ch][1]]
        return min(ys), max(ys) + 1

    def draw_text(self, canvas, text, x, y, colour_of_letter):
        """Draws text with its capitals' top-left at (x, y); colour_of_letter(i) picks each letter's colour."""
        for i, ch in enumerate(text):
            if ch == " ":
                x += self.space + self.gap
                continue
            width, cells = self.glyphs[ch]
            c = colour_of_letter(i)
            for k, j in cells:
                canvas.plot(x + k, y + j, c)
            x += width + self.gap


WIDE = Face(FACE_FILE)
NARROW = Face(NARROW_FACE_FILE)
GLYPHS = WIDE.glyphs


def face_for(lines):
    """The wide face when every line fits the screen in it, else the narrow one."""
    return WIDE if max(WIDE.text_width(t) for t in lines) <= SKY_COLUMNS else NARROW
