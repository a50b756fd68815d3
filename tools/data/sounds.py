"""Synthesises the show's three sound effects as mono 16-bit WAV files.

usage: sounds.py OUTDIR   -> OUTDIR/bang.wav (22,050 Hz), silbido.wav
(44,100 Hz), bang1.wav (44,100 Hz).  make-data.sh encodes them to Ogg Vorbis.
The bangs are replayed at 20-26 kHz and the whistles at 32.6-52.1 kHz, so each
is made at the rate where it sounds as intended.
"""
import math
import os
import random
import sys

from synth import (TAU, bandpass, fade_edges, noise, normalise, one_pole_highpass,
                   one_pole_lowpass, remove_dc, write_wav)

PEAK_DB = -1.2  # leaves room for the encoder's overshoot below -1 dBFS
WHISTLE_PEAK_DB = -10.0


LEAD_IN = 0.005  # silence before the attack, so the encoder's pre-echo has room


def _delayed(x, rate):
    """The sound pushed back by the lead-in, its length kept."""
    k = int(LEAD_IN * rate)
    return [0.0] * k + x[:len(x) - k]


def bang(rate=22050, length=1.5):
    n = int(rate * length)
    out = [0.0] * n
    # Low thump: a sine gliding from 120 Hz down to 40 Hz over 0.2 s.
    phase = 0.0
    for i in range(n):
        t = i / rate
        f = 40.0 + 80.0 * math.exp(-t / 0.06)
        phase += TAU * f / rate
        env = (1.0 - math.exp(-t / 0.002)) * math.exp(-t / 0.28)
        out[i] += 0.9 * env * math.sin(phase)
    # The blast: low-passed noise, fast attack, exponential decay.
    blast = one_pole_lowpass(noise(n, 101), 2500.0, rate)
    rumble = one_pole_lowpass(noise(n, 102), 300.0, rate)
    for i in range(n):
        t = i / rate
        att = 1.0 - math.exp(-t / 0.0015)
        out[i] += 2.2 * blast[i] * att * math.exp(-t / 0.09)
        out[i] += 3.0 * rumble[i] * att * math.exp(-t / 0.35)
    # Crackling tail: sparse short clicks, thinning and fading out.
    rng = random.Random(103)
    t = 0.22
    while t < length - 0.08:
        fade = (1.0 - (t - 0.22) / (length - 0.3)) ** 1.5
        start = int(t * rate)
        amp = rng.uniform(0.6, 1.6) * fade
        dur = rng.randint(12, 50)
        tone = rng.uniform(1500.0, 5000.0)
        sign = rng.choice((-1.0, 1.0))
        for k in range(dur):
            if start + k < n:
                e = math.exp(-k / (dur * 0.3))
                out[start + k] += sign * amp * e * math.sin(TAU * tone * k / rate + 0.3)
        t += rng.expovariate(1.0 / (0.012 + 0.05 * (t - 0.22)))
    out = one_pole_highpass(out, 25.0, rate)
    out = fade_edges(out, rate, 0.003, 0.05)
    out = remove_dc(_delayed(out, rate))
    return normalise(fade_edges(out, rate, LEAD_IN, 0.05), PEAK_DB)


def whistle(rate=44100, length=2.5):
    n = int(rate * length)
    out = [0.0] * n
    phase = 0.0
    f0, f1 = 1200.0, 2600.0
    for i in range(n):
        t = i / rate
        f = f0 * (f1 / f0) ** (t / length)
        f *= 1.0 + 0.012 * math.sin(TAU * 7.0 * t)  # slight vibrato
        phase += TAU * f / rate
        env = min(1.0, t / 0.08) * (0.85 + 0.15 * t / length)
        out[i] = env * (math.sin(phase) + 0.12 * math.sin(2.0 * phase))
    hiss = bandpass(noise(n, 201), 5000.0, 1.5, rate)
    for i in range(n):
        t = i / rate
        out[i] += 0.3 * hiss[i] * min(1.0, t / 0.03) * (1.0 - 0.4 * t / length)
    out = remove_dc(out)
    out = fade_edges(out, rate, 0.004, 0.03)
    # Nearly a pure tone and up to three at once over the music: 9 dB below the
    # others so the mix does not clip.
    return normalise(out, WHISTLE_PEAK_DB)


def pop(rate=44100, length=0.4):
    n = int(rate * length)
    out = [0.0] * n
    onset = int(LEAD_IN * rate)
    # The sharp click: a very short burst of bright noise.
    click = one_pole_highpass(noise(n, 301), 1500.0, rate)
    for i in range(onset, n):
        k = i - onset
        out[i] += 1.2 * click[i] * math.exp(-k / (0.0012 * rate))
    # The hollow resonance of the neck, falling slightly in pitch, gone in ~80 ms.
    phase = phase2 = 0.0
    for i in range(onset, n):
        t = (i - onset) / rate
        f = 560.0 + 160.0 * math.exp(-t / 0.02)
        phase += TAU * f / rate
        phase2 += TAU * 2.3 * f / rate
        env = (1.0 - math.exp(-t / 0.0008)) * math.exp(-t / 0.02)
        out[i] += env * (0.9 * math.sin(phase) + 0.25 * math.sin(phase2))
    # A soft fizz of bubbles that stays a little longer.
    fizz = one_pole_highpass(noise(n, 302), 4000.0, rate)
    rng = random.Random(303)
    for i in range(onset, n):
        t = (i - onset) / rate
        out[i] += 0.12 * fizz[i] * min(1.0, t / 0.01) * math.exp(-t / 0.12)
    t = 0.02
    while t < length - 0.05:
        start = int(t * rate)
        f = rng.uniform(2500.0, 6000.0)
        a = 0.08 * math.exp(-t / 0.15)
        for k in range(60):
            if start + k < n:
                out[start + k] += a * math.exp(-k / 15.0) * math.sin(TAU * f * k / rate)
        t += rng.uniform(0.004, 0.02)
    out = remove_dc(out)
    out = fade_edges(out, rate, LEAD_IN, 0.04)
    return normalise(out, PEAK_DB)


def main():
    outdir = sys.argv[1]
    write_wav(os.path.join(outdir, "bang.wav"), 22050, bang())
    write_wav(os.path.join(outdir, "silbido.wav"), 44100, whistle())
    write_wav(os.path.join(outdir, "bang1.wav"), 44100, pop())


if __name__ == "__main__":
    main()
