"""Small signal toolkit shared by the sound and music generators.

Signals are plain lists of floats in -1..1.  Everything is deterministic:
noise comes from seeded generators, never from the clock.
"""
import math
import random
import struct
import wave

TAU = 2.0 * math.pi


def noise(n, seed):
    """n samples of white noise in -1..1 from a fixed seed."""
    rng = random.Random(seed)
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def one_pole_lowpass(x, cutoff, rate):
    """First-order low-pass, cutoff in Hz."""
    a = math.exp(-TAU * cutoff / rate)
    y, out = 0.0, []
    for v in x:
        y = (1.0 - a) * v + a * y
        out.append(y)
    return out


def one_pole_highpass(x, cutoff, rate):
    """First-order high-pass: the input minus its low-passed self."""
    lp = one_pole_lowpass(x, cutoff, rate)
    return [a - b for a, b in zip(x, lp)]


def bandpass(x, centre, q, rate):
    """Two-pole resonant band-pass (constant peak gain), centre in Hz."""
    w = TAU * centre / rate
    alpha = math.sin(w) / (2.0 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1.0 + alpha, -2.0 * math.cos(w), 1.0 - alpha
    b0, b2, a1, a2 = b0 / a0, b2 / a0, a1 / a0, a2 / a0
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = b0 * v + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def swept_bandpass(x, centres, q, rate):
    """Two-pole band-pass whose centre follows `centres` (Hz, one per sample), with a
    constant peak gain; coefficients are refreshed every 16 samples."""
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for i, v in enumerate(x):
        if i % 16 == 0:
            w = TAU * centres[i] / rate
            alpha = math.sin(w) / (2.0 * q)
            a0 = 1.0 + alpha
            b0, a1, a2 = alpha / a0, -2.0 * math.cos(w) / a0, (1.0 - alpha) / a0
        y = b0 * (v - x2) - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def smooth_noise(n, rate, hz, seed):
    """A slowly wandering value in about -1..1: noise points every 1/hz s, joined by
    raised-cosine steps."""
    rng = random.Random(seed)
    step = max(1, int(rate / hz))
    points = [rng.uniform(-1.0, 1.0) for _ in range(n // step + 2)]
    out = []
    for i in range(n):
        k, f = divmod(i, step)
        w = 0.5 - 0.5 * math.cos(math.pi * f / step)
        out.append(points[k] * (1.0 - w) + points[k + 1] * w)
    return out


def echoes(x, taps, rate):
    """Only the delayed, scaled copies of x, its length kept: taps are (delay in s, gain)."""
    out = [0.0] * len(x)
    n = len(x)
    for delay, gain in taps:
        d = int(delay * rate)
        for i in range(n - d):
            out[i + d] += gain * x[i]
    return out


def remove_dc(x):
    """Subtract the mean so the sound has no DC offset."""
    m = sum(x) / len(x)
    return [v - m for v in x]


def fade_edges(x, rate, fade_in=0.002, fade_out=0.02):
    """Raised-cosine fades so the first and last samples are zero."""
    n_in = max(1, int(fade_in * rate))
    n_out = max(1, int(fade_out * rate))
    out = list(x)
    for i in range(min(n_in, len(out))):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_in)
    for i in range(min(n_out, len(out))):
        out[-1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_out)
    return out


def normalise(x, peak_db):
    """Scale so the largest magnitude sits at peak_db dBFS."""
    peak = max(abs(v) for v in x) or 1.0
    g = 10.0 ** (peak_db / 20.0) / peak
    return [v * g for v in x]


def to_pcm16(x):
    """Round to 16-bit integers, clamped."""
    return [max(-32768, min(32767, int(round(v * 32767.0)))) for v in x]


def write_wav(path, rate, x):
    """Mono 16-bit WAV."""
    pcm = to_pcm16(x)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(struct.pack("<%dh" % len(pcm), *pcm))
