"""Renders and encodes every compiled-in picture; checks the joins as it goes.

usage: build.py TOP WORKDIR
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
import pngio  # noqa: E402
import palette  # noqa: E402
import variants  # noqa: E402

SKY = (7, 16, 93)          # the colour the show clears the screen to
SKY_PAINT = (3, 18, 91)    # the middle of that colour's 5-6-5 step, so JPEG noise stays inside it
QUALITY = 96
SKY_QUALITY = 100          # pictures with sky: the least ringing next to edges, so every sky pixel can be brought into its step

# Where the close-cabin pieces sit in the one 800 x 600 painting.
CABIN_PIECES = {100: (0, 214, 800, 386), 101: (55, 70, 120, 144),
                102: (322, 117, 299, 97), 103: (677, 78, 123, 136)}
BOTTLE_RECT = (592, 254, 77, 88)
CLOCK_RECT = (236, 128, 48, 48)  # sprite 3: the clock's face round its hands' reach, for --midnight
CLOCK_INK = (58, 32, 16)         # sprite 4: the hands' brown, the texture of the hands --midnight draws
CORK_AT = (594, 256)       # top-left of the cork's 64 x 64 square on the screen
CORK_BOX = (8, 3, 34, 30)  # the cork's own pixels inside that square
CORK_EDGE_ALPHA = 8        # less of the cork than this in a pixel leaves it to the key
CORK_FLIGHT_FRAMES = 24    # frames the flying cork is drawn on the screen at most


class Failure(Exception):
    pass


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def pack565(p):
    return ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3)


def run(*args, **kw):
    subprocess.run(args, check=True, **kw)


def render_svg(svg_text, name, work, width, height):
    svg_path = os.path.join(work, name + ".svg")
    png_path = os.path.join(work, name + ".png")
    open(svg_path, "w").write(svg_text)
    run("rsvg-convert", "-w", str(width), "-h", str(height), "-o", png_path, svg_path)
    return pngio.read_png(png_path)


def flatten(image, under=(0, 0, 0)):
    """RGBA over a solid colour, as RGB."""
    rows = []
    for row in image.pixels:
        out = []
        for r, g, b, a in row:
            out.append(tuple((c * a + u * (255 - a) + 127) // 255 for c, u in zip((r, g, b), under)))
        rows.append(out)
    return pngio.Image(image.width, image.height, rows)


def encode_jpeg(image, path, work, progressive=False, quality=None):
    ppm = os.path.join(work, os.path.basename(path) + ".ppm")
    pngio.write_ppm(ppm, image)
    args = ["cjpeg", "-quality", str(quality or QUALITY), "-sample", "1x1", "-optimize"]
    if progressive:
        args.append("-progressive")
    with open(path, "wb") as out:
        run(*args, ppm, stdout=out)
    return decode_jpeg(path, work)


def decode_jpeg(path, work):
    ppm = os.path.join(work, os.path.basename(path) + ".decoded.ppm")
    with open(ppm, "wb") as out:
        run("djpeg", "-dct", "int", "-ppm", path, stdout=out)
    return pngio.read_ppm(ppm)


def encode_sky_jpeg(image, path, work, progressive=False):
    """Encodes a picture with night sky so that every sky pixel decodes inside the
    cleared sky's 5-6-5 step. Next to a sharp edge JPEG rings by a few levels; those
    sky pixels are nudged against their error and the picture encoded again."""
    want = pack565(SKY)
    source = [list(row) for row in image.pixels]
    sky = [(x, y) for y in range(image.height) for x in range(image.width) if image.at(x, y) == SKY_PAINT]
    for _ in range(12):
        decoded = encode_jpeg(pngio.Image(image.width, image.height, source), path, work, progressive,
                              quality=SKY_QUALITY)
        bad = [(x, y) for x, y in sky if pack565(decoded.at(x, y)) != want]
        if not bad:
            return decoded
        for x, y in bad:
            got = decoded.at(x, y)
            source[y][x] = tuple(clamp(s - (g - c), max(0, c - 12), min(255, c + 12))
                                 for s, g, c in zip(source[y][x], got, SKY_PAINT))
    raise Failure("%s: %d sky pixels still decode off the sky colour" % (os.path.basename(path), len(bad)))


def check_sky(decoded, name, points):
    want = pack565(SKY)
    bad = [(x, y, decoded.at(x, y)) for x, y in points if pack565(decoded.at(x, y)) != want]
    if bad:
        raise Failure("%s: %d sky pixels off the sky colour, first %s" % (name, len(bad), bad[:4]))


def edge_points(w, h, top=True, left=True, right=True, bottom=False):
    pts = []
    if top:
        pts += [(x, 0) for x in range(w)]
    if bottom:
        pts += [(x, h - 1) for x in range(w)]
    if left:
        pts += [(0, y) for y in range(h)]
    if right:
        pts += [(w - 1, y) for y in range(h)]
    return pts


def build_distant_cabin(src, out, work):
    svg = open(os.path.join(src, "distant-cabin.svg")).read()
    image = flatten(render_svg(svg, "distant-cabin", work, 800, 510))
    decoded = encode_sky_jpeg(image, os.path.join(out, "sprite-0.jpg"), work)
    check_sky(decoded, "sprite 0", edge_points(800, 510, left=False, right=False))


def build_close_cabin(src, out, work):
    svg = open(os.path.join(src, "close-cabin.svg")).read()
    image = flatten(render_svg(svg, "close-cabin", work, 800, 600))
    # Above the backdrop's top edge only the three pieces may hold anything but sky.
    for y in range(214):
        for x in range(800):
            inside = any(px <= x < px + pw and py <= y < py + ph
                         for n, (px, py, pw, ph) in CABIN_PIECES.items() if n != 100)
            if not inside and image.at(x, y) != SKY_PAINT:
                raise Failure("close cabin: paint above y 214 outside the pieces at (%d, %d)" % (x, y))
    for n, (x, y, w, h) in CABIN_PIECES.items():
        piece = image.crop(x, y, w, h)
        decoded = encode_sky_jpeg(piece, os.path.join(out, "sprite-%d.jpg" % n), work, progressive=(n == 100))
        if n == 100:
            outside = [(px, 0) for px in range(800)
                       if not any(bx <= px < bx + bw for m, (bx, _, bw, _) in CABIN_PIECES.items() if m != 100)]
            check_sky(decoded, "sprite 100", outside)
        else:
            check_sky(decoded, "sprite %d" % n, edge_points(w, h, right=(x + w < 800)))


def build_party_room(src, out, work):
    svg = open(os.path.join(src, "party-room.svg")).read()
    # Picture k shows thumb k and the cork where that thumb has pushed it.
    thumbs = ["thumb-%d" % k for k in range(4)]
    corks = ["cork-%d" % k for k in range(4)]
    renders = []
    for k in range(4):
        text = variants.variant(svg, show=[thumbs[k], corks[k]],
                                hide=[t for t in thumbs + corks if t not in (thumbs[k], corks[k])] + ["neck-open"])
        renders.append(flatten(render_svg(text, "party-room-%d" % k, work, 800, 600)))
    opened = variants.variant(svg, show=["thumb-open", "neck-open"], hide=thumbs + corks)
    renders.append(flatten(render_svg(opened, "party-room-open", work, 800, 600)))

    bx, by, bw, bh = BOTTLE_RECT
    base = renders[0]
    for k, other in enumerate(renders[1:], 1):
        for y in range(600):
            for x in range(800):
                if not (bx <= x < bx + bw and by <= y < by + bh) and other.at(x, y) != base.at(x, y):
                    raise Failure("party room variant %d differs outside the bottle rectangle at (%d, %d)" % (k, x, y))

    room = encode_jpeg(base, os.path.join(out, "sprite-2.jpg"), work, progressive=True)
    # The frames are cut from the decoded room where the painting does not change,
    # so the rectangle drawn over the room shows no edge.
    for k, render in enumerate(renders):
        rows = []
        for y in range(by, by + bh):
            rows.append([room.at(x, y) if render.at(x, y) == base.at(x, y) else render.at(x, y)
                         for x in range(bx, bx + bw)])
        frame = pngio.Image(bw, bh, rows)
        if k < 4:
            colours, indices = palette.quantise(frame, 256)
            pngio.write_palette_png(os.path.join(out, "sprite-%d.png" % (270 + k)), bw, bh, indices, colours, 8)
        else:
            pngio.write_rgb_png(os.path.join(out, "sprite-274.png"), frame)

    # The clock's face without its painted hands, cut like the bottle frames, and the ink
    # the hands are drawn in when the clock shows the local time.
    bare = flatten(render_svg(variants.variant(svg, hide=["clock-hands"]), "party-room-clock", work, 800, 600))
    kx, ky, kw, kh = CLOCK_RECT
    for y in range(600):
        for x in range(800):
            if not (kx <= x < kx + kw and ky <= y < ky + kh) and bare.at(x, y) != base.at(x, y):
                raise Failure("the clock's hands reach outside its face rectangle at (%d, %d)" % (x, y))
    rows = [[room.at(x, y) if bare.at(x, y) == base.at(x, y) else bare.at(x, y) for x in range(kx, kx + kw)]
            for y in range(ky, ky + kh)]
    pngio.write_rgb_png(os.path.join(out, "sprite-3.png"), pngio.Image(kw, kh, rows))
    pngio.write_rgb_png(os.path.join(out, "sprite-4.png"), pngio.Image(8, 8, [[CLOCK_INK] * 8 for _ in range(8)]))

    cork_text = variants.variant(svg, show=["cork-0"], hide=[n for n in variants.layer_names(svg) if n != "cork-0"])
    alone = render_svg(cork_text, "cork-alone", work, 800, 600)
    cx, cy = CORK_AT
    under = cork_background(renders[4])
    rows = []
    for y in range(cy, cy + 64):
        row = []
        for x in range(cx, cx + 64):
            r, g, b, a = alone.at(x, y)
            if a < CORK_EDGE_ALPHA:
                row.append((0, 0, 0))
            else:
                # The quad has no partial transparency, so the edge's share of cork is mixed
                # here with what it flies over. Whole colour, never near black: a black-keyed
                # quad would drop those pixels.
                r, g, b = ((c * a + u * (255 - a) + 127) // 255 for c, u in zip((r, g, b), under[y - cy][x - cx]))
                row.append((max(r, 12), max(g, 8), max(b, 12)))
        rows.append(row)
    cork = pngio.Image(64, 64, rows)
    xs = [x for y in range(64) for x in range(64) if cork.at(x, y) != (0, 0, 0)]
    ys = [y for y in range(64) for x in range(64) if cork.at(x, y) != (0, 0, 0)]
    box = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
    if box != CORK_BOX:
        raise Failure("cork: its pixels fill %s, not %s" % (box, CORK_BOX))
    pngio.write_rgb_png(os.path.join(out, "sprite-275.png"), cork)


def cork_background(opened):
    """For each texel of the cork's 64 x 64 square, the mean colour of the opened room under
    it over the cork's flight (the show draws it from CORK_AT at 64 px, 17 px higher and 6 px
    larger each frame), for as long as it is on the screen."""
    sums = [[[0, 0, 0, 0] for _ in range(64)] for _ in range(64)]
    for k in range(CORK_FLIGHT_FRAMES):
        size, top = 64 + 6 * k, CORK_AT[1] - 17 * k
        for ty in range(64):
            y = top + (2 * ty + 1) * size // 128
            if not 0 <= y < 600:
                continue
            for tx in range(64):
                x = CORK_AT[0] + (2 * tx + 1) * size // 128
                if 0 <= x < 800:
                    cell = sums[ty][tx]
                    for i, v in enumerate(opened.at(x, y)):
                        cell[i] += v
                    cell[3] += 1
    return [[tuple((c[i] + c[3] // 2) // c[3] for i in range(3)) if c[3] else (0, 0, 0) for c in row] for row in sums]


def build_computed(src, out, work):
    run(sys.executable, "-B", os.path.join(src, "glows.py"), work)
    for n in range(15, 40):
        image = pngio.read_ppm(os.path.join(work, "sprite-%d.ppm" % n))
        decoded = encode_jpeg(image, os.path.join(out, "sprite-%d.jpg" % n), work)
        for x, y in edge_points(image.width, image.height, bottom=True):
            r, g, b = decoded.at(x, y)
            if r >= 8 or g >= 4 or b >= 8:
                raise Failure("sprite %d: edge pixel (%d, %d) is %s, not black" % (n, x, y, (r, g, b)))
    run(sys.executable, "-B", os.path.join(src, "flakes.py"), out)
    run(sys.executable, "-B", os.path.join(src, "shade.py"), out)


def build_icon(src, out, work):
    svg = open(os.path.join(src, "icon.svg")).read()
    image = flatten(render_svg(svg, "icon", work, 32, 32), under=(255, 255, 255))
    pngio.write_rgb_png(os.path.join(out, "icon.png"), image)


def main():
    top, work = sys.argv[1], sys.argv[2]
    src = os.path.join(top, "assets", "src")
    out = os.path.join(top, "assets", "images")
    staged = os.path.join(work, "images")
    shutil.rmtree(staged, ignore_errors=True)
    os.makedirs(staged)
    only = os.environ.get("ART_ONLY", "")
    steps = [("computed", build_computed), ("icon", build_icon), ("distant", build_distant_cabin),
             ("close", build_close_cabin), ("party", build_party_room)]
    try:
        for name, step in steps:
            if not only or name in only.split(","):
                print("art:", name, flush=True)
                step(src, staged, work)
    except Failure as fault:
        print("art: " + str(fault), file=sys.stderr)
        sys.exit(1)
    os.makedirs(out, exist_ok=True)
    if not only:
        # A full run owns the folder: nothing but what it made may be compiled in.
        for name in sorted(os.listdir(out)):
            if name not in os.listdir(staged):
                os.remove(os.path.join(out, name))
    for name in sorted(os.listdir(staged)):
        shutil.copyfile(os.path.join(staged, name), os.path.join(out, name))
    print("art: %d files in %s" % (len(os.listdir(staged)), out))


if __name__ == "__main__":
    main()
