"""Writes FastTracker 2 extended modules (XM, version 1.04) from plain data.

Notes are XM note numbers: 1 = C-0 .. 96 = B-7, 97 = key off.  Samples are
written as 16-bit delta-coded PCM.
"""
import math
import struct

KEY_OFF = 97


class Instrument:
    def __init__(self, sample, volume=64, panning=128, envelope=None, sustain=None,
                 fadeout=0, vibrato=(0, 0, 0, 0)):
        self.sample = sample          # instruments.Sample
        self.volume = volume          # default sample volume 0..64
        self.panning = panning        # 0 left .. 255 right
        self.envelope = envelope      # [(tick, level 0..64), ...] or None
        self.sustain = sustain        # index of the sustain point or None
        self.fadeout = fadeout        # volume fade per tick after key off, /65536
        self.vibrato = vibrato        # (type, sweep, depth, rate)


def tuning(sample):
    """Relative note and finetune so that note C-4 sounds middle C (261.63 Hz),
    or, for unpitched samples, so that C-4 plays the sample at its own rate."""
    target = sample.rate if sample.pitch is None else 261.6256 * sample.rate / sample.pitch
    semis = 12.0 * math.log2(target / 8363.0)
    rel = int(math.floor(semis))
    fine = int(round((semis - rel) * 128.0))
    if fine >= 128:
        rel, fine = rel + 1, fine - 128
    if fine > 63:  # keep finetune within -64..63 for a closer neighbour
        rel, fine = rel + 1, fine - 128
    return rel, fine


def _pack_pattern(rows):
    """rows: list of rows, each a list of cells (note, ins, vol, eff, param) with None for absent."""
    out = bytearray()
    for row in rows:
        for cell in row:
            note, ins, vol, eff, par = cell if cell else (None,) * 5
            flags = 0x80
            body = bytearray()
            for bit, v in ((1, note), (2, ins), (4, vol), (8, eff), (16, par)):
                if v is not None:
                    flags |= bit
                    body.append(v)
            if flags == 0x9F:  # all five present: the plain form is as short
                out += body
            else:
                out.append(flags)
                out += body
    return bytes(out)


def _pcm16_delta(data):
    prev = 0
    out = bytearray()
    for v in data:
        s = max(-32768, min(32767, int(round(v * 32767.0))))
        d = (s - prev) & 0xFFFF
        out += struct.pack("<H", d)
        prev = s
    return bytes(out)


def write(path, name, channels, patterns, order, restart, instruments, speed, bpm):
    """patterns: list of patterns, each a list of rows of `channels` cells."""
    head = bytearray()
    head += b"Extended Module: "
    head += name.encode("ascii")[:20].ljust(20, b" ")
    head += b"\x1a"
    head += b"nivaflare data tool".ljust(20, b" ")
    head += struct.pack("<H", 0x0104)
    table = bytes(order) + bytes(256 - len(order))
    head += struct.pack("<IHHHHHHHH", 20 + 256, len(order), restart, channels, len(patterns),
                        len(instruments), 1, speed, bpm)
    head += table
    for pat in patterns:
        assert all(len(r) == channels for r in pat)
        data = _pack_pattern(pat)
        head += struct.pack("<IBHH", 9, 0, len(pat), len(data))
        head += data
    for ins in instruments:
        s = ins.sample
        rel, fine = tuning(s)
        pcm = _pcm16_delta(s.data)
        h = bytearray()
        h += struct.pack("<I", 263)
        h += s.name.encode("ascii")[:22].ljust(22, b"\0")
        h += struct.pack("<BH", 0, 1)
        h += struct.pack("<I", 40)
        h += bytes(96)  # every note plays sample 0
        env = (ins.envelope or [])[:12]
        pts = b"".join(struct.pack("<HH", x, y) for x, y in env)
        h += pts.ljust(48, b"\0")
        h += bytes(48)  # no panning envelope
        vol_type = 0
        if env:
            vol_type |= 1
            if ins.sustain is not None:
                vol_type |= 2
        h += struct.pack("<BBBBBBBBBB", len(env), 0, ins.sustain or 0, 0, 0, 0, 0, 0, vol_type, 0)
        vt, vs, vd, vr = ins.vibrato
        h += struct.pack("<BBBBH", vt, vs, vd, vr, ins.fadeout)
        h += bytes(22)
        assert len(h) == 263
        if s.loop:
            loop_start, loop_len, loop_type = s.loop[0] * 2, (s.loop[1] - s.loop[0]) * 2, 1
        else:
            loop_start, loop_len, loop_type = 0, 0, 0
        h += struct.pack("<IIIBbBBbB", len(pcm), loop_start, loop_len, ins.volume, fine,
                         loop_type | 0x10, ins.panning, rel, 0)
        h += s.name.encode("ascii")[:22].ljust(22, b"\0")
        head += h + pcm
    with open(path, "wb") as f:
        f.write(bytes(head))
