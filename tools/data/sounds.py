"""Synthesises the show's three sound effects as mono 16-bit WAV files.

usage: sounds.py OUTDIR   -> OUTDIR/bang.wav (22,050 Hz), silbido.wav
(44,100 Hz), bang1.wav (44,100 Hz), and the countdown's tick.wav and chime.wav
(44,100 Hz).  make-data.sh encodes them to Ogg Vorbis.
The bangs are replayed at 20-26 kHz and the whistles at 32.6-52.1 kHz, so each
is made at the rate where it sounds as intended.
"""
import math
import os
import random
import sys

from synth import (TAU, bandpass, echoes, fade_edges, noise, normalise, one_pole_highpass,
                   one_pole_lowpass, remove_dc, smooth_noise, swept_bandpass, write_wav)

PEAK_DB = -1.2  # leaves room for the encoder's overshoot below -1 dBFS
BANG_PEAK_DB = -2.4  # the encoder's noise on the dense blast lifts its peak back to about -1.2 dBFS
WHISTLE_PEAK_DB = -12.8
ECHO_FIRST = 0.30  # s, the first return from the hills
ECHO_GAIN = 0.3   # the first return, of the dulled blast; later ones fainter
BANG_CRACK = 2.0   # the crack that starts it
BANG_HOLD = 0.04   # s the blast stays at its loudest
BANG_BLAST = 0.05  # s, its fall after that
BANG_BLAST_LEVEL = 4.5   # the blast, against the thump's 1
BANG_THUMP = 0.12  # s, the thump's fall
BANG_ROAR = 3.5    # the low roar under it: with the thump, 46 % of the energy below 250 Hz
BANG_BOOM = 0.11   # s, the roar's fall
BANG_DRIVE = 3.0   # how hard it is all driven into the soft clip
CRACKLE = 0.3     # the falling stars' clicks, of the blast's level
CRACKLE_TONES = (900.0, 3000.0)   # Hz, their pitches
POP_DRIVE = 4.0   # how hard the pop is driven into its soft clip
POP_PEAK_DB = -2.2  # the encoder's noise on the bright snap lifts its peak back to about -1.2 dBFS
POP_SNAP = 5.5    # the snap that starts it
POP_SNAP_FALL = 0.006   # s, its fall
WHISTLE_SWELL_DB = 30.0   # the whistle grows by this much as the rocket climbs: faint at the launch,
WHISTLE_TOP = 0.85        # s, the swell's top, then easing off by WHISTLE_EASE_DB to the end: with
WHISTLE_EASE_DB = 5.0     # its rising pitch it is loudest at about 0.9 s, which the rockets' rates
                          # play 0.75 to 1.25 s after the launch; a rocket bursts 1.6 to 1.75 s
                          # after it (1.3 to 1.9 s into the file)
WHISTLE_Q = 12.0  # the band the whistle's air is heard through: noise, not a sine


LEAD_IN = 0.005  # silence before the attack, so the encoder's pre-echo has room


def _delayed(x, rate):
    """The sound pushed back by the lead-in, its length kept."""
    k = int(LEAD_IN * rate)
    return [0.0] * k + x[:len(x) - k]


def bang(rate=22050, length=1.5):
    """A shell bursting: a sharp crack, then the boom that gives it body (a low roar of
    noise and a thump falling from 110 Hz, gone within a quarter second) under a short
    blast in the middle band, all driven into a soft clip so it lands as one accent; then
    the blast come back dull from the hills and a thin crackle of falling stars."""
    n = int(rate * length)
    dry = [0.0] * n
    # The crack: a few milliseconds of bright noise, so the burst starts sharp.
    crack = one_pole_highpass(noise(n, 105), 700.0, rate)
    for i in range(int(0.02 * rate)):
        t = i / rate
        dry[i] += BANG_CRACK * crack[i] * (1.0 - math.exp(-t / 0.0003)) * math.exp(-t / 0.002)
    # The thump: a sine gliding from 110 Hz down to 48 Hz.
    phase = 0.0
    for i in range(n):
        t = i / rate
        phase += TAU * (48.0 + 62.0 * math.exp(-t / 0.06)) / rate
        dry[i] += (1.0 - math.exp(-t / 0.001)) * math.exp(-t / BANG_THUMP) * math.sin(phase)
    # The roar, low noise, and the blast, noise in the middle band held a moment, then
    # falling fast.
    roar = one_pole_lowpass(one_pole_lowpass(noise(n, 102), 220.0, rate), 220.0, rate)
    blast = one_pole_highpass(one_pole_lowpass(one_pole_lowpass(noise(n, 101), 1300.0, rate), 2000.0, rate),
                              200.0, rate)
    for i in range(n):
        t = i / rate
        att = 1.0 - math.exp(-t / 0.0008)
        held = math.exp(-max(0.0, t - BANG_HOLD) / BANG_BLAST)
        dry[i] += BANG_BLAST_LEVEL * blast[i] * att * held
        dry[i] += BANG_ROAR * roar[i] * att * math.exp(-t / BANG_BOOM)
    dry = saturate(dry, BANG_DRIVE)
    # The distant echo: the blast come back dull from the hills, first after 0.3 s, then
    # rolling on in a smear of later, softer returns.
    dull = one_pole_lowpass(one_pole_lowpass(dry, 700.0, rate), 1100.0, rate)
    rng = random.Random(104)
    taps = [(ECHO_FIRST, ECHO_GAIN)]
    d = ECHO_FIRST
    while d < length - 0.2:
        d += rng.uniform(0.012, 0.045)
        taps.append((d, ECHO_GAIN * rng.uniform(0.2, 0.45) * math.exp(-(d - ECHO_FIRST) / 0.25)))
    out = [a + b for a, b in zip(dry, echoes(dull, taps, rate))]
    # Crackling tail: sparse short clicks, thinning and fading out.
    rng = random.Random(103)
    t = 0.22
    while t < length - 0.08:
        fade = (1.0 - (t - 0.22) / (length - 0.3)) ** 1.5
        start = int(t * rate)
        amp = CRACKLE * rng.uniform(0.4, 1.2) * fade
        dur = rng.randint(12, 50)
        tone = rng.uniform(*CRACKLE_TONES)
        sign = rng.choice((-1.0, 1.0))
        for k in range(dur):
            if start + k < n:
                e = math.exp(-k / (dur * 0.3))
                out[start + k] += sign * amp * e * math.sin(TAU * tone * k / rate + 0.3)
        t += rng.expovariate(1.0 / (0.015 + 0.06 * (t - 0.22)))
    out = one_pole_highpass(out, 25.0, rate)
    out = fade_edges(out, rate, 0.003, 0.05)
    out = remove_dc(_delayed(out, rate))
    return normalise(fade_edges(out, rate, LEAD_IN, 0.05), BANG_PEAK_DB)


def saturate(x, drive):
    """A soft clip: the loud first moments are rounded off, so at the same peak the
    sound is louder, a thock rather than a click."""
    top = max(abs(v) for v in x) or 1.0
    keep = top / math.tanh(drive)   # the peak stays where it was
    return [keep * math.tanh(drive * v / top) for v in x]


def whistle(rate=44100, length=2.5):
    """A rocket's whistle: rushing air through a band that follows a rising pitch, wide
    enough to hiss, with a clear tone at its heart, fading in and swelling as the rocket
    climbs: faint for the first half of the climb, so the sky between the bursts stays
    quiet, then loud over the music in its band until the burst cuts it off."""
    n = int(rate * length)
    f0, f1 = 1200.0, 2600.0
    wobble = smooth_noise(n, rate, 9.0, 202)
    pitch = []
    for i in range(n):
        t = i / rate
        f = f0 * (f1 / f0) ** ((t / length) ** 0.85)
        f *= 1.0 + 0.006 * math.sin(TAU * 6.0 * t) + 0.008 * wobble[i]   # slight, uneven wobble
        pitch.append(f)
    breath = swept_bandpass(noise(n, 201), pitch, WHISTLE_Q, rate)
    overtone = swept_bandpass(noise(n, 203), [2.0 * f for f in pitch], 2.0 * WHISTLE_Q, rate)
    air = bandpass(noise(n, 204), 6000.0, 0.9, rate)
    out, phase = [], 0.0
    for i in range(n):
        t = i / rate
        phase += TAU * pitch[i] / rate
        fade_in = min(1.0, t / 0.45) ** 2 * (3.0 - 2.0 * min(1.0, t / 0.45))
        u = min(1.0, t / WHISTLE_TOP)
        swell = 10.0 ** (-(WHISTLE_SWELL_DB * (1.0 - u * u)
                           + WHISTLE_EASE_DB * max(0.0, t - WHISTLE_TOP) / (length - WHISTLE_TOP)) / 20.0)
        tone = 0.2 * math.sin(phase)
        out.append(fade_in * swell * (2.2 * breath[i] + 0.5 * overtone[i] + tone + 0.1 * air[i]))
    out = remove_dc(out)
    out = fade_edges(out, rate, 0.004, 0.03)
    return normalise(out, WHISTLE_PEAK_DB)


def pop(rate=44100, length=0.45):
    """A champagne cork: a bright snap and a click, a short hollow breath of the neck around
    650 Hz over the bottle's low thock, then a fizz of tiny bubbles, each a blip rising in
    pitch, thinning out."""
    n = int(rate * length)
    out = [0.0] * n
    onset = int(LEAD_IN * rate)
    # The click: a very short burst of noise, its top end rounded off.
    click = one_pole_lowpass(one_pole_highpass(noise(n, 301), 900.0, rate), 7000.0, rate)
    for i in range(onset, n):
        k = i - onset
        out[i] += 1.3 * click[i] * (1.0 - math.exp(-k / 8.0)) * math.exp(-k / (0.0015 * rate))
    # The hollow resonance: noise through the neck's band, falling slightly, gone in ~80 ms,
    # and a low puff of air under it.
    centres = [640.0 + 140.0 * math.exp(-max(0, i - onset) / rate / 0.015) for i in range(n)]
    neck = swept_bandpass(noise(n, 304), centres, 9.0, rate)
    puff = one_pole_lowpass(noise(n, 305), 250.0, rate)
    for i in range(onset, n):
        t = (i - onset) / rate
        att = 1.0 - math.exp(-t / 0.0008)
        out[i] += 4.5 * neck[i] * att * math.exp(-t / 0.03)
        out[i] += 6.0 * puff[i] * att * math.exp(-t / 0.02)
        # the body: the bottle's hollow thock, a low tone that falls as the air rushes out
        out[i] += 1.2 * att * math.exp(-t / 0.035) * math.sin(TAU * (170.0 * t + 60.0 * 0.02 * (1.0 - math.exp(-t / 0.02))))
    # The fizz: a soft hiss and many small bubbles, dense at first, then fewer and fainter.
    hiss = one_pole_lowpass(one_pole_highpass(noise(n, 302), 3500.0, rate), 11000.0, rate)
    rng = random.Random(303)
    for i in range(onset, n):
        t = (i - onset) / rate
        out[i] += 0.14 * hiss[i] * min(1.0, t / 0.015) * math.exp(-t / 0.09)
    t = 0.012
    while t < length - 0.04:
        start = onset + int(t * rate)
        f = rng.uniform(2200.0, 5500.0)
        rise = rng.uniform(1.2, 1.8)
        dur = rng.uniform(0.002, 0.006)
        a = rng.uniform(0.3, 1.0) * 0.18 * math.exp(-t / 0.13)
        m = int(dur * rate)
        ph = 0.0
        for k in range(m):
            if start + k < n:
                ph += TAU * f * (1.0 + (rise - 1.0) * k / m) / rate
                e = math.sin(math.pi * k / m) * math.exp(-3.0 * k / m)
                out[start + k] += a * e * math.sin(ph)
        t += rng.expovariate(1.0 / (0.0015 + 0.014 * t))
    # The snap: the cork leaving the neck, a bright crack of a few milliseconds.
    snap = one_pole_highpass(one_pole_highpass(noise(n, 306), 2500.0, rate), 2500.0, rate)
    for i in range(onset, n):
        k = (i - onset) / rate
        out[i] += POP_SNAP * snap[i] * (1.0 - math.exp(-k / 0.0002)) * math.exp(-k / POP_SNAP_FALL)
    out = saturate(out, POP_DRIVE)
    out = remove_dc(one_pole_highpass(out, 30.0, rate))
    out = fade_edges(out, rate, LEAD_IN, 0.04)
    return normalise(out, POP_PEAK_DB)


TICK_PEAK_DB = -9.0    # soft: a clock in the room, yet heard over the music
TICK_PITCH = 4500.0    # Hz, the knock's band: over the tune's partials, under the hats
TICK_FALL = 0.02       # s: a fuller knock, over the loud theme that plays under the countdown
CHIME_PEAK_DB = -3.0
CHIME_NOTES = (392.00, 493.88, 587.33, 783.99, 987.77)   # G major, spread over two octaves


def tick(rate=44100, length=0.12):
    """A clock's tick: a small, bright wooden knock, a short band of noise high above the
    music's tune with a faint hollow body tone under it, gone in about 80 ms."""
    n = int(rate * length)
    out = [0.0] * n
    onset = int(LEAD_IN * rate)
    knock = bandpass(bandpass(noise(n, 401), TICK_PITCH, 2.5, rate), TICK_PITCH, 2.5, rate)
    for i in range(onset, n):
        t = (i - onset) / rate
        att = 1.0 - math.exp(-t / 0.0004)
        out[i] += 2.0 * knock[i] * att * math.exp(-t / TICK_FALL)
        out[i] += 0.06 * att * math.exp(-t / 0.012) * math.sin(TAU * 1150.0 * t)
    out = remove_dc(one_pole_highpass(out, 200.0, rate))
    out = fade_edges(out, rate, LEAD_IN, 0.03)
    return normalise(out, TICK_PEAK_DB)


def chime(rate=44100, length=2.8):
    """Midnight: a bright chord of bells struck together (two-operator FM, 1:3.5, each
    note a little later and softer than the one below), and a shimmer of small high
    bells over it, ringing out."""
    n = int(rate * length)
    out = [0.0] * n
    for k, f0 in enumerate(CHIME_NOTES):
        start = int((LEAD_IN + 0.008 * k) * rate)
        gain = 1.0 - 0.1 * k
        for i in range(start, n):
            t = (i - start) / rate
            index = 0.6 + 2.2 * math.exp(-t / 0.25)
            env = (1.0 - math.exp(-t / 0.0015)) * math.exp(-t / 0.9)
            out[i] += gain * env * math.sin(TAU * f0 * t + index * math.sin(TAU * 3.5 * f0 * t))
    rng = random.Random(501)
    t = 0.03
    while t < 1.6:
        start = int(t * rate)
        f = rng.choice(CHIME_NOTES) * rng.choice((4.0, 8.0))
        a = 0.18 * rng.uniform(0.5, 1.0) * math.exp(-t / 0.7)
        for k in range(int(0.12 * rate)):
            if start + k < n:
                out[start + k] += a * math.exp(-k / (0.03 * rate)) * math.sin(TAU * f * k / rate)
        t += rng.uniform(0.04, 0.12)
    out = remove_dc(one_pole_highpass(out, 80.0, rate))
    out = fade_edges(out, rate, LEAD_IN, 0.3)
    return normalise(out, CHIME_PEAK_DB)


def main():
    outdir = sys.argv[1]
    write_wav(os.path.join(outdir, "bang.wav"), 22050, bang())
    write_wav(os.path.join(outdir, "silbido.wav"), 44100, whistle())
    write_wav(os.path.join(outdir, "bang1.wav"), 44100, pop())
    write_wav(os.path.join(outdir, "tick.wav"), 44100, tick())
    write_wav(os.path.join(outdir, "chime.wav"), 44100, chime())


if __name__ == "__main__":
    main()
