"""The renderer built for WebAssembly, run by Node, against the desktop renderer: the same
run of the show through both, and their outputs compared.
    test_render_node.py CASE DESKTOP_RENDER NODE_RENDER WEB_CACHE WORK_DIR SANS_FONT
NODE_RENDER is build-web/nivaflare-render, which runs its .js under Node.
CASE: same, midnight (the call trace, PNG frames, patterns and WAV of the runs in RUNS),
refusals (what needs a process is refused, and nothing is written), card (the greeting card
both write)."""
import glob
import math
import os
import re
import shutil
import struct
import subprocess
import sys

# The runs compared: frames, the PNG frames written and the options. The first goes through
# snow (300), the party room (2100), the cork's pop (2270), a greeting the sans font draws
# (2625) and the fireworks (4060); the second holds the snow for midnight, counts down in
# the party room and pops the cork at 23:59:00 + 4500 frames, with its tick and chime.
RUNS = {
    "same": (4500, ["300", "2100", "2270", "2625", "4060", "4500"],
             ["--greeting", "\u00a1FELIZ A\u00d1O {year}!|ANNA AND TOM", "--clock", "2026-12-31T23:58:00"]),
    "midnight": (4560, ["2100", "4499", "4500", "4560"],
                 ["--greeting", "HAPPY {year}|ANNA AND TOM", "--midnight", "--clock", "2026-12-31T23:59:00"]),
}


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def pinned_fonts(work, sans):
    """A fontconfig that knows only the sans font the WebAssembly build opens by its path,
    so the desktop renderer draws with the same face whatever else the machine has. Each
    case has its own, as cases may run side by side."""
    fonts = os.path.join(work, "fonts")
    os.makedirs(fonts, exist_ok=True)
    link = os.path.join(fonts, os.path.basename(sans))
    if not os.path.lexists(link):
        os.symlink(sans, link)
    conf = os.path.join(work, "fonts.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?>\n<fontconfig>\n  <dir>%s</dir>\n  <cachedir>%s/fc-cache</cachedir>\n'
                '  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n'
                '</fontconfig>\n' % (fonts, work))
    return {"FONTCONFIG_FILE": conf, "FONTCONFIG_PATH": work}


def environment(extra=None):
    env = dict(os.environ)
    # The clock is local time: both read it in the same zone.
    env["TZ"] = "UTC"
    env.update(extra or {})
    return env


def run(command, cwd, env, what):
    p = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        fail("%s exited with %d: %s" % (what, p.returncode, (p.stderr or p.stdout).strip()[-2000:]))
    return p


def same_file(a, b, what):
    if not os.path.isfile(a) or not os.path.isfile(b):
        fail("%s: %s" % (what, "not written by the desktop renderer" if not os.path.isfile(a) else
                          "not written by the renderer under Node"))
    with open(a, "rb") as fa, open(b, "rb") as fb:
        offset = 0
        while True:
            x, y = fa.read(1 << 20), fb.read(1 << 20)
            if x != y:
                at = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), min(len(x), len(y)))
                fail("%s: differs from byte %d (%d and %d bytes)" % (what, offset + at, os.path.getsize(a),
                                                                    os.path.getsize(b)))
            if not x:
                return
            offset += len(x)


def same_trace(a, b, frames):
    """Line by line, so a difference is named by its frame and call."""
    with open(a, "rb") as fa, open(b, "rb") as fb:
        number = 0
        for x in fa:
            y = fb.readline()
            if x != y:
                fail("the call trace differs at line %d:\n  desktop: %s\n  node:    %s" %
                     (number + 1, x.decode("utf-8", "replace").strip(), y.decode("utf-8", "replace").strip()))
            number += 1
        if fb.readline():
            fail("the trace under Node goes on past the desktop's %d lines" % number)
    if number < frames:
        fail("the call trace has only %d lines" % number)
    return number


def libopenmpt_versions(desktop, cache):
    """The Debian versions of the libopenmpt each renderer links: the package that holds the
    library the desktop renderer loads, and the source package the web build compiled."""
    ldd = subprocess.run(["ldd", desktop], stdout=subprocess.PIPE, text=True).stdout
    m = re.search(r"libopenmpt\.so\S*\s+=>\s+(\S+)", ldd)
    if not m:
        fail("the desktop renderer links no libopenmpt: %s" % ldd)
    owner = subprocess.run(["dpkg-query", "-S", os.path.realpath(m.group(1))], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True).stdout
    if not owner:   # a merged /usr: the package names the path through /lib
        owner = subprocess.run(["dpkg-query", "-S", m.group(1)], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True).stdout
    package = owner.split(":")[0] if owner else ""
    desk = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout.strip() if package else ""
    web = ""
    for dsc in glob.glob(os.path.join(cache, "src", "libopenmpt_*.dsc")):
        with open(dsc, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("Version:"):
                    web = line.split(":", 1)[1].strip()
    if not desk or not web:
        fail("cannot tell the libopenmpt versions (desktop %r from %r, web %r)" % (desk, package, web))
    return desk, web


def wav_samples(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:16] != b"WAVEfmt ":
        fail("%s is not a WAV file" % path)
    return data[:44], struct.unpack("<%dh" % ((len(data) - 44) // 2), data[44:44 + (len(data) - 44) // 2 * 2])


def same_sound(desktop_wav, node_wav, versions):
    desk, web = versions
    if desk == web:
        # The same release of the same library, compiled twice: its mixer is integer
        # arithmetic and ours is too, so any difference is a fault.
        same_file(desktop_wav, node_wav, "the WAV (libopenmpt %s in both)" % desk)
        return "identical (libopenmpt %s in both)" % desk
    # Two releases of libopenmpt: a point release changes how a few effects or an edge of
    # the resampler play, a few notes of the tune, never the mix around it. So the header
    # and length match exactly, and the difference stays 30 dB under the sound itself; a
    # sound missing or out of step, another rate or a broken mixer come near 0 dB.
    ha, a = wav_samples(desktop_wav)
    hb, b = wav_samples(node_wav)
    if ha != hb or len(a) != len(b):
        fail("the WAVs' headers or lengths differ (libopenmpt %s and %s)" % (desk, web))
    signal = sum(x * x for x in a) or 1
    noise = sum((x - y) ** 2 for x, y in zip(a, b))
    ratio = 10 * math.log10(signal / noise) if noise else float("inf")
    if ratio < 30:
        fail("the WAVs differ by more than two libopenmpt releases would (%s and %s): %.1f dB" % (desk, web, ratio))
    return "%.1f dB apart (libopenmpt %s and %s)" % (ratio, desk, web)


def case_same(case, desktop, node, cache, work, sans):
    frames, pngs, options = RUNS[case]
    data = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "data")
    args = ["--quiet", "--frames", str(frames), "--trace", "trace.jsonl", "--wav", "sound.wav",
            "--png", "png", "--png-frames", ",".join(pngs), "--patterns-out", "patterns", "--data", data] + options
    outs = {}
    for name, command, extra in (("desktop", [desktop], pinned_fonts(os.path.join(work, case), sans)),
                                 ("node", node, None)):
        out = os.path.join(work, case, name)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        run(command + args, out, environment(extra), "the %s renderer" % name)
        outs[name] = out
    d, n = outs["desktop"], outs["node"]
    lines = same_trace(os.path.join(d, "trace.jsonl"), os.path.join(n, "trace.jsonl"), frames)
    names = ["frame-%05d.png" % int(f) for f in pngs]
    for where in (d, n):
        if sorted(os.listdir(os.path.join(where, "png"))) != names:
            fail("%s wrote the frames %s, not %s" % (where, sorted(os.listdir(os.path.join(where, "png"))), names))
    for name in names:
        same_file(os.path.join(d, "png", name), os.path.join(n, "png", name), "png/" + name)
    patterns = sorted(os.listdir(os.path.join(d, "patterns")))
    if len(patterns) != 121 or sorted(os.listdir(os.path.join(n, "patterns"))) != patterns:
        fail("the pattern files differ in number or name")
    for name in patterns:
        same_file(os.path.join(d, "patterns", name), os.path.join(n, "patterns", name), "patterns/" + name)
    sound = same_sound(os.path.join(d, "sound.wav"), os.path.join(n, "sound.wav"), libopenmpt_versions(desktop, cache))
    print("%s: %d trace lines, %d frames and %d patterns byte for byte; the WAV %s" %
          (case, lines, len(names), len(patterns), sound))


def case_refusals(case, desktop, node, cache, work, sans):
    """A video needs ffmpeg, a process the WebAssembly build cannot start: refused at once,
    as a bad option is, with the reason, and nothing is left behind."""
    out = os.path.join(work, "refusals")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for video in (["show.mp4"], ["loop.gif", "--from", "1", "--to", "9"]):
        p = subprocess.run(node + ["--video"] + video + ["--wav", "sound.wav", "--frames", "10"], cwd=out,
                           env=environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if p.returncode != 2:
            fail("--video %s: exit status %d, not 2 (%s)" % (video, p.returncode, p.stderr.strip()))
        if "cannot start programs" not in p.stderr or "--video" not in p.stderr:
            fail("--video %s: the message does not say why: %r" % (video, p.stderr))
        if os.listdir(out):
            fail("--video %s left files behind: %s" % (video, os.listdir(out)))
    print("refusals: --video refused with: " + p.stderr.strip())


def case_card(case, desktop, node, cache, work, sans):
    """The card needs no process, only the player make web built beside the renderer: both
    renderers write the same file, greeting patterns and all."""
    out = os.path.join(work, "card")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    args = ["--greeting", "\u00a1FELIZ A\u00d1O {year}!|ANNA AND TOM", "--midnight", "--clock", "2026-12-31T23:58:00"]
    run([desktop, "--card", "desktop.html"] + args, out, environment(pinned_fonts(out, sans)), "the desktop renderer")
    run(node + ["--card", "node.html"] + args, out, environment(), "the renderer under Node")
    same_file(os.path.join(out, "desktop.html"), os.path.join(out, "node.html"), "the card")
    # Without its player it says so, as the desktop's does, and writes nothing: the machine's
    # environment reaches it (NIVAFLARE_CARD_PLAYER names the player).
    missing = {"NIVAFLARE_CARD_PLAYER": os.path.join(out, "no-player.html")}
    said = []
    for name, command, extra in (("desktop", [desktop], pinned_fonts(out, sans)), ("node", node, {})):
        extra = dict(extra, **missing)
        p = subprocess.run(command + ["--card", name + "-none.html"] + args, cwd=out, env=environment(extra),
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if p.returncode != 1 or "player" not in p.stderr or os.path.exists(os.path.join(out, name + "-none.html")):
            fail("%s without the player: exit status %d, %r" % (name, p.returncode, p.stderr))
        said.append(p.stderr)
    if said[0] != said[1]:
        fail("without the player the two say different things: %r and %r" % tuple(said))
    print("card: %d bytes, the same from both" % os.path.getsize(os.path.join(out, "node.html")))


def main():
    if len(sys.argv) != 7:
        fail(__doc__)
    case, desktop, node_render, cache, work, sans = sys.argv[1:]
    for program in (desktop, node_render, node_render + ".js"):
        if not os.path.isfile(program):
            fail("%s is missing (make web builds the one under Node)" % program)
    os.makedirs(work, exist_ok=True)
    test = {"refusals": case_refusals, "card": case_card}.get(case, case_same if case in RUNS else None)
    if not test:
        fail("no case " + case)
    test(case, desktop, [node_render], cache, os.path.abspath(work), sans)


if __name__ == "__main__":
    main()
