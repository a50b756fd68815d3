#!/usr/bin/env python3
"""The soundtrack against the show, measured on nivaflare-render --wav with stems.

usage: bench/sound.py RENDERER DATA_DIR [WORK_DIR]

Renders the fireworks' first minute three times: the mix, the effects alone (a copy of
the data without music.xm) and the music alone (a copy without the .ogg files), and
prints, with ffmpeg's ebur128 meter:
  - the loudness range (LRA) of the fireworks part, mix and effects;
  - the bangs over the music: the effects' loudest momentary value in the half second
    after each bang less the music's at that moment, median;
  - the music above 2 kHz under the whole mix (integrated loudness);
  - the cork's pop over the music (momentary, at the pop's loudest), and its onset
    against the nearest bar line of the soundtrack;
  - where the music's loudest part begins (short-term loudness within 1 LU of its top).
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys

FPS = 75
FIREWORKS_FRAME = 2432          # the first frame of the fireworks, 32.43 s
BAR_SECONDS = 60.0 / 128 * 4


def render(tool, data, wav, trace=None):
    args = [tool, "--quiet", "--data", data, "--frames", "6933", "--wav", wav]
    if trace:
        args += ["--trace", trace, "--trace-only", "SoundPlay,MusicPlay"]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def ebur(wav, start=0.0, pre=""):
    """(times, momentary, short-term) every 100 ms, and the summary's I and LRA."""
    af = (pre + "," if pre else "") + "ebur128=framelog=verbose"
    p = subprocess.run(["ffmpeg", "-nostats", "-hide_banner", "-v", "verbose", "-ss", str(start), "-i", wav, "-af", af,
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
    return t, m, s, i, lra


def at(times, values, when):
    k = min(range(len(times)), key=lambda j: abs(times[j] - when))
    return values[k]


def pop_onset(wav):
    """The first sample after 29.5 s louder than -40 dBFS: the pop in the effects stem."""
    p = subprocess.run(["sox", wav, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-",
                        "trim", "29.5", "2"], capture_output=True)
    raw = p.stdout
    for k in range(0, len(raw) - 1, 2):
        v = int.from_bytes(raw[k:k + 2], "little", signed=True)
        if abs(v) > 328:
            return 29.5 + k / 2 / 44100
    return None


def main():
    tool, data = sys.argv[1], os.path.abspath(sys.argv[2])
    work = sys.argv[3] if len(sys.argv) > 3 else "build-sound"
    os.makedirs(work, exist_ok=True)
    fx_dir, mu_dir = os.path.join(work, "fx-data"), os.path.join(work, "music-data")
    for d, drop in ((fx_dir, lambda n: n == "music.xm"), (mu_dir, lambda n: n.endswith(".ogg"))):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        for n in os.listdir(data):
            if not drop(n):
                os.symlink(os.path.join(data, n), os.path.join(d, n))
    mix, fx, mu = (os.path.join(work, n + ".wav") for n in ("mix", "fx", "music"))
    trace = os.path.join(work, "sound.jsonl")
    render(tool, data, mix, trace)
    render(tool, fx_dir, fx)
    render(tool, mu_dir, mu)

    start = FIREWORKS_FRAME / FPS
    _, _, _, _, lra_mix = ebur(mix, start)
    _, _, _, _, lra_fx = ebur(fx, start)
    ft, fm, _, _, _ = ebur(fx)
    mt, mm, ms, _, _ = ebur(mu)
    _, _, _, i_mix, _ = ebur(mix)
    _, _, _, i_high, _ = ebur(mu, 0.0, "highpass=f=2000:poles=2,highpass=f=2000:poles=2")
    bangs = []
    for line in open(trace):
        e = json.loads(line)
        if e["call"] == "SoundPlay" and e["args"][0] <= 2:
            t0 = e["frame"] / FPS
            peak = max(v for tt, v in zip(ft, fm) if t0 <= tt <= t0 + 0.5)
            bangs.append(peak - at(mt, mm, t0 + 0.2))
    pop = pop_onset(fx)
    pop_peak = max(v for tt, v in zip(ft, fm) if pop <= tt <= pop + 0.5)
    pop_over = pop_peak - at(mt, mm, [tt for tt, v in zip(ft, fm) if pop <= tt <= pop + 0.5 and v == pop_peak][0])
    bar = round(pop / BAR_SECONDS) * BAR_SECONDS
    top = sorted(ms)[int(0.95 * len(ms))]
    loud = next(tt for tt, v in zip(mt, ms) if tt > 3 and v >= top - 1.0) - 1.5   # the middle of S's 3 s window
    print("fireworks LRA: mix %.1f LU, effects %.1f LU" % (lra_mix, lra_fx))
    print("bangs over the music, median of %d: %.1f LU" % (len(bangs), statistics.median(bangs)))
    print("music above 2 kHz under the mix: %.1f LU" % (i_mix - i_high))
    print("pop over the music (momentary): %.1f LU" % pop_over)
    print("pop onset %.3f s, bar line %.3f s: %.0f ms" % (pop, bar, 1000 * abs(pop - bar)))
    print("music's loud part from %.2f s (fireworks at %.2f s): %.2f s" % (loud, start, loud - start))


if __name__ == "__main__":
    main()
