"""The module's instruments, synthesised: each returns (samples, rate, pitch)
where pitch is the fundamental in Hz (None for drums, played at their own rate)
and, for sustaining sounds, a loop (start, end) in samples."""
import math
import random

from synth import TAU, noise, one_pole_highpass, one_pole_lowpass


LEAD_HARMONICS = 10   # the lead's partials
LEAD_ROLLOFF = 1.8    # and how fast they fall: 1 a sawtooth's, 2 a soft triangle's
BELL_FOURTH = 0.3     # the bell's ringing fourth partial, of its fundamental
HAT_DRIVE = 1.0       # the hats' soft clip


class Sample:
    def __init__(self, name, data, rate, pitch=None, loop=None):
        self.name, self.data, self.rate, self.pitch, self.loop = name, data, rate, pitch, loop


def _saw_table(size=2048, harmonics=40):
    """One cycle of a band-limited sawtooth."""
    t = [0.0] * size
    for k in range(1, harmonics + 1):
        a = 1.0 / k
        for i in range(size):
            t[i] += a * math.sin(TAU * k * i / size)
    peak = max(abs(v) for v in t)
    return [v / peak for v in t]


def _crossfade_loop(x, start, fade):
    """Blends the tail into the material before the loop start, so the jump
    from the last sample back to `start` is seamless."""
    y = list(x)
    n = len(x)
    for i in range(fade):
        w = 0.5 - 0.5 * math.cos(math.pi * (i + 1) / (fade + 1))
        y[n - fade + i] = x[n - fade + i] * (1.0 - w) + x[start - fade + i] * w
    return y


def bell(rate=44100, f0=523.25, length=2.2):
    """Two-operator FM at ratio 1:3.5 with an exponential decay, and a fourth partial that
    rings on a while: the bell glints above 2 kHz in the high octaves it plays, while the
    low-pass from its sixth partial up keeps it free of glare."""
    n = int(rate * length)
    out = []
    for i in range(n):
        t = i / rate
        index = 0.3 + 1.1 * math.exp(-t / 0.12)
        m = math.sin(TAU * 3.5 * f0 * t)
        env = (1.0 - math.exp(-t / 0.002)) * math.exp(-t / 0.6)
        out.append(env * (math.sin(TAU * f0 * t + index * m) + 0.25 * math.sin(TAU * 2.0 * f0 * t)
                          + BELL_FOURTH * math.exp(-t / 0.4) * math.sin(TAU * 4.0 * f0 * t)))
    out = one_pole_lowpass(one_pole_lowpass(out, 6.0 * f0, rate), 10.0 * f0, rate)
    m = max(abs(v) for v in out)
    return Sample("bell", [v / m for v in out], rate, f0)


def pluck(rate=44100, period=84, length=1.4, seed=7):
    """Karplus-Strong string with a softened excitation."""
    rng = random.Random(seed)
    buf = [rng.uniform(-1.0, 1.0) for _ in range(period)]
    buf = one_pole_lowpass(buf + buf, 6000.0, rate)[period:]
    n = int(rate * length)
    out = []
    idx = 0
    for i in range(n):
        cur = buf[idx]
        nxt = buf[(idx + 1) % period]
        buf[idx] = 0.4985 * (cur + nxt)
        out.append(cur)
        idx = (idx + 1) % period
    out = one_pole_highpass(out, 40.0, rate)
    m = max(abs(v) for v in out)
    tail = int(0.05 * rate)
    for i in range(tail):
        out[n - 1 - i] *= i / tail
    data = [v / m for v in out]
    return Sample("pluck", data, rate, measured_pitch(data, rate, rate / (period + 0.5)))


def measured_pitch(x, rate, guess, start=0.05, span=0.2):
    """The fundamental found by autocorrelation near `guess` (a string's pitch
    drifts from its loop length by the filter's delay)."""
    a, b = int(start * rate), int((start + span) * rate)
    seg = x[a:b]

    def ac(lag):
        return sum(seg[i] * seg[i + lag] for i in range(len(seg) - lag)) / (len(seg) - lag)
    lo, hi = int(rate / guess * 0.95), int(rate / guess * 1.05) + 1
    vals = {lag: ac(lag) for lag in range(lo - 1, hi + 2)}
    lag = max(range(lo, hi + 1), key=lambda k: vals[k])
    p, q, r = vals[lag - 1], vals[lag], vals[lag + 1]
    den = p - 2 * q + r
    off = 0.5 * (p - r) / den if den else 0.0
    return rate / (lag + off)


def lead(rate=44100, period=100, cycles=40):
    """A reedy lead, one looping cycle: ten harmonics falling as 1/k^1.8, a soft oboe whose
    upper partials stay under the rockets' whistles; phases spread so the wave has no sharp peak."""
    cyc = []
    for i in range(period):
        p = TAU * i / period
        cyc.append(sum(math.sin(k * p + 0.37 * k * k) / k ** LEAD_ROLLOFF for k in range(1, LEAD_HARMONICS + 1)))
    m = max(abs(v) for v in cyc)
    out = [v / m for v in cyc] * cycles
    return Sample("lead", out, rate, rate / period, (0, len(out)))


def bass(rate=22050, period=200, attack_cycles=12, loop_cycles=8):
    """A round bass: a sine under a few soft harmonics (so it speaks on small speakers too);
    a brighter onset that fades out before the looping cycles."""
    out = []
    total = attack_cycles + loop_cycles
    for i in range(total * period):
        p = TAU * i / period
        t = i / (attack_cycles * period)
        bright = max(0.0, 1.0 - t) ** 2
        out.append(math.sin(p) + 0.25 * math.sin(2 * p) + 0.08 * math.sin(3 * p) + 0.04 * math.sin(4 * p)
                   + bright * (0.3 * math.sin(3 * p) + 0.18 * math.sin(4 * p) + 0.08 * math.sin(5 * p)))
    m = max(abs(v) for v in out)
    return Sample("bass", [v / m for v in out], rate, rate / period,
                  (attack_cycles * period, total * period))


CHORD_SHAPES = {"major": (0, 4, 7), "minor": (0, 3, 7)}
SUB_LEVEL = 0.5     # the pad's sub sine, of the chord's peak


def pad(rate=22050, f0=220.0, length=2.6, loop_start=0.8, fade=0.5, shape="major"):
    """A whole chord in one sample: root, third and fifth, each three detuned saws, through
    a gentle low-pass, over a sine two octaves down; looped by crossfade (the loop spans
    whole cycles of that sine).  Played on the chord's root."""
    table = _saw_table()
    size = len(table)
    n = int(rate * length)
    detunes = (-9.0, 0.0, 8.0)  # cents
    rng = random.Random(21)
    out = [0.0] * n
    for step in CHORD_SHAPES[shape]:
        for d in detunes:
            ph = rng.random()
            inc = f0 * 2.0 ** ((step * 100.0 + d) / 1200.0) / rate
            for i in range(n):
                out[i] += table[int(ph * size) % size]
                ph += inc
                if ph >= 1.0:
                    ph -= 1.0
    out = one_pole_lowpass(one_pole_lowpass(out, 1400.0, rate), 2200.0, rate)
    out = one_pole_highpass(out, 80.0, rate)
    # a soft sine two octaves under the root, for warmth below the bass line
    peak = max(abs(v) for v in out)
    for i in range(n):
        out[i] += SUB_LEVEL * peak * math.sin(TAU * f0 / 4.0 * i / rate)
    start = int(loop_start * rate)
    out = _crossfade_loop(out, start, int(fade * rate))
    m = max(abs(v) for v in out)
    return Sample("pad " + shape, [v / m for v in out], rate, f0, (start, n))


def kick(rate=22050, length=0.5):
    n = int(rate * length)
    out, ph = [], 0.0
    for i in range(n):
        t = i / rate
        f = 48.0 + 100.0 * math.exp(-t / 0.03)
        ph += TAU * f / rate
        env = math.exp(-t / 0.26) * min(1.0, t / 0.0008)
        out.append(env * math.sin(ph))
    click = one_pole_lowpass(noise(n, 11), 3000.0, rate)
    for i in range(int(0.006 * rate)):
        out[i] += 0.4 * click[i] * (1.0 - i / (0.006 * rate))
    _tail(out, rate)
    m = max(abs(v) for v in out)
    return Sample("kick", [v / m for v in out], rate)


def tom(rate=22050, length=0.45):
    """A tom for the fills: a sine dropping a fourth as it dies, a touch of skin noise."""
    n = int(rate * length)
    skin = one_pole_lowpass(noise(n, 16), 2500.0, rate)
    out, ph = [], 0.0
    for i in range(n):
        t = i / rate
        ph += TAU * 130.0 * (0.75 + 0.25 * math.exp(-t / 0.06)) / rate
        att = min(1.0, t / 0.001)
        out.append(att * (math.sin(ph) * math.exp(-t / 0.16) + 0.35 * skin[i] * math.exp(-t / 0.02)))
    _tail(out, rate)
    m = max(abs(v) for v in out)
    return Sample("tom", [v / m for v in out], rate)


def snare(rate=22050, length=0.3):
    n = int(rate * length)
    hiss = one_pole_highpass(noise(n, 12), 1200.0, rate)
    out, ph = [], 0.0
    for i in range(n):
        t = i / rate
        ph += TAU * (185.0 + 40.0 * math.exp(-t / 0.01)) / rate
        att = min(1.0, t / 0.0008)
        out.append(att * (0.8 * hiss[i] * math.exp(-t / 0.07) + 0.6 * math.sin(ph) * math.exp(-t / 0.045)))
    _tail(out, rate)
    m = max(abs(v) for v in out)
    return Sample("snare", [v / m for v in out], rate)


def hat(rate=44100, length=0.09, decay=0.022, seed=13, name="hat"):
    """Noise above 6 kHz, struck and dying; a gentle soft clip packs it denser, so at the
    same peak it carries the top of the mix without being any longer or sharper."""
    n = int(rate * length)
    x = one_pole_highpass(one_pole_highpass(noise(n, seed), 6000.0, rate), 6000.0, rate)
    out = [x[i] * math.exp(-(i / rate) / decay) * min(1.0, i / (0.0005 * rate)) for i in range(n)]
    top = max(abs(v) for v in out)
    out = [math.tanh(HAT_DRIVE * v / top) for v in out]
    _tail(out, rate)
    m = max(abs(v) for v in out)
    return Sample(name, [v / m for v in out], rate)


def crash(rate=44100, length=1.6):
    n = int(rate * length)
    x = one_pole_highpass(noise(n, 14), 3500.0, rate)
    x = one_pole_lowpass(x, 12000.0, rate)
    out = [x[i] * math.exp(-(i / rate) / 0.45) * min(1.0, i / (0.001 * rate)) for i in range(n)]
    _tail(out, rate)
    m = max(abs(v) for v in out)
    return Sample("crash", [v / m for v in out], rate)


def _tail(x, rate, secs=0.01):
    k = int(secs * rate)
    for i in range(k):
        x[-1 - i] *= i / k
