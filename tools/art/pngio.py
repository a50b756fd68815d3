"""Reading and writing the PNG and PPM files the art tools pass around.

Only what the pipeline needs: 8-bit non-interlaced PNGs in (from rsvg-convert),
8-bit RGB and 2/4/8-bit palette PNGs out, with no alpha and no ancillary chunks,
so the same pixels always give the same bytes.
"""
import struct
import zlib


class Image:
    """Width, height and rows of (r, g, b) or (r, g, b, a) tuples."""

    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        self.pixels = pixels  # list of rows, each a list of tuples

    def crop(self, x, y, w, h):
        return Image(w, h, [row[x:x + w] for row in self.pixels[y:y + h]])

    def at(self, x, y):
        return self.pixels[y][x]


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows = []
    prev = bytearray(stride)
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        elif kind != 0:
            raise ValueError("bad PNG filter %d" % kind)
        rows.append(line)
        prev = line
    return rows


def read_png(path):
    """An 8-bit RGB or RGBA, non-interlaced PNG as an Image of RGBA tuples."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos = 8
    idat = b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError(path + ": only 8-bit RGB(A) non-interlaced")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    bpp = 4 if ctype == 6 else 3
    rows = _unfilter(zlib.decompress(idat), width, height, bpp)
    pixels = []
    for line in rows:
        if bpp == 4:
            pixels.append([tuple(line[i:i + 4]) for i in range(0, len(line), 4)])
        else:
            pixels.append([tuple(line[i:i + 3]) + (255,) for i in range(0, len(line), 3)])
    return Image(width, height, pixels)


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def _png(width, height, depth, ctype, raw_rows, palette=None):
    raw = b"".join(b"\x00" + bytes(r) for r in raw_rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, ctype, 0, 0, 0))
    if palette is not None:
        out += _chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    out += _chunk(b"IDAT", zlib.compress(raw, 9))
    out += _chunk(b"IEND", b"")
    return out


def write_rgb_png(path, image):
    rows = []
    for row in image.pixels:
        rows.append(bytes(v for p in row for v in p[:3]))
    open(path, "wb").write(_png(image.width, image.height, 8, 2, rows))


def write_palette_png(path, width, height, indices, palette, depth):
    """indices: rows of palette indices; depth 2, 4 or 8 bits per pixel."""
    assert depth in (2, 4, 8) and len(palette) <= (1 << depth)
    rows = []
    per_byte = 8 // depth
    for row in indices:
        line = bytearray()
        for i in range(0, width, per_byte):
            byte = 0
            for j in range(per_byte):
                v = row[i + j] if i + j < width else 0
                byte |= v << (8 - depth * (j + 1))
            line.append(byte)
        rows.append(line)
    open(path, "wb").write(_png(width, height, depth, 3, rows, palette))


def write_ppm(path, image):
    head = b"P6\n%d %d\n255\n" % (image.width, image.height)
    body = bytes(v for row in image.pixels for p in row for v in p[:3])
    open(path, "wb").write(head + body)


def read_ppm(path):
    data = open(path, "rb").read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(path + ": only binary 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    body = data[pos:pos + width * height * 3]
    pixels = [[tuple(body[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
              for y in range(height)]
    return Image(width, height, pixels)
