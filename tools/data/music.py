"""Composes and writes the soundtrack, music.xm.

usage: music.py OUT.xm

A festive arrangement in G major at 128 bpm on 8 channels: lead melody and its echo
(the lead again three rows later, quieter, on the other side), plucked harmony, bass,
a chord pad, bells, drums (kick, snare, toms) and hats with the crash.  Form: an intro
(8 bars) that swells in from the pad and bells; the main theme (the traditional "Auld
Lang Syne", 16 bars); a second theme of our own (16 bars) that turns towards A; a
breakdown (8 bars: no drums, the lead alone with its echo over pad and a deep bass);
a four-bar build (snare and kick from quarters to sixteenths, the pad swelling); the
main theme again a tone higher in A with the bells doubling it (16 bars); and a
four-bar turnaround back down to G that leads into the second half of the intro, the
module's restart position.

Played as a musician would: vibrato on held notes, slides into some notes, pad swells
and fades by volume slides, fills at the ends of phrases, accents and ghost notes.
Everything is fixed: the small variations of velocity come from a seeded generator.
"""
import random
import sys

import instruments as I
import xm

SPEED, BPM = 6, 128   # a bar lasts 1.875 s, so bar 17 begins at 30.0 s, as the cork pops
BAR = 16            # rows per bar: four beats of four rows
ROWS = 64           # rows per pattern: four bars
TICKS = SPEED - 1   # ticks per row on which a slide moves
LEAD, ECHO, HARM, BASS, PAD, BELL, DRUM, HATS = range(8)
CHANNELS = 8
CHANNEL_GAIN = {LEAD: 1.15, BASS: 1.2, DRUM: 1.12, HATS: 3.0, BELL: 2.2}   # on top of MIX: a low end with weight, hats and bells that carry the top, the reedy lead (and its echo) as loud as the old flute
MIX = 0.53          # all note volumes scaled by this to sit the mix at about -23 dBFS RMS, under the bangs, the whistles and the pop
ECHO_ROWS = 3       # a dotted eighth behind the lead
ECHO_LEVEL = 0.5    # of the lead's volume

# XM effects (effect column)
FX_PORTA_UP, FX_PORTA_DOWN, FX_TONE_PORTA, FX_VIBRATO = 0x1, 0x2, 0x3, 0x4
FX_VOL_SLIDE, FX_SPEED = 0xA, 0xF
VIBRATO = 0x44      # speed 4, depth 4: a singer's vibrato on held notes
SCOOP = 0x0C        # tone portamento speed for a slide into a note

NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
rng = random.Random(2026)


def midi(name):
    """'G4', 'F#5', 'Bb3' -> MIDI number (C4 = 60)."""
    n = NAMES[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        n += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return n + 12 * (int(rest) + 1)


def xm_note(m):
    return m - 11  # MIDI 60 -> C-4 (49)


def human(v, spread=3):
    """A velocity with a player's small unevenness."""
    return v + rng.randint(-spread, spread)


# ---- instruments (numbers are 1-based in the patterns) ----
(INS_LEAD, INS_ECHO, INS_PLUCK, INS_BASS, INS_PAD_MAJOR, INS_PAD_MINOR, INS_BELL, INS_KICK, INS_SNARE,
 INS_TOM, INS_HAT, INS_OHAT, INS_CRASH) = range(1, 14)
SUSTAINED = (INS_LEAD, INS_ECHO, INS_BASS, INS_PAD_MAJOR, INS_PAD_MINOR)


def make_instruments():
    lead = I.lead()
    return [
        xm.Instrument(lead, 64, 108, [(0, 0), (3, 64), (14, 50), (30, 0)], 2, 1200, (0, 60, 2, 14)),
        xm.Instrument(lead, 64, 200, [(0, 0), (4, 64), (16, 46), (30, 0)], 2, 900, (0, 60, 2, 14)),
        xm.Instrument(I.pluck(), 64, 84),
        xm.Instrument(I.bass(), 64, 128, [(0, 64), (10, 58), (40, 52), (46, 0)], 2, 2000),
        xm.Instrument(I.pad(shape="major"), 64, 128, [(0, 0), (10, 56), (60, 48), (90, 0)], 2, 600),
        xm.Instrument(I.pad(shape="minor"), 64, 128, [(0, 0), (10, 56), (60, 48), (90, 0)], 2, 600),
        xm.Instrument(I.bell(), 64, 170),
        xm.Instrument(I.kick(), 64, 128),
        xm.Instrument(I.snare(), 64, 140),
        xm.Instrument(I.tom(), 64, 112),
        xm.Instrument(I.hat(), 64, 176),
        xm.Instrument(I.hat(length=0.35, decay=0.12, seed=15, name="open hat"), 64, 176),
        xm.Instrument(I.crash(), 64, 90),
    ]


# ---- harmony ----
QUALITIES = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10)}
SHARPS = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def chord_tones(name):
    """'G', 'Em', 'D7', 'F#m' -> pitch classes, root first (then third, fifth, seventh)."""
    root = NAMES[name[0]]
    rest = name[1:]
    if rest[:1] in ("#", "b"):
        root += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return tuple((root + i) % 12 for i in QUALITIES[rest])


def transposed(chords, semis):
    """A chord list moved by `semis` semitones; 'C/D' (two halves of a bar) as well."""
    def one(name):
        tail = name[1:]
        root = NAMES[name[0]]
        if tail[:1] == "#":
            root, tail = root + 1, tail[1:]
        return SHARPS[(root + semis) % 12] + tail
    return ["/".join(one(h) for h in c.split("/")) for c in chords]


INTRO = ["G", "C", "Em", "D", "G", "C", "Em", "D"]
THEME = ["G", "D", "G", "C", "G", "D", "C/D", "G", "G", "D", "G", "C", "G", "D", "C/D", "G"]
SECOND = ["C", "Am", "F", "G", "C", "Am", "Dm", "G7", "Em", "Am", "F", "D", "C", "F", "D", "E7"]
RETURN_KEY = 2      # the theme comes back a tone higher, in A
BREAK = ["F#m", "D", "A", "E", "F#m", "D", "Bm", "E"]   # in A, quiet, before the build
BUILD = ["F#m", "D", "E", "E7"]
POP_BUILD = ["E7"]  # the bar of the pop: the dominant of A, into the loud theme
VERSE_BARS = 8      # the theme's first half, before the pop
LOUD = 48           # the lead's volume in the loud theme
LOUD_BELLS = 16     # the bells doubling it an octave up, softly: they sit in the whistles' band
SOFT_DRUMS = 0.7    # the drums' velocities in the quieter verse
LOUD_GAIN = 1.25    # the loud theme's level against the rest
QUIET_GAIN = 1.2    # the second theme's: a little quieter, still under the fireworks
QUIET_HATS = None   # its hats follow the rest
SECOND_BREATH = (0.45, 0.35, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25)   # its first half hushed, the bells nearly alone: the fireworks' quiet
FULL_CHANNELS = (LEAD, HARM, BASS, PAD, DRUM)   # what LOUD_FULL and SECOND_LIFT raise: not the bells, in the whistles' band
LOUD_FULL = 1.55    # the loud theme's FULL_CHANNELS, up to 64: the fireworks' top, well over the verse
LOUD_HATS = 0.6     # and its hats, lighter: the countdown's ticks and the top octaves stay clear
SECOND_LIFT = (8, 16, 2.4)    # its second half, the beat back, fuller (FULL_CHANNELS): on average near the loud one
SIXTEENTH_HATS = 14 # the light strokes between the hats in the loud theme
TURN = ["D", "Bm", "C", "D7"]   # from A back down to G for the restart

# The traditional tune, in G: (bar of the theme, row in bar, note, rows).  The
# pick-up note sits on the last beat of the bar before.
THEME_TUNE = [
    (-1, 12, "D4", 4),
    (0, 0, "G4", 6), (0, 6, "G4", 2), (0, 8, "G4", 4), (0, 12, "B4", 4),
    (1, 0, "A4", 6), (1, 6, "G4", 2), (1, 8, "A4", 4), (1, 12, "B4", 4),
    (2, 0, "G4", 6), (2, 6, "G4", 2), (2, 8, "B4", 4), (2, 12, "D5", 4),
    (3, 0, "E5", 12), (3, 12, "E5", 4),
    (4, 0, "D5", 6), (4, 6, "B4", 2), (4, 8, "B4", 4), (4, 12, "G4", 4),
    (5, 0, "A4", 6), (5, 6, "G4", 2), (5, 8, "A4", 4), (5, 12, "B4", 2), (5, 14, "A4", 2),
    (6, 0, "G4", 6), (6, 6, "E4", 2), (6, 8, "E4", 4), (6, 12, "D4", 4),
    (7, 0, "G4", 12), (7, 12, "E5", 4),
    (8, 0, "D5", 6), (8, 6, "B4", 2), (8, 8, "B4", 4), (8, 12, "G4", 4),
    (9, 0, "A4", 6), (9, 6, "G4", 2), (9, 8, "A4", 4), (9, 12, "E5", 4),
    (10, 0, "D5", 6), (10, 6, "B4", 2), (10, 8, "B4", 4), (10, 12, "D5", 4),
    (11, 0, "E5", 12), (11, 12, "G5", 4),
    (12, 0, "D5", 6), (12, 6, "B4", 2), (12, 8, "B4", 4), (12, 12, "G4", 4),
    (13, 0, "A4", 6), (13, 6, "G4", 2), (13, 8, "A4", 4), (13, 12, "B4", 2), (13, 14, "A4", 2),
    (14, 0, "G4", 6), (14, 6, "E4", 2), (14, 8, "E4", 4), (14, 12, "D4", 4),
    (15, 0, "G4", 14),
]

# Our second theme, over SECOND.
SECOND_TUNE = [
    (0, 0, "G4", 4), (0, 4, "C5", 4), (0, 8, "E5", 6), (0, 14, "D5", 2),
    (1, 0, "C5", 4), (1, 4, "A4", 4), (1, 8, "E5", 8),
    (2, 0, "F5", 4), (2, 4, "E5", 4), (2, 8, "D5", 4), (2, 12, "C5", 4),
    (3, 0, "D5", 12), (3, 12, "B4", 4),
    (4, 0, "G4", 4), (4, 4, "C5", 4), (4, 8, "E5", 6), (4, 14, "G5", 2),
    (5, 0, "A5", 4), (5, 4, "G5", 4), (5, 8, "E5", 8),
    (6, 0, "F5", 4), (6, 4, "E5", 4), (6, 8, "D5", 4), (6, 12, "A4", 4),
    (7, 0, "B4", 8), (7, 8, "D5", 8),
    (8, 0, "E5", 4), (8, 4, "G5", 4), (8, 8, "B5", 6), (8, 14, "A5", 2),
    (9, 0, "G5", 4), (9, 4, "E5", 4), (9, 8, "C5", 8),
    (10, 0, "A5", 4), (10, 4, "G5", 4), (10, 8, "F5", 4), (10, 12, "C5", 4),
    (11, 0, "D5", 6), (11, 6, "F#5", 2), (11, 8, "A5", 8),
    (12, 0, "G5", 4), (12, 4, "E5", 4), (12, 8, "C5", 4), (12, 12, "E5", 4),
    (13, 0, "F5", 4), (13, 4, "A5", 4), (13, 8, "C6", 8),
    (14, 0, "A5", 6), (14, 6, "F#5", 2), (14, 8, "D5", 4), (14, 12, "E5", 4),
    (15, 0, "G#5", 12),
]

# The breakdown's tune, in A: long notes for the echo to answer.
BREAK_TUNE = [
    (0, 0, "C#5", 8), (0, 8, "E5", 4), (0, 12, "F#5", 4),
    (1, 0, "A5", 12), (1, 12, "F#5", 4),
    (2, 0, "E5", 8), (2, 8, "C#5", 8),
    (3, 0, "B4", 14),
    (4, 0, "C#5", 8), (4, 8, "E5", 4), (4, 12, "F#5", 4),
    (5, 0, "A5", 8), (5, 8, "B5", 4), (5, 12, "A5", 4),
    (6, 0, "F#5", 8), (6, 8, "D5", 8),
    (7, 0, "E5", 14),
]
# Where the lead slides into its note instead of striking it: (bar, row) of a tune.
THEME_SLIDES = {(3, 0), (7, 0), (11, 0), (11, 12), (15, 0)}
BREAK_SLIDES = {(1, 0), (5, 8), (7, 0)}

MAJOR = [0, 2, 4, 5, 7, 9, 11]


def third_below(m, tonic=7):
    """The diatonic third below a note of the major key on `tonic` (for the harmony line)."""
    scale = [(tonic + d) % 12 for d in MAJOR]
    pc = m % 12
    if pc not in scale:
        return m - 3
    i = scale.index(pc)
    below = scale[(i - 2) % 7]
    d = (pc - below) % 12
    return m - d


class Song:
    def __init__(self, bars):
        self.rows = bars * BAR
        self.gain = 1.0     # the section's level, on top of MIX
        self.bright = None  # the hats' level instead, in a quiet section
        self.cells = [[None] * CHANNELS for _ in range(self.rows)]

    def put(self, ch, row, note=None, ins=None, vol=None, eff=None, par=None):
        if vol is not None:
            gain = self.bright if ch == HATS and self.bright is not None else self.gain
            vol = max(0, min(64, int(round(vol * MIX * gain * CHANNEL_GAIN.get(ch, 1.0)))))
        if 0 <= row < self.rows:
            self.cells[row][ch] = (note, ins, None if vol is None else 0x10 + vol, eff, par)

    def note(self, ch, row, m, ins, vol, length=None):
        self.put(ch, row, xm_note(m), ins, vol)
        if length is not None and row + length < self.rows and self.cells[row + length][ch] is None:
            self.put(ch, row + length, xm.KEY_OFF)

    def fx(self, ch, row, eff, par):
        """An effect on a row, beside whatever note the cell holds."""
        if 0 <= row < self.rows:
            note, ins, vol, _, _ = self.cells[row][ch] or (None,) * 5
            self.cells[row][ch] = (note, ins, vol, eff, par)

    def empty(self, ch, row):
        return 0 <= row < self.rows and self.cells[row][ch] is None

    def patterns(self):
        return [self.cells[p:p + ROWS] for p in range(0, self.rows, ROWS)]


def chord_at(chords, bar, half):
    c = chords[bar]
    if "/" in c:
        c = c.split("/")[half]
    return c


def closest(pc, near):
    """The note of pitch class pc nearest to MIDI note `near`."""
    base = near - ((near - pc) % 12)
    return min((base, base + 12), key=lambda m: abs(m - near))


def slide_volume(song, ch, first, last, delta):
    """Volume slides on rows first..last-1 that move a held note by about `delta` (in the
    patterns' own units, before MIX): up or down by 5 per row of Ax0 / A0x."""
    steps = min(last - first, int(round(abs(delta) * MIX * song.gain / TICKS)))
    if steps <= 0:
        return
    par = 0x10 if delta > 0 else 0x01
    span = last - first
    for k in range(steps):
        song.fx(ch, first + (k * span) // steps, FX_VOL_SLIDE, par)


def scale_volumes(song, first, last, factor, channels=range(CHANNELS)):
    """Every volume struck on rows first..last-1 scaled by `factor`: a passage played softer
    (or louder, up to the format's 64)."""
    for row in range(first, min(last, song.rows)):
        for ch in channels:
            cell = song.cells[row][ch]
            if cell and cell[2] is not None:
                note, ins, vol, eff, par = cell
                song.cells[row][ch] = (note, ins, 0x10 + min(64, int(round((vol - 0x10) * factor))), eff, par)


def lay_pad(song, start, chords, vol, to_vol=None):
    """One chord sample a chord, on its root near C4; with to_vol the pad swells (or fades)
    towards it across the chords by volume slides between them."""
    spans = []
    for b in range(len(chords)):
        halves = (0, 1) if "/" in chords[b] else (0,)
        for half in halves:
            spans.append((start + b * BAR + half * 8, chord_at(chords, b, half), 8 if len(halves) == 2 else BAR))
    end_vol = vol if to_vol is None else to_vol
    for k, (row, c, length) in enumerate(spans):
        v0 = vol + (end_vol - vol) * k / len(spans)
        v1 = vol + (end_vol - vol) * (k + 1) / len(spans)
        root = closest(chord_tones(c)[0], midi("C4"))
        ins = INS_PAD_MINOR if c.endswith("m") else INS_PAD_MAJOR
        song.note(PAD, row, root, ins, v0)
        slide_volume(song, PAD, row + 1, row + length, v1 - v0)


def lay_bass(song, start, chords, vol, style="busy"):
    """The bass low, around C2 (roots 46 to 87 Hz): long notes, or a line with octaves,
    fifths, ghost notes and, at the end of each four bars, a slide into the next root."""
    for b in range(len(chords)):
        nxt = chords[b + 1] if b + 1 < len(chords) else chords[0]
        for half in (0, 1):
            c = chord_at(chords, b, half)
            split = "/" in chords[b]
            if half == 1 and not split:
                continue
            root = closest(chord_tones(c)[0], midi("C2"))
            fifth = closest(chord_tones(c)[2], root + 7)
            row = start + b * BAR + half * 8
            if style == "long":
                song.note(BASS, row, root, INS_BASS, human(vol, 2), 8 if split else 15)
            elif style == "pedal":
                for k in range(0, BAR, 2):
                    song.note(BASS, row + k, root + (12 if k % 8 == 6 else 0), INS_BASS,
                              vol * (0.6 + 0.4 * k / BAR) + (6 if k % 4 == 0 else 0), 1)
            elif split:
                song.note(BASS, row, root, INS_BASS, human(vol), 5)
                song.note(BASS, row + 6, fifth, INS_BASS, human(vol - 10), 2)
            else:
                song.note(BASS, row, root, INS_BASS, human(vol), 6)
                song.note(BASS, row + 6, root + 12, INS_BASS, human(vol - 16), 2)
                song.note(BASS, row + 8, fifth, INS_BASS, human(vol - 4), 3)
                song.note(BASS, row + 11, root, INS_BASS, human(vol - 14), 1)
                if b % 4 == 3:
                    # the approach: the octave, then a slide down onto the next root
                    song.note(BASS, row + 12, root + 12, INS_BASS, human(vol - 8), None)
                    target = closest(chord_tones(chord_at([nxt], 0, 0))[0], midi("C2"))
                    song.put(BASS, row + 14, xm_note(target), None, None, FX_TONE_PORTA, 0x20)
                    song.fx(BASS, row + 15, FX_TONE_PORTA, 0x20)
                else:
                    song.note(BASS, row + 12, root + 12, INS_BASS, human(vol - 10), 2)
                    song.note(BASS, row + 14, fifth, INS_BASS, human(vol - 12), 2)


def lay_arpeggio(song, start, chords, ch, ins, vol, octave=5, step=2, to_vol=None):
    end_vol = vol if to_vol is None else to_vol
    total = len(chords) * (BAR // step)
    for b in range(len(chords)):
        for k in range(BAR // step):
            half = 1 if k * step >= 8 else 0
            tones = chord_tones(chord_at(chords, b, half))
            order = [0, 1, 2, 1, 2, 0, 1, 2][k % 8] if step == 2 else [0, 1, 2, 1][k % 4]
            m = closest(tones[order % len(tones)], midi("C%d" % octave) + 5 + order * 4)
            accent = 8 if k % 4 == 0 else 0
            i = b * (BAR // step) + k
            v = vol + (end_vol - vol) * i / total
            song.note(ch, start + b * BAR + k * step, m, ins, human(v + accent - 8, 2))


def lay_tune(song, start, tune, ch, ins, vol, transpose=0, release=True, slides=(), fade_last=False):
    """A tune: accents on the strong beats, vibrato on held notes after they have spoken,
    slides into the marked notes, the last note faded out."""
    for k, (bar, row, name, length) in enumerate(tune):
        m = midi(name) + transpose
        r = start + bar * BAR + row
        v = human(vol + (4 if row % 8 == 0 else 0) - (3 if row % 4 else 0), 2)
        if (bar, row) in slides and k > 0:
            song.put(ch, r, xm_note(m), None, v, FX_TONE_PORTA, SCOOP)
        else:
            song.note(ch, r, m, ins, v)
        if release and r + length < song.rows and song.empty(ch, r + length):
            song.put(ch, r + length, xm.KEY_OFF)
        if ch in (LEAD, ECHO) and length >= 6:
            for q in range(r + 3, r + length):
                if song.empty(ch, q):
                    song.fx(ch, q, FX_VIBRATO, VIBRATO)
        if fade_last and k == len(tune) - 1:
            slide_volume(song, ch, r + length // 2, r + length, -v)


def lay_harmony(song, start, tune, vol, transpose=0):
    for bar, row, name, length in tune:
        if bar < 0:
            continue
        m = midi(name) + transpose
        song.note(HARM, start + bar * BAR + row, third_below(m, 7 + transpose), INS_PLUCK, human(vol))


def lay_chops(song, start, chords, vol):
    """Plucked off-beat chord chops, alternating third and fifth."""
    for b in range(len(chords)):
        for k, row in enumerate((2, 6, 10, 14)):
            tones = chord_tones(chord_at(chords, b, 1 if row >= 8 else 0))
            m = closest(tones[1 + k % 2], midi("E4"))
            song.note(HARM, start + b * BAR + row, m, INS_PLUCK, human(vol + (4 if k % 2 else 0)))


def drum(song, row, ins, vol, note=60):
    song.put(DRUM, row, xm_note(note), ins, human(vol))


def fill(song, r0, kind, big=False):
    """The last beats of a phrase: kind 0 a snare run, 1 toms falling, 2 a syncopated
    kick and snare; `big` makes it a two-beat fill that climbs."""
    if big:
        for k, row in enumerate(range(8, 16)):
            if kind == 1 and row >= 12:
                drum(song, r0 + row, INS_TOM, 40 + 3 * k, (67, 64, 60, 55)[row - 12])
            else:
                drum(song, r0 + row, INS_SNARE, 24 + 4 * k)
    elif kind == 0:
        for k, row in enumerate((12, 13, 14, 15)):
            drum(song, r0 + row, INS_SNARE, 28 + 6 * k)
    elif kind == 1:
        drum(song, r0 + 12, INS_SNARE, 44)
        for row, note in ((13, 67), (14, 62), (15, 57)):
            drum(song, r0 + row, INS_TOM, 46, note)
    else:
        drum(song, r0 + 10, INS_KICK, 50)
        drum(song, r0 + 11, INS_SNARE, 40)
        drum(song, r0 + 14, INS_SNARE, 48)
        drum(song, r0 + 15, INS_KICK, 44)


def lay_drums(song, start, bars, style, fills=True, crash=True, phrase=0, soft=False, sixteenths=False):
    """style: 'soft' kick on one and three with quarter hats; 'half' a half-time feel;
    'full' the beat with ghost notes and a fill at the end of every four bars; `soft`
    plays it all more gently; `sixteenths` fills the hats' gaps with light strokes."""
    if soft:
        def drum(song, row, ins, vol, note=60):
            song.put(DRUM, row, xm_note(note), ins, human(vol * SOFT_DRUMS))
    else:
        drum = globals()["drum"]
    for b in range(bars):
        r0 = start + b * BAR
        last_of_four = fills and b % 4 == 3
        last = fills and b == bars - 1
        if style == "soft":
            drum(song, r0, INS_KICK, 44)
            drum(song, r0 + 8, INS_KICK, 36)
        elif style == "half":
            drum(song, r0, INS_KICK, 56)
            drum(song, r0 + 8, INS_SNARE, 44)
            if b % 2:
                drum(song, r0 + 14, INS_KICK, 40)
        else:
            drum(song, r0, INS_KICK, 60)
            drum(song, r0 + 4, INS_SNARE, 46)
            if b % 2 == 1:
                drum(song, r0 + 6, INS_KICK, 44)
            drum(song, r0 + 8, INS_KICK, 56)
            drum(song, r0 + 12, INS_SNARE, 46)
            if rng.random() < 0.5:
                drum(song, r0 + (7 if rng.random() < 0.5 else 15), INS_SNARE, 14)   # a ghost note
        if last_of_four:
            fill(song, r0, (phrase + b // 4) % 3, big=last)
        for row in range(0, BAR, 2):
            if style == "soft" and row % 4:
                continue
            if row == 14 and b % 2 == 1 and style != "soft":
                song.put(HATS, r0 + row, xm_note(60), INS_OHAT, human(26))
            else:
                song.put(HATS, r0 + row, xm_note(60), INS_HAT, human(30 if row % 4 == 0 else 19))
        if style == "full" and b % 2 == 0:
            song.put(HATS, r0 + 11, xm_note(60), INS_HAT, human(12))
        if sixteenths:
            for row in range(1, BAR, 2):
                if song.empty(HATS, r0 + row) and not (row == 15 and b % 2 == 1):   # the open hat rings on
                    song.put(HATS, r0 + row, xm_note(60), INS_HAT, human(SIXTEENTH_HATS))
    if crash:
        song.put(HATS, start, xm_note(60), INS_CRASH, 42)


def lay_build(song, start, bars, quiet_start=False):
    """Four bars that climb: kick on every beat, the snare from quarters to eighths to
    sixteenths, hats joining in sixteenths, everything louder row by row; toms at the top.
    With `quiet_start` the first beat is left to whatever happens on it (the cork)."""
    rows = bars * BAR
    for q in range(rows):
        r = start + q
        p = q / rows
        bar = q // BAR
        if quiet_start and q < 4:
            continue
        if q % 4 == 0:
            drum(song, r, INS_KICK, 40 + 20 * p, 60)
        elif (bar == 0 and q % 4 == 2) or (bar == 1 and q % 2 == 0) or bar >= 2:
            if bar == bars - 1 and q % BAR >= 12:
                drum(song, r, INS_TOM, 44 + 10 * p, (67, 64, 60, 55)[q % 4])
            else:
                drum(song, r, INS_SNARE, 16 + 36 * p)
        if bar >= 2 or q % 2 == 0:
            song.put(HATS, r, xm_note(60), INS_HAT, human(10 + 18 * p + (6 if q % 4 == 0 else 0)))


def lay_echo(song):
    """The echo channel: every lead cell again ECHO_ROWS later, quieter, effects and all."""
    for row in range(song.rows - 1, -1, -1):
        cell = song.cells[row][LEAD]
        if not cell or row + ECHO_ROWS >= song.rows:
            continue
        note, ins, vol, eff, par = cell
        if vol is not None:
            vol = 0x10 + int(round((vol - 0x10) * ECHO_LEVEL))
        song.cells[row + ECHO_ROWS][ECHO] = (note, INS_ECHO if ins else None, vol, eff, par)


def lay_loud_theme(song, r):
    """The main theme a tone higher, in A, the bells doubling it an octave up: the loudest
    part of the song, for the fireworks."""
    up = transposed(THEME, RETURN_KEY)
    lay_tune(song, r, THEME_TUNE, LEAD, INS_LEAD, LOUD, RETURN_KEY, slides=THEME_SLIDES, fade_last=True)
    lay_tune(song, r, THEME_TUNE[1:], BELL, INS_BELL, LOUD_BELLS, 12 + RETURN_KEY, release=False)
    lay_harmony(song, r, THEME_TUNE, 34, RETURN_KEY)
    lay_pad(song, r, up, 42)
    lay_bass(song, r, up, 54)
    lay_drums(song, r, len(THEME), "full", phrase=1, sixteenths=True)
    scale_volumes(song, r, r + len(THEME) * BAR, LOUD_FULL, FULL_CHANNELS)
    scale_volumes(song, r, r + len(THEME) * BAR, LOUD_HATS, (HATS,))


def compose():
    bars = (len(INTRO) + VERSE_BARS + len(POP_BUILD) + len(THEME) + len(SECOND) + len(BREAK) + len(BUILD) +
            len(THEME) + len(TURN))
    song = Song(bars)
    r = 0
    # Intro: the pad swells in under soft bells; then bass and a soft beat join.
    lay_pad(song, r, INTRO[:4], 8, 36)
    lay_pad(song, r + 4 * BAR, INTRO[4:], 36)
    lay_arpeggio(song, r, INTRO[:4], BELL, INS_BELL, 14, 5, to_vol=30)
    lay_arpeggio(song, r + 4 * BAR, INTRO[4:], BELL, INS_BELL, 30, 5)
    lay_bass(song, r + 4 * BAR, INTRO[4:], 46, "long")
    lay_drums(song, r + 4 * BAR, 4, "soft", fills=False, crash=False)
    drum(song, r + 7 * BAR + 12, INS_SNARE, 26)
    drum(song, r + 7 * BAR + 13, INS_SNARE, 30)
    drum(song, r + 7 * BAR + 14, INS_SNARE, 36)
    drum(song, r + 7 * BAR + 15, INS_SNARE, 42)
    r += len(INTRO) * BAR
    # The theme's first half as a verse, in G: the lead over a half-time beat, while the
    # bottle is shaken.
    verse = THEME[:VERSE_BARS]
    lay_tune(song, r, THEME_TUNE[:29], LEAD, INS_LEAD, 38, slides=THEME_SLIDES)
    lay_pad(song, r, verse, 34)
    lay_bass(song, r, verse, 46)
    lay_arpeggio(song, r, verse, BELL, INS_BELL, 20, 5, step=4)
    lay_drums(song, r, VERSE_BARS, "half", phrase=0)
    r += VERSE_BARS * BAR
    # The cork pops on this bar's first beat: one bar that climbs from nothing into the
    # loud theme, whose pick-up it carries.
    lay_build(song, r, len(POP_BUILD), quiet_start=True)
    lay_pad(song, r, POP_BUILD, 14, 46)
    lay_bass(song, r, POP_BUILD, 40, "pedal")
    song.put(LEAD, r, xm.KEY_OFF)
    r += len(POP_BUILD) * BAR
    # The fireworks begin: the loud theme.
    song.gain = LOUD_GAIN
    lay_loud_theme(song, r)
    r += len(THEME) * BAR
    song.gain, song.bright = QUIET_GAIN, QUIET_HATS
    # Second theme, quieter: the tune moves to the bells, plucked chops underneath, the
    # half-time beat throughout, softly.
    lay_tune(song, r, SECOND_TUNE, BELL, INS_BELL, 34, release=False)
    lay_chops(song, r, SECOND, 20)
    lay_pad(song, r, SECOND, 26)
    lay_bass(song, r, SECOND, 34)
    lay_drums(song, r, 8, "soft", fills=False, crash=False)
    lay_drums(song, r + 8 * BAR, 8, "half", crash=False, phrase=2, soft=True)
    # counter-melody on the lead: long notes a sixth below, entering late
    for b in range(8, 16):
        tones = chord_tones(chord_at(SECOND, b, 0))
        row = r + b * BAR
        song.note(LEAD, row, closest(tones[1], midi("B4")), INS_LEAD, human(22), 12)
        for q in range(row + 4, row + 12):
            song.fx(LEAD, q, FX_VIBRATO, VIBRATO)
    # a breath after the loud theme: its first half played softly, then the second half full
    for b, soft in enumerate(SECOND_BREATH):
        scale_volumes(song, r + b * BAR, r + (b + 1) * BAR, soft)
    a, b, factor = SECOND_LIFT
    scale_volumes(song, r + a * BAR, r + b * BAR, factor, FULL_CHANNELS)
    r += len(SECOND) * BAR
    song.gain, song.bright = 1.0, None
    # Breakdown: the drums stop; the lead sings alone over a soft pad and a deep bass, and
    # its echo answers.
    lay_tune(song, r, BREAK_TUNE, LEAD, INS_LEAD, 22, slides=BREAK_SLIDES)
    lay_pad(song, r, BREAK, 24, 18)
    lay_bass(song, r, BREAK, 30, "long")
    for b in range(len(BREAK)):
        tones = chord_tones(BREAK[b])
        song.note(BELL, r + b * BAR, closest(tones[0], midi("A5")), INS_BELL, human(14, 2))
    r += len(BREAK) * BAR
    # Build: into the theme's return.
    lay_build(song, r, len(BUILD))
    lay_pad(song, r, BUILD, 18, 48)
    lay_bass(song, r, BUILD, 40, "pedal")
    lay_arpeggio(song, r + 2 * BAR, BUILD[2:], BELL, INS_BELL, 16, 5, to_vol=34)
    song.put(LEAD, r, xm.KEY_OFF)
    r += len(BUILD) * BAR
    # The loud theme again.
    song.gain = LOUD_GAIN
    lay_loud_theme(song, r)
    r += len(THEME) * BAR
    song.gain = 1.0
    # Turnaround back into the intro's second half.
    lay_pad(song, r, TURN, 40, 34)
    lay_bass(song, r, TURN, 50)
    lay_arpeggio(song, r, TURN, BELL, INS_BELL, 30, 5, to_vol=24)
    lay_drums(song, r, len(TURN), "full", phrase=2)
    song.put(LEAD, r, xm.KEY_OFF)
    lay_echo(song)
    # Tempo and speed on the very first row.
    song.fx(DRUM, 0, FX_SPEED, SPEED)
    song.fx(HATS, 0, FX_SPEED, BPM)
    return song


def tie_at_restart(song, restart_row):
    """A tone held into the restart row from before would, on the second time
    round, be missing (or be whatever the song's end left sounding), so every
    channel's sounding note is struck again on that row."""
    for ch in range(CHANNELS):
        cell = song.cells[restart_row][ch]
        if cell and cell[0] is not None:
            continue
        for row in range(restart_row - 1, -1, -1):
            c = song.cells[row][ch]
            if c and c[0] is not None:
                if c[0] != xm.KEY_OFF and c[1] in SUSTAINED:
                    eff, par = (cell[3], cell[4]) if cell else (None, None)
                    song.cells[restart_row][ch] = (c[0], c[1], c[2], eff, par)
                break


def main():
    song = compose()
    restart = 1  # the intro's second half: bass and beat, then the pick-up into the theme
    tie_at_restart(song, restart * ROWS)
    pats = song.patterns()
    # Identical four-bar blocks share one pattern.
    unique, order = [], []
    for p in pats:
        if p in unique:
            order.append(unique.index(p))
        else:
            order.append(len(unique))
            unique.append(p)
    xm.write(sys.argv[1], "Nivaflare New Year", CHANNELS, unique, order, restart,
             make_instruments(), SPEED, BPM)


if __name__ == "__main__":
    main()
