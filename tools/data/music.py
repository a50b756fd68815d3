"""Composes and writes the soundtrack, music.xm.

usage: music.py OUT.xm

A festive arrangement in G major at 130 bpm, 8 channels: lead melody, plucked
harmony, bass, a two-voice pad, bells, kick and snare, hats and crash.  Form:
intro (8 bars), main theme (the traditional "Auld Lang Syne", 16 bars), a
second theme of our own (16 bars) that turns towards A, the main theme again a
tone higher in A with bells doubling the tune (16 bars), and a four-bar
turnaround back down to G that leads into the second half of the intro, the
module's restart position.
"""
import sys

import instruments as I
import xm

SPEED, BPM = 6, 130
BAR = 16            # rows per bar: four beats of four rows
ROWS = 64           # rows per pattern: four bars
LEAD, HARM, BASS, PAD1, PAD2, BELL, DRUM, HATS = range(8)
CHANNELS = 8
MIX = 1.26          # all note volumes scaled by this (+2 dB) to sit the mix at about -16 dBFS RMS

NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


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


# ---- instruments (numbers are 1-based in the patterns) ----
INS_LEAD, INS_PLUCK, INS_BASS, INS_PAD, INS_BELL, INS_KICK, INS_SNARE, INS_HAT, INS_OHAT, INS_CRASH = range(1, 11)


def make_instruments():
    return [
        xm.Instrument(I.lead(), 64, 128, [(0, 0), (3, 64), (14, 50), (30, 0)], 2, 1200,
                      (0, 40, 3, 14)),
        xm.Instrument(I.pluck(), 64, 100),
        xm.Instrument(I.bass(), 64, 128, [(0, 64), (10, 50), (40, 40), (46, 0)], 2, 2000),
        xm.Instrument(I.pad(), 64, 128, [(0, 0), (14, 56), (60, 48), (90, 0)], 2, 600),
        xm.Instrument(I.bell(), 64, 170),
        xm.Instrument(I.kick(), 64, 128),
        xm.Instrument(I.snare(), 64, 140),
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

MAJOR = [0, 2, 4, 5, 7, 9, 11]
PAD_PAN = {PAD1: 0x58, PAD2: 0xA8}  # set-panning effect values, 0 left .. 255 right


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
        self.cells = [[None] * CHANNELS for _ in range(self.rows)]

    def put(self, ch, row, note=None, ins=None, vol=None, eff=None, par=None):
        if vol is not None:
            vol = min(64, int(round(vol * MIX)))
        if 0 <= row < self.rows:
            self.cells[row][ch] = (note, ins, None if vol is None else 0x10 + vol, eff, par)

    def note(self, ch, row, m, ins, vol, length=None):
        self.put(ch, row, xm_note(m), ins, vol)
        if length is not None and row + length < self.rows and self.cells[row + length][ch] is None:
            self.put(ch, row + length, xm.KEY_OFF)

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


def lay_pad(song, start, chords, vol):
    prev = [midi("B3"), midi("D4")]
    for b in range(len(chords)):
        for half in (0, 1):
            c = chord_at(chords, b, half)
            if half == 1 and "/" not in chords[b]:
                continue
            tones = chord_tones(c)
            third, fifth = tones[1], tones[2 if len(tones) < 4 else 3]
            a = closest(third, prev[0])
            d = closest(fifth, prev[1])
            if d <= a:
                d += 12
            row = start + b * BAR + half * 8
            for ch, m, old in ((PAD1, a, prev[0]), (PAD2, d, prev[1])):  # old: the tone held so far
                if m != old or row == start:  # a held tone keeps sounding
                    song.note(ch, row, m, INS_PAD, vol)
                    # each note resets the pan to the sample's, so every pad note
                    # sets its voice's side again: the two voices spread left and right
                    note, ins, v, _, _ = song.cells[row][ch]
                    song.cells[row][ch] = (note, ins, v, 0x08, PAD_PAN[ch])
            prev = [a, d]


def lay_bass(song, start, chords, vol, busy=True):
    for b in range(len(chords)):
        for half in (0, 1):
            c = chord_at(chords, b, half)
            if half == 1 and "/" not in chords[b]:
                continue
            root = closest(chord_tones(c)[0], midi("B2"))
            fifth = closest(chord_tones(c)[2], root + 7)
            row = start + b * BAR + half * 8
            split = "/" in chords[b]
            if not busy:
                song.note(BASS, row, root, INS_BASS, vol, 8 if split else 14)
            elif split:
                song.note(BASS, row, root, INS_BASS, vol, 5)
                song.note(BASS, row + 6, fifth, INS_BASS, vol - 10, 2)
            else:
                song.note(BASS, row, root, INS_BASS, vol, 5)
                song.note(BASS, row + 6, root, INS_BASS, vol - 12, 2)
                song.note(BASS, row + 8, fifth, INS_BASS, vol - 4, 3)
                song.note(BASS, row + 12, root + 12, INS_BASS, vol - 10, 2)
                song.note(BASS, row + 14, fifth, INS_BASS, vol - 12, 2)


def lay_arpeggio(song, start, chords, ch, ins, vol, octave=5, step=2):
    for b in range(len(chords)):
        for k in range(BAR // step):
            half = 1 if k * step >= 8 else 0
            tones = chord_tones(chord_at(chords, b, half))
            order = [0, 1, 2, 1, 2, 0, 1, 2][k % 8] if step == 2 else [0, 1, 2, 1][k % 4]
            m = closest(tones[order % len(tones)], midi("C%d" % octave) + 5 + order * 4)
            accent = 8 if k % 4 == 0 else 0
            song.note(ch, start + b * BAR + k * step, m, ins, vol + accent - 8)


def lay_tune(song, start, tune, ch, ins, vol, transpose=0, release=True):
    for bar, row, name, length in tune:
        m = midi(name) + transpose
        r = start + bar * BAR + row
        song.note(ch, r, m, ins, vol + (4 if row % 8 == 0 else 0), length if release else None)


def lay_harmony(song, start, tune, vol, transpose=0):
    for bar, row, name, length in tune:
        if bar < 0:
            continue
        m = midi(name) + transpose
        song.note(HARM, start + bar * BAR + row, third_below(m, 7 + transpose), INS_PLUCK, vol)


def lay_chops(song, start, chords, vol):
    """Plucked off-beat chord chops, alternating third and fifth."""
    for b in range(len(chords)):
        for k, row in enumerate((2, 6, 10, 14)):
            tones = chord_tones(chord_at(chords, b, 1 if row >= 8 else 0))
            m = closest(tones[1 + k % 2], midi("E4"))
            song.note(HARM, start + b * BAR + row, m, INS_PLUCK, vol)


def lay_drums(song, start, bars, style, fill_last=True, crash=True):
    for b in range(bars):
        r0 = start + b * BAR
        last = fill_last and b == bars - 1
        if style == "soft":
            song.put(DRUM, r0, xm_note(60), INS_KICK, 44)
            song.put(DRUM, r0 + 8, xm_note(60), INS_KICK, 36)
        else:
            song.put(DRUM, r0, xm_note(60), INS_KICK, 60)
            song.put(DRUM, r0 + 4, xm_note(60), INS_SNARE, 46)
            if b % 2 == 1:
                song.put(DRUM, r0 + 6, xm_note(60), INS_KICK, 44)
            song.put(DRUM, r0 + 8, xm_note(60), INS_KICK, 56)
            if not last:
                song.put(DRUM, r0 + 12, xm_note(60), INS_SNARE, 46)
        if last:
            for k, row in enumerate((12, 13, 14, 15)):
                song.put(DRUM, r0 + row, xm_note(60), INS_SNARE, 26 + 6 * k)
        elif style == "full" and b % 8 == 7:
            # halfway through a theme: a lighter pick-up on the last beat
            song.put(DRUM, r0 + 14, xm_note(60), INS_SNARE, 34)
            song.put(DRUM, r0 + 15, xm_note(60), INS_SNARE, 40)
        for row in range(0, BAR, 2):
            if style == "soft" and row % 4:
                continue
            if row == 14 and b % 2 == 1:
                song.put(HATS, r0 + row, xm_note(60), INS_OHAT, 26)
            else:
                song.put(HATS, r0 + row, xm_note(60), INS_HAT, 30 if row % 4 == 0 else 20)
    if crash:
        song.put(HATS, start, xm_note(60), INS_CRASH, 40)


def compose():
    bars = len(INTRO) + len(THEME) + len(SECOND) + len(THEME) + len(TURN)
    song = Song(bars)
    r = 0
    # Intro: pad and bells alone, then bass and a soft beat join.
    lay_pad(song, r, INTRO, 40)
    lay_arpeggio(song, r, INTRO[:4], BELL, INS_BELL, 30, 5)
    lay_arpeggio(song, r + 4 * BAR, INTRO[4:], BELL, INS_BELL, 34, 5)
    lay_bass(song, r + 4 * BAR, INTRO[4:], 48, busy=False)
    lay_drums(song, r + 4 * BAR, 4, "soft", crash=False)
    song.put(DRUM, r + 7 * BAR + 12, xm_note(60), INS_SNARE, 30)
    song.put(DRUM, r + 7 * BAR + 14, xm_note(60), INS_SNARE, 38)
    r += len(INTRO) * BAR
    # Main theme.
    lay_tune(song, r, THEME_TUNE, LEAD, INS_LEAD, 50)
    lay_harmony(song, r, THEME_TUNE[31:], 34)
    lay_pad(song, r, THEME, 34)
    lay_bass(song, r, THEME, 48)
    lay_arpeggio(song, r, THEME, BELL, INS_BELL, 22, 6, step=4)
    lay_drums(song, r, len(THEME), "full")
    r += len(THEME) * BAR
    # Second theme: the tune moves to the bells, plucked chops underneath.
    lay_tune(song, r, SECOND_TUNE, BELL, INS_BELL, 40, release=False)
    lay_chops(song, r, SECOND, 34)
    lay_pad(song, r, SECOND, 38)
    lay_bass(song, r, SECOND, 46)
    lay_drums(song, r, len(SECOND), "full")
    # counter-melody on the lead: long notes a sixth below, entering late
    for b in range(8, 16):
        tones = chord_tones(chord_at(SECOND, b, 0))
        # the last one ends before the return's pick-up note
        song.note(LEAD, r + b * BAR, closest(tones[1], midi("B4")), INS_LEAD, 34, 14 if b < 15 else 10)
    r += len(SECOND) * BAR
    # Main theme again, a tone higher, the bells doubling it an octave up.
    up = transposed(THEME, RETURN_KEY)
    lay_tune(song, r, THEME_TUNE, LEAD, INS_LEAD, 52, RETURN_KEY)
    lay_tune(song, r, THEME_TUNE[1:], BELL, INS_BELL, 26, 12 + RETURN_KEY, release=False)
    lay_harmony(song, r, THEME_TUNE, 34, RETURN_KEY)
    lay_pad(song, r, up, 36)
    lay_bass(song, r, up, 48)
    lay_drums(song, r, len(THEME), "full")
    r += len(THEME) * BAR
    # Turnaround back into the intro's second half.
    lay_pad(song, r, TURN, 38)
    lay_bass(song, r, TURN, 50)
    lay_arpeggio(song, r, TURN, BELL, INS_BELL, 30, 5)
    lay_drums(song, r, len(TURN), "full")
    song.put(LEAD, r, xm.KEY_OFF)
    # Tempo and speed on the very first row.
    first = song.cells[0][DRUM]
    song.cells[0][DRUM] = (first[0], first[1], first[2], 0x0F, SPEED) if first else (None, None, None, 0x0F, SPEED)
    hat = song.cells[0][HATS]
    song.cells[0][HATS] = (hat[0], hat[1], hat[2], 0x0F, BPM) if hat else (None, None, None, 0x0F, BPM)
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
                if c[0] != xm.KEY_OFF and c[1] in (INS_PAD, INS_LEAD, INS_BASS):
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
