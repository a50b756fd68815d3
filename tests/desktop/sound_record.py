"""Records one second of a sound server's monitor source and says when it began.

    sound_record.py SOURCE OUT_RAW

Runs parec (s16le, stereo, 44,100 Hz, a short fragment so data flows at once), writes the
first second to OUT_RAW and prints the wall-clock time of its first byte: on a loaded
machine parec takes a while to start, and that while is no part of the sound's place."""
import subprocess
import sys
import time

SECOND = 44100 * 4


def main():
    source, out = sys.argv[1], sys.argv[2]
    parec = subprocess.Popen(
        ["parec", "-d", source, "--raw", "--format=s16le", "--rate=44100", "--channels=2",
         "--latency-msec=20"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    data = b""
    began = None
    while len(data) < SECOND:
        chunk = parec.stdout.read1(SECOND - len(data))
        if not chunk:
            break
        if began is None:
            began = time.time() - len(chunk) / 4 / 44100
        data += chunk
    parec.kill()
    parec.wait()
    if len(data) < SECOND:
        raise SystemExit("sound_record: parec ended before a second was recorded")
    open(out, "wb").write(data)
    print(f"{began:.3f}")


main()
