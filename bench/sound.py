#!/usr/bin/env python3
"""The soundtrack against the show, measured on nivaflare-render --wav with stems.

usage: bench/sound.py RENDERER DATA_DIR [WORK_DIR]

Renders the fireworks' first minute as the mix and as stems, each from a copy of the data
that holds only some of the sound files: the effects alone (no music.xm), the music alone
(no .ogg), the whistles alone (silbido.ogg only); and the midnight countdown (--midnight
--clock 2026-12-31T23:59:00) as the music alone and the ticks alone. It prints:

  the music
  - the second theme (bars 33-48, from 61.9 s) against the loud theme (bars 17-32, from
    31.9 s): integrated loudness of the music stem over each, with ffmpeg's ebur128;
  - where the music's loudest part begins (short-term loudness within 1 LU of its top);
  the mix over the fireworks (32.43 s to the end of the minute)
  - its share of energy above 2 kHz, over the whole and over the worst 30 s stretch
    (stretches every second);
  - the loudness range (LRA) of the mix and of the effects;
  - the bangs over the music: the effects' loudest momentary value in the half second
    after each bang less the music's at that moment, median;
  - the music above 2 kHz under the whole mix (integrated loudness);
  - the true peak (ebur128 peak=true) and the clipped samples (at full scale) of the mix;
  the bang and the pop, as files
  - the share of energy below 250 Hz, below 1 kHz and above 2 kHz; the spectral centroid;
  - the attack: from the onset (the 1 ms level 30 dB under its loudest) to within 3 dB of
    the loudest;
  - how long 90 % of the energy takes;
  - the pop over the music (momentary, at the pop's loudest) and its onset against the
    nearest bar line of the soundtrack;
  the whistle, as the show plays it (at its rate, stopped at the burst)
  - where the file is loudest (its 100 ms level), and so how long after each launch it is
    loudest at that whistle's rate, against the burst that stops it;
  - in its band (1 to 3 kHz, where its pitch lies in the last 0.4 s) its energy over the
    music's in the last 0.4 s before each bang: median and the worst tenth (10th
    percentile) of the whistles;
  the countdown's ticks (--midnight)
  - each tick's energy over the music's in the tick's band (2 to 6 kHz), over the 40 ms
    from its start: every tick, and the least.

Energy shares and bands come from the stems filtered in the frequency domain (numpy).
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import wave

import numpy as np

FPS = 75
RATE = 44100
FIREWORKS_FRAME = 2432          # the first frame of the fireworks, 32.43 s
FRAMES = 6933                   # the fireworks' first minute
BAR_SECONDS = 60.0 / 128 * 4
LOUD_THEME = (17 * BAR_SECONDS, 33 * BAR_SECONDS)
SECOND_THEME = (33 * BAR_SECONDS, 49 * BAR_SECONDS)
MIDNIGHT = ["--midnight", "--clock", "2026-12-31T23:59:00"]
MIDNIGHT_FRAMES = 4600          # the cork pops in frame 4500
WHISTLE_BAND = (1000.0, 3000.0)
TICK_BAND = (2000.0, 6000.0)
TICK_WINDOW = 0.04
WHISTLE_WINDOW = 0.4


def render(tool, data, wav, trace=None, extra=(), frames=FRAMES):
    args = [tool, "--quiet", "--data", data, "--frames", str(frames), "--wav", wav] + list(extra)
    if trace:
        args += ["--trace", trace, "--trace-only", "Sound,Music"]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def stem_data(work, data, name, keep):
    """A copy of the data (links) with only the files `keep` accepts."""
    d = os.path.join(work, name + "-data")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    for n in os.listdir(data):
        if keep(n):
            os.symlink(os.path.join(data, n), os.path.join(d, n))
    return d


def ebur(wav, start=0.0, pre="", length=None, peak=False):
    """(times, momentary, short-term) every 100 ms, and the summary's I, LRA and true peak."""
    af = (pre + "," if pre else "") + "ebur128=framelog=verbose" + (":peak=true" if peak else "")
    cut = ["-ss", str(start)] + (["-t", str(length)] if length else [])
    p = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-v", "verbose"] + cut + ["-i", wav, "-af", af,
                        "-f", "null", "-"], capture_output=True, text=True)
    t, m, s = [], [], []
    for line in p.stderr.splitlines():
        g = re.search(r"t:\s*([\d.]+)\s+TARGET.*?M:\s*(-?[\d.]+|-inf)\s+S:\s*(-?[\d.]+|-inf)", line)
        if g:
            t.append(float(g.group(1)) + start)
            m.append(float(g.group(2)) if g.group(2) != "-inf" else -120.0)
            s.append(float(g.group(3)) if g.group(3) != "-inf" else -120.0)
    summary = p.stderr[p.stderr.rfind("Summary:"):]
    i = float(re.search(r"I:\s*(-?[\d.]+) LUFS", summary).group(1))
    lra = float(re.search(r"LRA:\s*([\d.]+) LU", summary).group(1))
    tp = re.search(r"True peak:\s*Peak:\s*(-?[\d.]+|-inf) dBFS", summary)
    return t, m, s, i, lra, (float(tp.group(1)) if tp and tp.group(1) != "-inf" else None)


def at(times, values, when):
    k = min(range(len(times)), key=lambda j: abs(times[j] - when))
    return values[k]


def read_wav(path):
    """Samples as floats in -1..1, shape (frames, channels), and the rate."""
    with wave.open(path) as w:
        n, ch, rate = w.getnframes(), w.getnchannels(), w.getframerate()
        raw = w.readframes(n)
    return np.frombuffer(raw, dtype="<i2").astype(np.float64).reshape(-1, ch) / 32768.0, rate


def read_ogg(path):
    """A sound file decoded by ffmpeg: mono floats and the file's own rate."""
    rate = int(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=sample_rate", "-of", "csv=p=0",
                               path], capture_output=True, text=True, check=True).stdout.split()[0])
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<i2").astype(np.float64) / 32768.0, rate


def band(x, rate, lo=None, hi=None, edge=0.03):
    """x filtered in the frequency domain, zero phase: a raised-cosine edge of +-`edge`
    octave at lo (from below) and at hi (from above)."""
    spectrum = np.fft.rfft(x, axis=0)
    f = np.fft.rfftfreq(x.shape[0], 1.0 / rate)
    gain = np.ones_like(f)
    octaves = lambda c: np.log2(np.maximum(f, 1e-9) / c) / edge
    if lo:
        gain *= 0.5 - 0.5 * np.cos(np.pi * np.clip((octaves(lo) + 1) / 2, 0, 1))
    if hi:
        gain *= 0.5 + 0.5 * np.cos(np.pi * np.clip((octaves(hi) + 1) / 2, 0, 1))
    gain = gain if x.ndim == 1 else gain[:, None]
    return np.fft.irfft(spectrum * gain, n=x.shape[0], axis=0)


def energy(x, rate, t0, t1):
    return float(np.sum(x[max(0, int(t0 * rate)):int(t1 * rate)] ** 2))


def db(a, b):
    return 10 * np.log10(max(a, 1e-30) / max(b, 1e-30))


def spectrum_shares(x, rate):
    """Shares of energy below 250 Hz, below 1 kHz, above 2 kHz, and the centroid."""
    p = np.abs(np.fft.rfft(x)) ** 2
    f = np.fft.rfftfreq(len(x), 1.0 / rate)
    total = p.sum()
    return p[f < 250].sum() / total, p[f < 1000].sum() / total, p[f > 2000].sum() / total, (p * f).sum() / total


def attack_and_span(x, rate):
    """(ms from the onset to within 3 dB of the loudest 1 ms, ms that 90 % of the energy
    takes)."""
    ms = rate // 1000
    level = np.array([np.mean(x[i:i + ms] ** 2) for i in range(0, len(x) - ms, ms)])
    onset = int(np.argmax(level > level.max() * 1e-3))
    top = int(np.argmax(level > level.max() * 0.5))
    e = np.cumsum(x ** 2)
    e /= e[-1]
    return float(top - onset), 1000.0 * (np.searchsorted(e, 0.95) - np.searchsorted(e, 0.05)) / rate


def calls(trace):
    for line in open(trace):
        yield json.loads(line)


def whistles(trace):
    """(launch s, burst s, rate) of every whistle stopped by its rocket's burst."""
    rate, playing, out = {}, {}, []
    for e in calls(trace):
        slot = e["args"][0] if e["args"] else None
        if e["call"] == "SoundSetFrequency":
            rate[slot] = e["args"][1]
        elif e["call"] == "SoundPlay" and slot in (3, 4, 5):
            playing[slot] = (e["frame"] / FPS, rate.get(slot, RATE))
        elif e["call"] == "SoundStop" and slot in playing:
            launch, r = playing.pop(slot)
            out.append((launch, e["frame"] / FPS, r))
    return out


def pop_onset(wav):
    """The first sample after 29.5 s louder than -40 dBFS: the pop in the effects stem."""
    x, rate = read_wav(wav)
    a = int(29.5 * rate)
    loud = np.nonzero(np.abs(x[a:a + 2 * rate].mean(axis=1)) > 328 / 32768.0)[0]
    return 29.5 + loud[0] / rate if len(loud) else None


def main():
    tool, data = sys.argv[1], os.path.abspath(sys.argv[2])
    work = sys.argv[3] if len(sys.argv) > 3 else "build-sound"
    os.makedirs(work, exist_ok=True)
    is_ogg = lambda n: n.endswith(".ogg")
    fx_dir = stem_data(work, data, "fx", lambda n: n != "music.xm")
    mu_dir = stem_data(work, data, "music", lambda n: not is_ogg(n))
    wh_dir = stem_data(work, data, "whistle", lambda n: n != "music.xm" and (not is_ogg(n) or n == "silbido.ogg"))
    tick_dir = stem_data(work, data, "tick", lambda n: n != "music.xm" and (not is_ogg(n) or n == "tick.ogg"))
    w = lambda n: os.path.join(work, n + ".wav")
    trace, mid_trace = os.path.join(work, "sound.jsonl"), os.path.join(work, "midnight.jsonl")
    render(tool, data, w("mix"), trace)
    render(tool, fx_dir, w("fx"))
    render(tool, mu_dir, w("music"))
    render(tool, wh_dir, w("whistle"))
    render(tool, mu_dir, w("midnight-music"), mid_trace, MIDNIGHT, MIDNIGHT_FRAMES)
    render(tool, tick_dir, w("midnight-tick"), None, MIDNIGHT, MIDNIGHT_FRAMES)

    start = FIREWORKS_FRAME / FPS
    end = FRAMES / FPS
    _, _, _, _, lra_mix, true_peak = ebur(w("mix"), start, peak=True)
    _, _, _, _, lra_fx, _ = ebur(w("fx"), start)
    ft, fm, _, _, _, _ = ebur(w("fx"))
    mt, mm, ms, _, _, _ = ebur(w("music"))
    _, _, _, i_mix, _, _ = ebur(w("mix"))
    _, _, _, i_high, _, _ = ebur(w("music"), 0.0, "highpass=f=2000:poles=2,highpass=f=2000:poles=2")
    i_loud = ebur(w("music"), LOUD_THEME[0], length=LOUD_THEME[1] - LOUD_THEME[0])[3]
    i_second = ebur(w("music"), SECOND_THEME[0], length=SECOND_THEME[1] - SECOND_THEME[0])[3]

    print("the music")
    print("  second theme %.1f LUFS, loud theme %.1f LUFS: %.1f LU under" % (i_second, i_loud, i_loud - i_second))
    top = sorted(ms)[int(0.95 * len(ms))]
    loud = next(tt for tt, v in zip(mt, ms) if tt > 3 and v >= top - 1.0) - 1.5   # the middle of S's 3 s window
    print("  loud part from %.2f s (fireworks at %.2f s): %.2f s" % (loud, start, loud - start))

    mix, rate = read_wav(w("mix"))
    high = band(mix, rate, 2000.0)
    share = energy(high, rate, start, end) / energy(mix, rate, start, end)
    stretches = [(energy(high, rate, t, t + 30) / energy(mix, rate, t, t + 30), t)
                 for t in np.arange(start, end - 30 + 1e-6, 1.0)]
    worst, worst_at = max(stretches)
    clipped = int(np.count_nonzero(np.abs(mix) >= 32767 / 32768.0))
    bangs = []
    for e in calls(trace):
        if e["call"] == "SoundPlay" and e["args"][0] <= 2:
            t0 = e["frame"] / FPS
            peak = max(v for tt, v in zip(ft, fm) if t0 <= tt <= t0 + 0.5)
            bangs.append(peak - at(mt, mm, t0 + 0.2))
    print("the mix over the fireworks")
    print("  energy above 2 kHz: %.1f %%; worst 30 s stretch %.1f %% (from %.1f s)" %
          (100 * share, 100 * worst, worst_at))
    print("  loudness range: mix %.1f LU, effects %.1f LU" % (lra_mix, lra_fx))
    print("  bangs over the music, median of %d: %.1f LU (least %.1f)" %
          (len(bangs), statistics.median(bangs), min(bangs)))
    print("  music above 2 kHz under the mix: %.1f LU" % (i_mix - i_high))
    print("  true peak %s dBTP, clipped samples %d" % ("%.1f" % true_peak if true_peak is not None else "?", clipped))

    print("the bang and the pop, as files")
    for name in ("bang.ogg", "bang1.ogg"):
        x, r = read_ogg(os.path.join(data, name))
        low, mid, hi, centroid = spectrum_shares(x, r)
        attack, span = attack_and_span(x, r)
        print("  %-9s below 250 Hz %.0f %%, below 1 kHz %.0f %%, above 2 kHz %.0f %%, centroid %.0f Hz; "
              "attack %.0f ms, 90 %% of its energy in %.0f ms" % (name, 100 * low, 100 * mid, 100 * hi, centroid,
                                                                   attack, span))
    pop = pop_onset(w("fx"))
    pop_peak = max(v for tt, v in zip(ft, fm) if pop <= tt <= pop + 0.5)
    pop_over = pop_peak - at(mt, mm, [tt for tt, v in zip(ft, fm) if pop <= tt <= pop + 0.5 and v == pop_peak][0])
    bar = round(pop / BAR_SECONDS) * BAR_SECONDS
    print("  pop over the music (momentary): %.1f LU" % pop_over)
    print("  pop onset %.3f s, bar line %.3f s: %.0f ms" % (pop, bar, 1000 * abs(pop - bar)))

    print("the whistle, as the show plays it")
    x, r = read_ogg(os.path.join(data, "silbido.ogg"))
    k = int(0.1 * r)
    levels = np.convolve(x ** 2, np.ones(k) / k, mode="valid")
    loudest = (levels.argmax() + k / 2) / r
    played = whistles(trace)
    after = [loudest * RATE / rr for _, _, rr in played]
    flights = [b - a for a, b, _ in played]
    early = sum(1 for t, f in zip(after, flights) if t < f)
    print("  the file is loudest at %.2f s; played, %.2f to %.2f s after the launch; the bursts at %.2f to %.2f s;"
          " loudest before its burst: %d of %d" % (loudest, min(after), max(after), min(flights), max(flights),
                                                   early, len(played)))
    wh, _ = read_wav(w("whistle"))
    mu, _ = read_wav(w("music"))
    wb, mb = band(wh, rate, *WHISTLE_BAND), band(mu, rate, *WHISTLE_BAND)
    rise = [db(energy(wb, rate, b - WHISTLE_WINDOW, b), energy(mb, rate, b - WHISTLE_WINDOW, b)) for _, b, _ in played]
    print("  over the music in 1-3 kHz, the last 0.4 s before the bang: median %.1f dB, worst tenth %.1f dB,"
          " least %.1f dB" % (statistics.median(rise), float(np.percentile(rise, 10)), min(rise)))

    print("the countdown's ticks (--midnight)")
    ticks = [e["frame"] / FPS for e in calls(mid_trace) if e["call"] == "SoundPlay" and e["args"][0] == 11]
    tk, _ = read_wav(w("midnight-tick"))
    mm2, _ = read_wav(w("midnight-music"))
    tb, mb2 = band(tk, rate, *TICK_BAND), band(mm2, rate, *TICK_BAND)
    over = [db(energy(tb, rate, t, t + TICK_WINDOW), energy(mb2, rate, t, t + TICK_WINDOW)) for t in ticks]
    print("  %d ticks over the music in 2-6 kHz: %s dB; least %.1f dB" %
          (len(over), " ".join("%.1f" % v for v in over), min(over)))


if __name__ == "__main__":
    main()
