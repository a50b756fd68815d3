"""The card in a real browser: Debian's headless Chromium over its DevTools protocol (and
Firefox ESR over WebDriver BiDi for the launcher), against the desktop renderer's own
frames.
    test_card.py CASE RENDER_TOOL PLAYER_HTML WORK_DIR
CASE: launcher, greeting, phone, card, firefox."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

from PIL import Image  # noqa: E402

GREETING = "HAPPY {year}|ANNA AND TOM"
LAUNCHER_GREY = (0xD4, 0xD0, 0xC8)


def fail(why):
    print("FAIL: " + why)
    sys.exit(1)


def desktop_frame(render, work, frame, *options):
    """Frame `frame` as the desktop renderer draws it, as RGB bytes."""
    out = os.path.join(work, "desktop-%d-%d" % (frame, abs(hash(options)) % 100000))
    os.makedirs(out, exist_ok=True)
    subprocess.run([render, "--quiet", "--png", out, "--png-frames", str(frame), "--frames", str(frame + 1)]
                   + list(options), check=True)
    return Image.open(os.path.join(out, "frame-%05d.png" % frame)).convert("RGB")


def canvas_image(b):
    import base64
    import io
    url = b.eval("document.getElementById('niva-canvas').toDataURL('image/png')")
    return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")


def same(a, b, what):
    if a.size != b.size:
        fail("%s: %s against %s pixels" % (what, a.size, b.size))
    if a.tobytes() != b.tobytes():
        diff = sum(1 for p, q in zip(a.getdata(), b.getdata()) if p != q)
        fail("%s: %d of %d pixels differ" % (what, diff, a.size[0] * a.size[1]))


def open_card(b, url):
    b.open(url)
    b.wait_for("document.documentElement && document.documentElement.getAttribute('data-launcher') === 'shown'",
               60, "the launcher")


def start_point(b):
    """The centre of START in page coordinates."""
    return b.eval("""(function() {
        var c = document.getElementById('niva-canvas'), r = c.getBoundingClientRect(), s = Module.niva.startRect;
        return [r.left + (s[0] + s[2] / 2) * r.width / c.width, r.top + (s[1] + s[3] / 2) * r.height / c.height];
    })()""")


def no_console_errors(b):
    b.pump()
    if b.console_errors:
        fail("the console has errors: %s" % b.console_errors[:5])


def frozen_equals_desktop(b, render, work, frame, options, what):
    b.wait_for("Module.niva.frozen", frame / 75.0 * 4 + 120, "frame %d to freeze" % frame)
    if b.eval("Module.niva.frozenPass") != frame:
        fail("froze pass %s, not %d" % (b.eval("Module.niva.frozenPass"), frame))
    shown = canvas_image(b)
    shown.save(os.path.join(work, "browser-%d.png" % frame))
    same(shown, desktop_frame(render, work, frame, *options), what)


def case_launcher(render, player, work):
    b = cdp.Browser(800, 600)
    try:
        open_card(b, "file://" + player)
        b.screenshot(os.path.join(work, "launcher.png"))
        shot = Image.open(os.path.join(work, "launcher.png")).convert("RGB")
        if shot.getpixel((400, 300)) != LAUNCHER_GREY:
            fail("the launcher's grey is not in the middle of the page")
        if b.eval("Module.niva.audio") is not None:
            fail("an AudioContext before START")
        x, y = start_point(b)
        b.click(x, y)
        b.wait_for("Module.niva.mode === 'screen' && Module.niva.pass > 0", 60, "the show to start")
        b.wait_for("Module.niva.audio && Module.niva.audio.state === 'running'", 30, "a running AudioContext")
        b.wait_for("Module.niva.audioFrames > 44100", 60, "a second of sound played")
        # 75 passes a second on the page's own counter: some 2-second stretch within 2 of
        # it (a loaded machine may slow one, and the clock then catches up), and never more
        # than the cap since the screen's first pass. A stretch alone may run over the cap
        # while the clock makes up a stall, so the cap is checked from the first pass.
        best = None
        first = b.eval("Module.niva.firstPass")
        if not first:
            fail("the page did not note the screen's first pass")
        end = time.time() + 90
        while time.time() < end:
            p0, t0 = b.eval("[Module.niva.pass, performance.now()]")
            time.sleep(2)
            p1, t1 = b.eval("[Module.niva.pass, performance.now()]")
            rate = (p1 - p0) * 1000.0 / (t1 - t0)
            best = rate if best is None or abs(rate - 75) < abs(best - 75) else best
            if abs(rate - 75) <= 2:
                break
        if best is None or abs(best - 75) > 2:
            fail("no stretch at 75 passes a second within 2 (nearest %.1f)" % best)
        overall = (p1 - first[0]) * 1000.0 / (t1 - first[1])
        if overall > 77:
            fail("%.1f passes a second over %.1f s, over the cap of 75" % (overall, (t1 - first[1]) / 1000))
        print("passes a second: %.1f (%.1f over the run)" % (best, overall))
        b.screenshot(os.path.join(work, "show.png"))
        # Escape ends the show and the launcher comes back.
        b.key("Escape", "Escape", 27)
        b.wait_for("Module.niva && Module.niva.mode === 'launcher' && !Module.niva.started", 60,
                   "the launcher after Escape")
        no_console_errors(b)
    finally:
        b.close()


def case_greeting(render, player, work):
    frame = 2625
    b = cdp.Browser(800, 600)
    try:
        open_card(b, "file://" + player + "#HAPPY%20%7Byear%7D%7CANNA%20AND%20TOM&freeze=" + str(frame))
        x, y = start_point(b)
        b.click(x, y)
        frozen_equals_desktop(b, render, work, frame, ("--greeting", GREETING), "the greeting's frame")
        own = desktop_frame(render, work, frame)
        if own.tobytes() == canvas_image(b).tobytes():
            fail("frame %d is the same with the show's own words: it shows no greeting" % frame)
        no_console_errors(b)
    finally:
        b.close()


def case_phone(render, player, work):
    frame = 2100
    b = cdp.Browser(390, 844, mobile=True)
    try:
        open_card(b, "file://" + player + "#freeze=" + str(frame))
        b.screenshot(os.path.join(work, "phone-launcher.png"))
        x, y = start_point(b)
        b.tap(x, y)
        b.wait_for("Module.niva.mode === 'screen'", 60, "the show to start on a tap")
        b.wait_for("Module.niva.audio && Module.niva.audio.state === 'running'", 30, "a running AudioContext")
        r = b.eval("(function(){var r=document.getElementById('niva-canvas').getBoundingClientRect();"
                   "return [r.left, r.top, r.width, r.height, innerWidth, innerHeight];})()")
        left, top, w, h, vw, vh = r
        if abs(w - vw) > 1 or abs(h - vw * 600 / 800) > 1 or left < -0.5 or top < 0 or top + h > vh + 0.5:
            fail("the picture is not letterboxed whole in %dx%d: %s" % (vw, vh, r))
        if abs(top - (vh - h) / 2) > 1:
            fail("the picture is not centred: top %s" % top)
        frozen_equals_desktop(b, render, work, frame, (), "the frozen frame on a phone")
        b.screenshot(os.path.join(work, "phone-show.png"))
        no_console_errors(b)
    finally:
        b.close()


def case_card(render, player, work):
    frame = 2875
    card = os.path.join(work, "nivaflare-card.html")
    env = dict(os.environ, NIVAFLARE_CARD_PLAYER=player)
    subprocess.run([render, "--card", card, "--greeting", GREETING], check=True, env=env)
    size = os.path.getsize(card)
    if size > 8 * 1024 * 1024:
        fail("the card is %d bytes, over 8 MB" % size)
    b = cdp.Browser(800, 600)
    try:
        open_card(b, "file://" + card + "#freeze=" + str(frame))
        x, y = start_point(b)
        b.click(x, y)
        frozen_equals_desktop(b, render, work, frame, ("--greeting", GREETING), "the card's greeting frame")
        no_console_errors(b)
    finally:
        b.close()


def case_firefox(render, player, work):
    import bidi
    shot = os.path.join(work, "firefox-launcher.png")
    f = bidi.Firefox(800, 600)
    try:
        f.open("file://" + player)
        f.wait_for("document.documentElement.getAttribute('data-launcher') === 'shown'", 90, "the launcher")
        f.screenshot(shot)
    finally:
        f.close()
    img = Image.open(shot).convert("RGB")
    w, h = img.size
    if img.getpixel((w // 2, h // 2)) != LAUNCHER_GREY:
        fail("Firefox's screenshot has no launcher in the middle")


def main():
    case, render, player, work = sys.argv[1:5]
    work = os.path.abspath(os.path.join(work, case))
    os.makedirs(work, exist_ok=True)
    player = os.path.abspath(player)
    if not os.path.exists(player):
        fail("no card player at %s: make web builds it" % player)
    {"launcher": case_launcher, "greeting": case_greeting, "phone": case_phone, "card": case_card,
     "firefox": case_firefox}[case](render, player, work)
    print("ok: " + case + " (pictures in " + work + ")")


if __name__ == "__main__":
    main()
