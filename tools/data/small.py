"""The 43 small pictures that burst slowly: festive outlines with a few filled
accents, each within about 40 x 36 cells."""
import math

from pixels import Canvas


def _new():
    return Canvas(40, 36)


def _star_points(cx, cy, r_out, r_in, n, rot=-90.0):
    pts = []
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(rot + 180.0 * k / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def _heart(c, cx, cy, s, col, step=None):
    """A heart outline from the classic parametric curve, scaled by s."""
    pts = []
    for i in range(200):
        t = 2 * math.pi * i / 200
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((cx + x * s, cy + y * s))
    if step:
        c.dots(lambda u: pts[int(u * 199)], col, step)
    else:
        c.polyline(pts, col, closed=True)


def _art(rows, colours):
    c = Canvas(max(len(r) for r in rows), len(rows))
    c.art(0, 0, rows, lambda ch: colours[ch])
    return c


def star():
    c = _new()
    c.polyline(_star_points(19.5, 19, 18, 7.5, 5), "Y", closed=True)
    c.polyline(_star_points(19.5, 19, 7, 3, 5), "O", closed=True)
    return c


def heart():
    c = _new()
    _heart(c, 19.5, 17, 1.1, "R")
    _heart(c, 19.5, 16, 0.55, "M")
    return c


def bell():
    c = Canvas(30, 32)
    cx = 14.5
    prof = [(2, 0), (3, 1), (5, 3), (6, 6), (6.5, 10), (7, 14), (8, 18), (10, 21), (13, 23), (14, 24)]
    for s in (-1, 1):
        c.polyline([(cx + s * w, 3 + h) for w, h in prof], "Y")
    c.line(cx - 14, 27, cx + 14, 27, "Y")
    c.ellipse(cx, 1.5, 2, 1.5, "Y")
    c.line(cx, 6, cx, 26, "O")
    c.disc(cx, 29.5, 1.4, "O")
    c.plot(cx - 3, 10, "W")
    c.plot(cx - 3.5, 14, "W")
    return c


def snowflake(arms=6, col="C", tip="W"):
    c = _new()
    cx, cy = 19.5, 17.5
    for k in range(arms):
        a = math.radians(90 + 360 * k / arms)
        ex, ey = cx + 16 * math.cos(a), cy + 16 * math.sin(a)
        c.line(cx, cy, ex, ey, col)
        for d, ln in ((8, 4), (12, 3)):
            bx, by = cx + d * math.cos(a), cy + d * math.sin(a)
            for s in (-1, 1):
                b = a + s * math.radians(45)
                c.line(bx, by, bx + ln * math.cos(b), by + ln * math.sin(b), col)
        c.plot(ex, ey, tip)
    c.plot(cx, cy, tip)
    return c


def tree():
    """A fir of three tiers with a star on top and baubles."""
    c = Canvas(33, 36)
    cx = 16
    # each tier: its top half-width and row, its bottom half-width and row
    tiers = ((0, 5, 7, 12), (4, 12, 11, 20), (7, 20, 15, 29))
    for k, (wt, yt, wb, yb) in enumerate(tiers):
        inner = tiers[k + 1][0] if k + 1 < len(tiers) else 2
        for sgn in (-1, 1):
            c.line(cx + sgn * wt, yt, cx + sgn * wb, yb, "G")
            c.line(cx + sgn * wb, yb, cx + sgn * (inner + 1), yb, "G")
    c.polyline([(cx - 2, 30), (cx - 2, 35), (cx + 2, 35), (cx + 2, 30)], "O")
    c.polyline(_star_points(cx, 2.5, 3, 1.3, 5), "Y", closed=True)
    for x, y, col in ((cx, 10, "R"), (cx - 4, 17, "C"), (cx + 4, 16, "M"), (cx, 22, "Y"),
                      (cx - 8, 25, "R"), (cx + 8, 25, "C"), (cx - 3, 26, "M"), (cx + 4, 27, "R")):
        c.plot(x, y, col)
    return c


def gift():
    c = Canvas(31, 30)
    ribbon, box = "Y", "R"
    c.polyline([(0, 8), (30, 8), (30, 12), (0, 12)], box, closed=True)
    c.polyline([(2, 12), (2, 29), (28, 29), (28, 12)], box)
    for y in range(7, 30):
        c.plot(15, y, ribbon)
    for x in range(3, 28):
        c.plot(x, 20, ribbon)
    c.ellipse(10, 4, 5, 3, ribbon)
    c.ellipse(20, 4, 5, 3, ribbon)
    c.line(13, 7, 9, 10, ribbon)
    c.line(17, 7, 21, 10, ribbon)
    for x, y in ((7, 16), (23, 25), (8, 25), (22, 16)):
        c.plot(x, y, "W")
    return c


def glass():
    c = Canvas(18, 32)
    cx = 8.5
    for s in (-1, 1):
        c.polyline([(cx + s * 6, 0), (cx + s * 6.5, 6), (cx + s * 6, 12), (cx + s * 4, 16),
                    (cx + s * 1, 18)], "W")
    c.line(cx - 6, 0, cx + 6, 0, "Y")
    c.line(cx, 19, cx, 28, "W")
    c.line(cx - 6, 29, cx + 6, 29, "W")
    for x, y in ((6, 4), (11, 6), (8, 9), (5, 11), (10, 13)):
        c.plot(x, y, "Y")
    return c


def face():
    c = _new()
    c.circle(19.5, 17.5, 15, "Y")
    c.disc(14, 13, 1.5, "C")
    c.disc(25, 13, 1.5, "C")
    c.ellipse(19.5, 19, 9, 7, "O", 20, 160)
    return c


def ring():
    c = _new()
    c.ellipse(19.5, 22, 12, 10, "Y")
    c.polyline([(19.5, 5), (24, 9), (19.5, 12), (15, 9)], "C", closed=True)
    c.line(16, 9, 23, 9, "C")
    c.plot(19.5, 2, "W")
    c.plot(26, 4, "W")
    c.plot(13, 4, "W")
    return c


def moon():
    c = _new()
    c.ellipse(17, 18, 14, 14, "Y", 60, 300)
    c.ellipse(23, 16, 10, 11, "Y", 110, 250)
    c.polyline(_star_points(31, 9, 4, 1.8, 5), "W", closed=True)
    return c


def candle():
    c = Canvas(20, 34)
    cx = 9.5
    c.ellipse(cx, 5, 3, 5, "Y")
    c.line(cx, 4, cx, 8, "O")
    c.line(cx, 10, cx, 12, "W")
    c.polyline([(cx - 5, 30), (cx - 5, 13), (cx + 5, 13), (cx + 5, 30)], "W")
    c.line(cx - 4, 17, cx - 1, 20, "R")
    c.line(cx - 4, 23, cx + 4, 15, "R")
    c.line(cx - 1, 26, cx + 4, 21, "R")
    c.ellipse(cx, 31, 9, 2, "G")
    return c


def clock():
    c = _new()
    cx, cy = 19.5, 17.5
    c.circle(cx, cy, 15, "W")
    for k in range(12):
        a = math.radians(30 * k)
        c.plot(cx + 12 * math.cos(a), cy + 12 * math.sin(a), "C" if k % 3 else "Y")
    c.line(cx, cy, cx, cy - 10, "R")
    c.line(cx, cy, cx + 1, cy - 7, "R")
    c.plot(cx, cy, "Y")
    return c


def bottle():
    c = Canvas(20, 36)
    cx = 9.5
    c.polyline([(cx - 2, 0), (cx + 2, 0)], "O")
    for s in (-1, 1):
        c.polyline([(cx + s * 2, 1), (cx + s * 2, 8), (cx + s * 3, 12), (cx + s * 7, 17),
                    (cx + s * 7, 35)], "G")
    c.line(cx - 7, 35, cx + 7, 35, "G")
    c.polyline([(cx - 5, 21), (cx + 5, 21), (cx + 5, 29), (cx - 5, 29)], "Y", closed=True)
    c.line(cx - 2, 25, cx + 2, 25, "W")
    c.line(cx - 2, 4, cx + 2, 4, "Y")
    return c


def snowman():
    c = _new()
    c.circle(19.5, 26, 8, "W")
    c.circle(19.5, 12, 5.5, "W")
    c.plot(17.5, 11, "C")
    c.plot(21.5, 11, "C")
    c.line(20, 13, 23, 13, "O")
    for y in (22, 25, 28):
        c.plot(19.5, y, "R")
    c.line(12, 15, 6, 11, "O")
    c.line(27, 15, 33, 11, "O")
    c.line(14, 6, 25, 6, "B")
    c.polyline([(16, 6), (16, 1), (23, 1), (23, 6)], "B")
    return c


def cheers():
    c = Canvas(34, 18)
    for ox, tilt in ((4, 1), (22, -1)):
        pts = [(ox + 0 + 2 * tilt, 0), (ox + 1 + tilt, 8), (ox + 4, 11), (ox + 7 - tilt, 8),
               (ox + 8 - 2 * tilt, 0)]
        c.polyline(pts, "W")
        c.line(ox + 4, 11, ox + 4, 16, "W")
        c.line(ox + 1, 17, ox + 7, 17, "W")
        c.plot(ox + 4, 4, "Y")
        c.plot(ox + 3, 7, "Y")
    for i, (x, y) in enumerate(((16, 1), (18, 0), (14, 3), (20, 3), (17, 4))):
        c.plot(x, y, "Y" if i % 2 else "O")
    return c


def bauble(col="M", band="Y"):
    c = _new()
    c.circle(19.5, 20, 13, col)
    c.polyline([(17, 7), (17, 4), (22, 4), (22, 7)], band)
    c.ellipse(19.5, 2, 1.5, 1.5, band)
    for k in range(-3, 4):
        c.plot(19.5 + 3 * k, 20 + (1 if k % 2 else -1), band)
    c.ellipse(19.5, 20, 13, 5, "W", 20, 160)
    return c


def cane():
    c = Canvas(14, 30)
    c.ellipse(6.5, 6, 5.5, 5.5, "R", 180, 360)
    for y in range(6, 29):
        c.plot(12, y, "R" if (y // 3) % 2 else "W")
    c.plot(1, 7, "W")
    c.plot(1, 8, "R")
    return c


def note():
    c = Canvas(24, 26)
    c.polyline([(8, 19), (8, 2), (22, 0), (22, 17)], "C")
    c.line(8, 5, 22, 3, "C")
    c.ellipse(5, 20, 4, 3, "B")
    c.ellipse(19, 18, 4, 3, "B")
    return c


def diamond():
    c = _new()
    top = [(6, 10), (12, 3), (27, 3), (33, 10)]
    c.polyline(top, "C")
    c.line(6, 10, 33, 10, "C")
    c.line(6, 10, 19.5, 33, "C")
    c.line(33, 10, 19.5, 33, "C")
    c.line(12, 3, 15, 10, "W")
    c.line(27, 3, 24, 10, "W")
    c.line(15, 10, 19.5, 33, "B")
    c.line(24, 10, 19.5, 33, "B")
    return c


def flower():
    c = _new()
    cx, cy = 19.5, 17.5
    for k in range(6):
        a = math.radians(60 * k)
        c.ellipse(cx + 9 * math.cos(a), cy + 9 * math.sin(a), 5, 5, "M")
    c.disc(cx, cy, 2.3, "Y")
    return c


def sun():
    c = _new()
    cx, cy = 19.5, 17.5
    c.circle(cx, cy, 8, "O")
    c.disc(cx, cy, 2.5, "Y")
    for k in range(12):
        a = math.radians(30 * k + 15)
        r0, r1 = 11, (17 if k % 2 else 14)
        c.line(cx + r0 * math.cos(a), cy + r0 * math.sin(a),
               cx + r1 * math.cos(a), cy + r1 * math.sin(a), "Y")
    return c


def balloon():
    c = Canvas(22, 34)
    c.ellipse(10.5, 10, 9, 10, "R")
    c.ellipse(7, 6, 3, 3, "W", 180, 270)
    c.polyline([(9, 21), (10.5, 20), (12, 21)], "R", closed=True)
    for y in range(22, 34):
        c.plot(10.5 + 1.5 * math.sin(y * 0.7), y, "W")
    return c


def crown():
    c = _new()
    pts = [(4, 28), (4, 8), (12, 18), (19.5, 5), (27, 18), (35, 8), (35, 28)]
    c.polyline(pts, "Y", closed=True)
    c.line(4, 24, 35, 24, "Y")
    for x, col in ((10, "R"), (19.5, "C"), (29, "G")):
        c.disc(x, 26.5 - 0.5, 0.6, col)
    for x, y in ((4, 6), (19.5, 3), (35, 6)):
        c.plot(x, y, "W")
    return c


def house():
    c = _new()
    c.polyline([(3, 17), (19.5, 3), (36, 17)], "O")
    c.polyline([(7, 15), (7, 33), (32, 33), (32, 15)], "O")
    c.polyline([(11, 20), (18, 20), (18, 26), (11, 26)], "Y", closed=True)
    c.line(14.5, 20, 14.5, 26, "Y")
    c.line(11, 23, 18, 23, "Y")
    c.polyline([(23, 33), (23, 22), (28, 22), (28, 33)], "R")
    c.polyline([(27, 9), (27, 4), (30, 4), (30, 11)], "O")
    c.plot(29, 1, "W")
    c.plot(31, 0, "W")
    return c


def heart_arrow():
    c = _new()
    _heart(c, 19.5, 18, 0.85, "R")
    c.line(2, 30, 37, 6, "Y")
    c.polyline([(33, 5), (37, 6), (36, 10)], "Y")
    c.polyline([(2, 26), (2, 30), (6, 31)], "O")
    return c


def bow():
    c = _new()
    c.polyline([(19.5, 14), (4, 5), (4, 23), (19.5, 14)], "M")
    c.polyline([(19.5, 14), (35, 5), (35, 23), (19.5, 14)], "M")
    c.disc(19.5, 14, 1.5, "Y")
    c.line(18, 16, 13, 31, "M")
    c.line(21, 16, 26, 31, "M")
    return c


def cat():
    c = _new()
    c.circle(19.5, 20, 13, "O")
    for s in (-1, 1):
        c.polyline([(19.5 + s * 7, 8), (19.5 + s * 12, 1), (19.5 + s * 13, 11)], "O")
        c.plot(19.5 + s * 5, 17, "G")
        c.line(19.5 + s * 4, 23, 19.5 + s * 15, 21, "W")
        c.line(19.5 + s * 4, 25, 19.5 + s * 15, 26, "W")
    c.plot(19.5, 21, "M")
    c.ellipse(17.5, 24, 2, 2, "O", 0, 180)
    c.ellipse(21.5, 24, 2, 2, "O", 0, 180)
    return c


def fish():
    c = _new()
    c.ellipse(17, 17, 14, 9, "B")
    c.polyline([(30, 17), (38, 9), (38, 25), (30, 17)], "B")
    c.disc(9, 14, 1, "W")
    c.ellipse(16, 17, 5, 9, "C", -70, 70)
    return c


def butterfly():
    c = _new()
    for s in (-1, 1):
        c.ellipse(19.5 + s * 9, 10, 8, 7, "M")
        c.ellipse(19.5 + s * 7, 25, 6, 6, "C")
        c.plot(19.5 + s * 9, 10, "Y")
    c.line(19.5, 6, 19.5, 31, "W")
    c.line(19.5, 6, 15, 0, "W")
    c.line(19.5, 6, 24, 0, "W")
    return c


def key():
    c = Canvas(36, 16)
    c.circle(7, 7.5, 6, "Y")
    c.circle(7, 7.5, 2.5, "O")
    c.line(13, 7.5, 35, 7.5, "Y")
    for x in (27, 31, 35):
        c.line(x, 8, x, 13, "Y")
    return c


def mug():
    c = Canvas(30, 30)
    c.polyline([(2, 10), (2, 29), (21, 29), (21, 10)], "O")
    c.line(2, 10, 21, 10, "O")
    c.ellipse(21, 19, 6, 5, "O", -90, 90)
    for x in (7, 12, 17):
        for y in range(0, 8):
            c.plot(x + round(math.sin(y * 0.9 + x)), y, "W")
    c.line(5, 13, 18, 13, "R")
    return c


def party_hat():
    c = _new()
    c.polyline([(7, 33), (19.5, 4), (32, 33)], "M")
    c.line(7, 33, 32, 33, "M")
    for k, y in enumerate((12, 19, 26)):
        half = (y - 4) * 12.5 / 29
        c.line(19.5 - half + 1, y, 19.5 + half - 1, y, "C" if k % 2 else "Y")
    c.circle(19.5, 2, 1.5, "Y")
    return c


def envelope():
    c = Canvas(36, 24)
    c.polyline([(0, 0), (35, 0), (35, 23), (0, 23)], "W", closed=True)
    c.line(0, 0, 17.5, 13, "W")
    c.line(35, 0, 17.5, 13, "W")
    _heart(c, 17.5, 14.5, 0.28, "R")
    return c


def hourglass():
    c = Canvas(22, 32)
    c.line(0, 0, 21, 0, "O")
    c.line(0, 31, 21, 31, "O")
    c.polyline([(2, 1), (2, 5), (9, 15), (9, 16), (2, 26), (2, 30)], "Y")
    c.polyline([(19, 1), (19, 5), (12, 15), (12, 16), (19, 26), (19, 30)], "Y")
    c.line(6, 28, 15, 28, "W")
    c.line(8, 26, 13, 26, "W")
    c.plot(10.5, 20, "W")
    c.plot(10.5, 23, "W")
    c.line(7, 7, 14, 7, "W")
    return c


def star8():
    c = _new()
    c.polyline(_star_points(19.5, 17.5, 17, 7, 8, -90), "W", closed=True)
    c.polyline(_star_points(19.5, 17.5, 6, 3, 4, -90), "C", closed=True)
    return c


def clover():
    c = _new()
    cx, cy = 19.5, 15
    for k in range(4):
        a = math.radians(45 + 90 * k)
        c.circle(cx + 7 * math.cos(a), cy + 7 * math.sin(a), 5, "G")  # a round leaf
    c.line(cx, cy + 10, cx + 6, 34, "G")
    c.plot(cx, cy, "Y")
    return c


def cupcake():
    c = Canvas(26, 32)
    c.polyline([(3, 20), (6, 31), (19, 31), (22, 20)], "M")
    for x in (8, 12.5, 17):
        c.line(x, 22, x + (x - 12.5) * 0.2, 29, "M")
    c.ellipse(12.5, 20, 11, 6, "W", 180, 360)
    c.line(1.5, 20, 23.5, 20, "W")
    c.line(12.5, 13, 12.5, 8, "C")
    c.ellipse(12.5, 5, 1.5, 2.5, "Y")
    c.plot(12.5, 0, "O")
    for x, y in ((6, 17), (18, 16), (10, 16), (15, 18)):
        c.plot(x, y, "R")
    return c


def holly():
    c = _new()
    for s in (-1, 1):
        pts = []
        for k in range(7):
            t = k / 6.0
            x = 19.5 + s * (3 + 15 * t)
            y = 20 - 8 * t + (2 if k % 2 else -2) * (1 if 0 < k < 6 else 0)
            pts.append((x, y - 4 * math.sin(t * math.pi)))
        low = [(19.5 + s * (3 + 15 * k / 6.0), 20 - 8 * k / 6.0 + 4 * math.sin(k / 6.0 * math.pi)
                + (2 if k % 2 else 0)) for k in range(7)]
        c.polyline(pts, "G")
        c.polyline(low, "G")
    for x, y in ((16, 24), (23, 24), (19.5, 28)):
        c.circle(x, y, 2, "R")
    return c


def horseshoe():
    c = _new()
    c.ellipse(19.5, 16, 14, 14, "Y", 150, 390)
    c.ellipse(19.5, 16, 9, 9, "Y", 150, 390)
    c.line(7, 23, 11.5, 20.5, "Y")
    c.line(32, 23, 27.5, 20.5, "Y")
    for k in range(7):
        a = math.radians(165 + 35 * k)
        c.plot(19.5 + 11.5 * math.cos(a), 16 + 11.5 * math.sin(a), "W")
    return c


def rocket():
    c = Canvas(20, 36)
    c.polyline([(10, 0), (14, 6), (14, 24), (6, 24), (6, 6), (10, 0)], "W")
    c.circle(10, 11, 2, "C")
    c.polyline([(6, 18), (1, 26), (6, 24)], "R")
    c.polyline([(14, 18), (19, 26), (14, 24)], "R")
    for k, y in enumerate(range(26, 36, 2)):
        c.plot(10 + (k % 2) * 2 - 1, y, "O" if k % 2 else "Y")
    return c


def planet():
    c = _new()
    c.circle(19.5, 17.5, 10, "O")
    c.ellipse(19.5, 17.5, 19, 5, "C", -20, 200)
    c.plot(5, 3, "W")
    c.plot(34, 31, "W")
    c.plot(31, 4, "Y")
    return c


def lollipop():
    c = Canvas(30, 36)
    c.dots(lambda t: (14.5 + 12 * t * math.cos(t * 5 * math.pi),
                      12.5 + 12 * t * math.sin(t * 5 * math.pi)), "M", 1.0)
    c.circle(14.5, 12.5, 12, "Y")
    c.line(14.5, 25, 14.5, 35, "W")
    return c


def double_heart():
    c = _new()
    _heart(c, 14, 15, 0.6, "R")
    _heart(c, 25, 20, 0.6, "M")
    return c


def snowflake2():
    c = snowflake(8, "W", "C")
    return c


def wreath():
    c = _new()
    c.circle(19.5, 17, 14, "G")
    c.circle(19.5, 17, 9, "G")
    for k in range(8):
        a = math.radians(45 * k + 22)
        c.plot(19.5 + 11.5 * math.cos(a), 17 + 11.5 * math.sin(a), "R")
    c.polyline([(19.5, 31), (15, 28), (15, 34), (19.5, 31), (24, 28), (24, 34), (19.5, 31)], "Y")
    return c


def stocking():
    return _art([
        "wwwwwwwwwww.......",
        "wwwwwwwwwww.......",
        ".#.......#........",
        ".#.......#........",
        ".#.......#........",
        ".#..y....#........",
        ".#.......#........",
        ".#....y..#........",
        ".#.......#........",
        ".#..y.....#.......",
        ".#.........#......",
        ".#..........##....",
        "..#...y.......#...",
        "...#...........#..",
        "....#..........#..",
        ".....##.......#...",
        ".......#######....",
    ], {"#": "R", "w": "W", "y": "Y"})


def bells_pair():
    c = Canvas(36, 30)
    for cx, tilt in ((11, 1), (25, -1)):
        top = 6
        pts = [(cx - 7 + tilt * 2, 24), (cx - 5 + tilt, 14), (cx - 3 + tilt, top + 2),
               (cx + 3 + tilt, top + 2), (cx + 5 + tilt, 14), (cx + 7 + tilt * 2, 24)]
        c.polyline(pts, "Y")
        c.line(cx - 7 + tilt * 2, 24, cx + 7 + tilt * 2, 24, "Y")
        c.disc(cx + tilt * 2, 26.5, 1, "O")
    c.polyline([(12, 8), (18, 2), (24, 8)], "R")
    c.ellipse(15, 2, 3, 2, "R")
    c.ellipse(21, 2, 3, 2, "R")
    return c


SMALL = [star, heart, bell, snowflake, tree, gift, glass, face, ring, moon,
         candle, clock, bottle, snowman, cheers, bauble, cane, note, diamond, flower,
         sun, balloon, crown, house, heart_arrow, bow, cat, fish, butterfly, key,
         mug, party_hat, envelope, hourglass, star8, clover, cupcake, holly, horseshoe, rocket,
         planet, lollipop, wreath]
