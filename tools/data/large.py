"""The 38 large pictures that burst fast and wide: sparse sparks along rings,
spirals, stars, willows and hearts that use the whole 128 x 48 field."""
import math
import random

from pixels import Canvas

CX, CY = 63.5, 23.5
TAU = 2.0 * math.pi


def _new():
    return Canvas(128, 48)


def _ring(c, r, col, step=2.2, rx=None, cx=CX, cy=CY, rot=0.0):
    rx = r if rx is None else rx
    cr, sr = math.cos(rot), math.sin(rot)

    def f(t):
        x, y = rx * math.cos(TAU * t), r * math.sin(TAU * t)
        return cx + x * cr - y * sr, cy + x * sr + y * cr
    c.dots(f, col, step, 0.0, 1.0 - step / (TAU * max(r, rx) + 1))


def _ray(c, a, r0, r1, col, step=2.0, cx=CX, cy=CY, sx=1.0):
    n = max(1, int((r1 - r0) / step))
    for k in range(n + 1):
        r = r0 + (r1 - r0) * k / n
        c.plot(cx + sx * r * math.cos(a), cy + r * math.sin(a), col)


def ring(col, r=22):
    def make():
        c = _new()
        _ring(c, r, col, 1.35)
        return c
    return make


def double_ring(a, b):
    def make():
        c = _new()
        _ring(c, 22, a, 2.0)
        _ring(c, 12, b, 2.0)
        return c
    return make


def triple_ring():
    c = _new()
    for r, col in ((22, "R"), (15, "W"), (8, "B")):
        _ring(c, r, col, 2.0)
    return c


def wide_ellipse(col, rx=60, ry=22, step=2.4):
    def make():
        c = _new()
        _ring(c, ry, col, step, rx=rx)
        return c
    return make


def crossed_ellipses():
    c = _new()
    _ring(c, 9, "C", 2.2, rx=40, rot=math.radians(25))
    _ring(c, 9, "M", 2.2, rx=40, rot=math.radians(-25))
    c.plot(CX, CY, "W")
    return c


def spiral(col, turns=3.0, arms=1, second=None):
    def make():
        c = _new()
        for k in range(arms):
            off = TAU * k / arms
            cc = col if (k % 2 == 0 or second is None) else second
            c.dots(lambda t: (CX + 2.6 * 23 * t * math.cos(TAU * turns * t + off),
                              CY + 23 * t * math.sin(TAU * turns * t + off)), cc, 2.2,
                   0.05, 1.0)
        return c
    return make


def plus_cross():
    c = _new()
    for k, col in enumerate("YOYO"):
        _ray(c, math.pi / 2 * k, 3, 60 if k % 2 == 0 else 23, col, 2.0)
    _ring(c, 6, "W", 2.0)
    _ring(c, 12, "R", 2.2)
    return c


def x_cross():
    c = _new()
    for k in range(4):
        a = math.radians(45 + 90 * k)
        _ray(c, a, 2, 32, "G" if k % 2 else "C", 2.0, sx=1.9)
    return c


def big_star(n, col, inner=0.42, rot=-90):
    def make():
        c = _new()
        pts = []
        for k in range(2 * n):
            r = 23 if k % 2 == 0 else 23 * inner
            a = math.radians(rot + 180.0 * k / n)
            pts.append((CX + r * math.cos(a), CY + 0.5 + r * math.sin(a)))
        for a, b in zip(pts, pts[1:] + pts[:1]):
            d = math.hypot(b[0] - a[0], b[1] - a[1])
            m = max(1, int(d / 1.5))
            for i in range(m):
                c.plot(a[0] + (b[0] - a[0]) * i / m, a[1] + (b[1] - a[1]) * i / m, col)
        return c
    return make


def chrysanthemum(rays, cols, length=23, step=2.5, start=4):
    def make():
        c = _new()
        for k in range(rays):
            a = TAU * k / rays
            _ray(c, a, start, length, cols[k % len(cols)], step, sx=1.6)
        return c
    return make


def big_heart(col, filled=False):
    def make():
        c = _new()

        def h(t):
            a = TAU * t
            x = 16 * math.sin(a) ** 3
            y = -(13 * math.cos(a) - 5 * math.cos(2 * a) - 2 * math.cos(3 * a) - math.cos(4 * a))
            return CX + 1.4 * x, CY - 2 + 1.4 * y
        c.dots(h, col, 1.4 if not filled else 2.2)
        if filled:
            rng = random.Random(83)
            for _ in range(400):
                x, y = rng.uniform(CX - 20, CX + 20), rng.uniform(CY - 18, CY + 20)
                u, v = (x - CX) / 22.4, -(y - CY + 2) / 22.4 * 1.1
                if (u * u + v * v - 1) ** 3 - u * u * v ** 3 < -0.05:
                    if all(abs(x - p[0]) + abs(y - p[1]) > 3 for p in c.cells):
                        c.plot(x, y, "M")
        return c
    return make


def willow(col, tip):
    """Trails thrown out in every direction and drooping under gravity."""
    def make():
        c = _new()
        for k in range(16):
            a = TAU * (k + 0.5) / 16
            vx, vy = 44 * math.cos(a), 18 * math.sin(a) - 6

            def trail(t, vx=vx, vy=vy):
                return CX + vx * t, CY - 6 + vy * t + 26 * t * t
            end = 1.0
            while trail(end)[1] > 47 and end > 0.4:
                end -= 0.01
            c.dots(trail, col, 2.4, 0.3, end, fine=400)
            x, y = trail(end)
            c.plot(x, y, tip)
        return c
    return make


def palm():
    """A palm: a curved trunk and fronds arching out of its crown and drooping."""
    c = _new()
    top = (CX, 12)
    c.dots(lambda t: (CX + 6 * t * t, 12 + 35 * t), "O", 2.2, 0.05, 1.0)
    for k in range(10):
        a = math.radians(-175 + 170 * k / 9)
        vx, vy = 50 * math.cos(a), 16 * math.sin(a)

        def frond(t, vx=vx, vy=vy):
            return top[0] + vx * t, top[1] + vy * t + 24 * t * t
        end = 1.0
        while frond(end)[1] > 40 and end > 0.3:
            end -= 0.01
        c.dots(frond, "G", 2.2, 0.08, end, fine=500)
        x, y = frond(end)
        c.plot(x, y, "Y")
    for dx in (-2, 2):
        c.plot(CX + dx, 14, "Y")
    return c


def peony(cols, r=22, n=260, seed=1):
    def make():
        c = _new()
        rng = random.Random(seed)
        placed = []
        tries = 0
        while len(placed) < n and tries < 20000:
            tries += 1
            a, rr = rng.uniform(0, TAU), r * math.sqrt(rng.uniform(0.02, 1.0))
            x, y = CX + 2.4 * rr * math.cos(a), CY + rr * math.sin(a)
            if all((x - p[0]) ** 2 + (y - p[1]) ** 2 > 7.5 for p in placed):
                placed.append((x, y))
                c.plot(x, y, cols[0] if rr < r * 0.6 else cols[1])
        return c
    return make


def concentric(cols):
    def make():
        c = _new()
        for k, col in enumerate(cols):
            r = 22 - 5 * k
            _ring(c, r, col, 2.4, rx=r * 2.2)
        return c
    return make


def rose(petals, col, centre):
    def make():
        c = _new()
        c.dots(lambda t: (CX + 55 * math.cos(petals * TAU * t) * math.cos(TAU * t),
                          CY + 23 * math.cos(petals * TAU * t) * math.sin(TAU * t)), col, 2.2)
        c.plot(CX, CY, centre)
        return c
    return make


def star_in_ring():
    c = _new()
    _ring(c, 23, "B", 2.2)
    pts = []
    for k in range(10):
        r = 18 if k % 2 == 0 else 7.5
        a = math.radians(-90 + 36 * k)
        pts.append((CX + r * math.cos(a), CY + 1 + r * math.sin(a)))
    for a, b in zip(pts, pts[1:] + pts[:1]):
        d = math.hypot(b[0] - a[0], b[1] - a[1])
        m = max(1, int(d / 2.0))
        for i in range(m):
            c.plot(a[0] + (b[0] - a[0]) * i / m, a[1] + (b[1] - a[1]) * i / m, "Y")
    return c


def huge_smile():
    c = _new()
    _ring(c, 22, "Y", 1.8)
    _ring(c, 3, "C", 2.0, cx=CX - 9, cy=CY - 8)
    _ring(c, 3, "C", 2.0, cx=CX + 9, cy=CY - 8)
    c.dots(lambda t: (CX + 14 * math.cos(math.pi * (0.15 + 0.7 * t)),
                      CY + 2 + 12 * math.sin(math.pi * (0.15 + 0.7 * t))), "O", 2.0)
    return c


def ring_of_rings():
    c = _new()
    for k, col in enumerate("RYGCBM"):
        a = TAU * k / 6
        _ring(c, 7, col, 2.2, cx=CX + 38 * math.cos(a), cy=CY + 15 * math.sin(a))
    _ring(c, 5, "W", 2.0)
    return c


def polygon(n, col, rx=56, ry=23, rot=-90, second=None):
    def make():
        c = _new()
        for sx, sy, cc in ((rx, ry, col), (rx * 0.5, ry * 0.5, second)):
            if cc is None:
                continue
            pts = [(CX + sx * math.cos(math.radians(rot + 360 * k / n)),
                    CY + sy * math.sin(math.radians(rot + 360 * k / n))) for k in range(n)]
            for a, b in zip(pts, pts[1:] + pts[:1]):
                d = math.hypot(b[0] - a[0], b[1] - a[1])
                m = max(1, int(d / 2.4))
                for i in range(m):
                    c.plot(a[0] + (b[0] - a[0]) * i / m, a[1] + (b[1] - a[1]) * i / m, cc)
        return c
    return make


def waves():
    c = _new()
    for k, col in enumerate("BCW"):
        y0 = 10 + 13 * k
        c.dots(lambda t, y0=y0: (2 + 123 * t, y0 + 6 * math.sin(t * 3 * TAU + k)), col, 2.4)
    return c


def infinity():
    c = _new()
    c.dots(lambda t: (CX + 58 * math.cos(TAU * t) / (1 + math.sin(TAU * t) ** 2),
                      CY + 40 * math.sin(TAU * t) * math.cos(TAU * t) / (1 + math.sin(TAU * t) ** 2)),
           "M", 2.2)
    c.plot(CX, CY, "W")
    return c


def crescent():
    c = _new()
    c.dots(lambda t: (CX - 6 + 23 * math.cos(math.pi * (0.35 + 1.3 * t)),
                      CY + 23 * math.sin(math.pi * (0.35 + 1.3 * t))), "Y", 2.0)
    c.dots(lambda t: (CX + 4 + 17 * math.cos(math.pi * (0.55 + 0.9 * t)),
                      CY + 19 * math.sin(math.pi * (0.55 + 0.9 * t))), "Y", 2.0)
    for x, y in ((CX + 30, CY - 12), (CX + 42, CY + 4), (CX + 24, CY + 14)):
        c.plot(x, y, "W")
    return c


def saturn():
    c = _new()
    _ring(c, 14, "O", 2.0)
    c.dots(lambda t: (CX + 58 * math.cos(TAU * t), CY + 8 * math.sin(TAU * t)), "C", 2.4)
    for cell in list(c.cells):
        x, y = cell
        if c.cells[cell] == "C" and y < CY and abs(x - CX) < 14:
            c.unplot(x, y)
    return c


def galaxy():
    """Two spiral arms wound out of a bright core, stretched across the field."""
    c = _new()
    for k, col in enumerate("CM"):
        off = math.pi * k

        def arm(t, off=off):
            th = 3.2 * math.pi * t
            r = 2.5 * math.exp(0.21 * th)
            return CX + 2.5 * r * math.cos(th + off), CY + r * math.sin(th + off)
        c.dots(arm, col, 2.2, 0.0, 1.0, fine=3000)
    c.disc(CX, CY, 1.5, "W")
    return c


def fountain():
    c = _new()
    for k in range(-5, 6):
        vx = k * 1.15
        for i in range(1, 30):
            t = i / 29
            x, y = CX + vx * 10 * t, 46 - 80 * t + 75 * t * t
            if i % 2 == 0 and 0 <= y < 48:
                c.plot(x, y, "C" if abs(k) % 2 else "W")
    return c


def butterfly_curve():
    c = _new()

    def f(t):
        a = 12 * math.pi * t
        r = math.exp(math.cos(a)) - 2 * math.cos(4 * a) - math.sin(a / 12) ** 5
        return CX + 13 * r * math.sin(a), CY + 4 - 5.2 * r * math.cos(a)
    c.dots(f, "M", 2.6, fine=12000)
    return c


def cardioid():
    """A heart-like cardioid, its cusp at the top."""
    c = _new()
    c.dots(lambda t: (CX + 1.3 * 9.5 * (2 * math.sin(TAU * t) - math.sin(2 * TAU * t)),
                      CY - 7 - 9.5 * (2 * math.cos(TAU * t) - math.cos(2 * TAU * t))), "R", 1.6)
    return c


def crossette():
    c = _new()
    for k, col in enumerate("GYRC"):
        a = TAU * k / 4 + math.pi / 4
        bx, by = CX + 40 * math.cos(a), CY + 13 * math.sin(a)
        for j in range(8):
            b = TAU * j / 8
            _ray(c, b, 2, 8, col, 2.0, cx=bx, cy=by, sx=1.4)
    c.plot(CX, CY, "W")
    return c


def year_rings():
    c = _new()
    for k, col in enumerate("RMBCGYOW"):
        a = TAU * k / 8
        _ring(c, 5, col, 1.9, cx=CX + 48 * math.cos(a), cy=CY + 17 * math.sin(a))
    return c


LARGE = [ring("R"), ring("C"), double_ring("Y", "R"), double_ring("G", "W"), triple_ring,
         wide_ellipse("B"), wide_ellipse("O", 50, 20, 2.0), crossed_ellipses, spiral("W"),
         spiral("Y", 1.5, 2, "O"), plus_cross, big_star(5, "Y"), big_star(8, "W", 0.55),
         chrysanthemum(16, "RY"), chrysanthemum(24, "CBW", 23, 3.0, 9), big_heart("R"),
         big_heart("R", True), willow("O", "Y"), willow("Y", "W"), palm, peony("WC"),
         peony("YR", seed=2), concentric("GYR"), rose(2, "C", "W"), star_in_ring,
         huge_smile, ring_of_rings, polygon(4, "G", second="Y"), polygon(6, "O", second="R"),
         waves, infinity, saturn, big_star(7, "B", 0.5), galaxy, butterfly_curve,
         cardioid, crossette, year_rings]
