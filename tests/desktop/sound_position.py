"""Where in the show's sound a recording of it was made.

    sound_position.py SHOW_WAV RECORDING_RAW EXPECTED_SECONDS SPAN_SECONDS

SHOW_WAV is the renderer's mix of the show; RECORDING_RAW what a sound server played
(s16le, stereo, at the WAV's rate). Looks within SPAN_SECONDS either side of
EXPECTED_SECONDS (a looping tune repeats itself further away) and prints the best match's
start in seconds and its normalised correlation (1: the very same samples)."""
import sys
import wave

import numpy as np

DOWN = 4  # the match is made at a quarter of the rate; the music's body is well below that


def mono(stereo):
    x = stereo.reshape(-1, 2).astype(np.float64).mean(axis=1)
    return x[: len(x) // DOWN * DOWN].reshape(-1, DOWN).mean(axis=1)


def main():
    show_path, rec_path, expected, span = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    with wave.open(show_path) as w:
        rate = w.getframerate()
        show = mono(np.frombuffer(w.readframes(w.getnframes()), dtype="<i2"))
    rec = mono(np.frombuffer(open(rec_path, "rb").read(), dtype="<i2"))
    rate //= DOWN
    lo = max(0, int((expected - span) * rate))
    hi = min(len(show) - len(rec), int((expected + span) * rate))
    if hi <= lo or len(rec) == 0:
        raise SystemExit("sound_position: the expected place is outside the show's mix")
    part = show[lo : hi + len(rec)]
    # Correlation at every offset, through the FFT, normalised by both windows' energy.
    n = 1 << int(np.ceil(np.log2(len(part) + len(rec))))
    corr = np.fft.irfft(np.fft.rfft(part, n) * np.conj(np.fft.rfft(rec, n)), n)[: hi - lo + 1]
    energy = np.convolve(part * part, np.ones(len(rec)), mode="valid")[: hi - lo + 1]
    norm = corr / np.sqrt(np.maximum(energy, 1e-9) * max(float(rec @ rec), 1e-9))
    best = int(np.argmax(norm))
    print(f"{(lo + best) / rate:.3f} {norm[best]:.3f}")


main()
