"""make bench-web: the greeting card in headless Chromium against the desktop renderer.
    bench/web.py RENDER_TOOL CARD_PLAYER_HTML
Prints the card's size, the time from opening the card file to the launcher (the page's
own clock from navigation start, best and median of five), and for the first PASSES
passes of the show after START: passes a second and CPU per pass of the whole browser
(every process of it), against the desktop renderer's CPU over the very same passes (two
runs of it, to the first and to the last pass measured, so that neither its start nor the
browser's loading is counted). The browser is not asked anything while it is measured.
Last, the floor under the browser's figure: the same browser showing a plain page that
puts an 800 x 600 picture on a canvas once a display frame, with no program at all."""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import cdp  # noqa: E402

PASSES = 3000            # 40 s: the snowfall, the party room, the cork and the first fireworks
TICKS = os.sysconf("SC_CLK_TCK")
FLOOR_SECONDS = 10
# A canvas as the card's, a changing picture put on it in each animation frame.
FLOOR_PAGE = """<!doctype html><html><body style="margin:0;background:#000;overflow:hidden">
<canvas id="c" width="800" height="600" style="position:absolute;left:0;top:0;width:800px;height:600px"></canvas>
<script>
var c = document.getElementById('c'), ctx = c.getContext('2d', { alpha: false });
var px = new Uint8ClampedArray(800 * 600 * 4), picture = new ImageData(px, 800, 600), n = 0;
window.framesPut = 0;
function frame() {
  n++;
  for (var i = n & 63; i < px.length; i += 256) px[i] = (px[i] + 7) & 255;
  ctx.putImageData(picture, 0, 0);
  window.framesPut++;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>
"""


def tree_cpu(root):
    """CPU seconds (user + system) of a process and every process below it."""
    parents = {}
    cpu = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        parents[int(pid)] = int(fields[1])
        cpu[int(pid)] = (int(fields[11]) + int(fields[12])) / TICKS
    total, todo = 0.0, [root]
    while todo:
        p = todo.pop()
        total += cpu.get(p, 0)
        todo.extend(c for c, parent in parents.items() if parent == p)
    return total


def main():
    render, player = sys.argv[1], os.path.abspath(sys.argv[2])
    size = os.path.getsize(player)
    print("card: %s, %.2f MB (%d bytes)" % (player, size / 1e6, size))

    times = []
    b = cdp.Browser(800, 600)
    try:
        for _ in range(5):
            b.open("about:blank")
            b.open("file://" + player)
            b.wait_for("document.documentElement && document.documentElement.getAttribute('data-launcher')",
                       60, "the launcher")
            times.append(b.eval("Module.niva.launcherShownAt") / 1000.0)
        print("open to launcher: best %.2f s, median %.2f s (five openings)" % (min(times), statistics.median(times)))

        x, y = b.eval("""(function() {
            var c = document.getElementById('niva-canvas'), r = c.getBoundingClientRect(), s = Module.niva.startRect;
            return [r.left + (s[0] + s[2] / 2) * r.width / c.width, r.top + (s[1] + s[3] / 2) * r.height / c.height];
        })()""")
        b.click(x, y)
        b.wait_for("Module.niva.pass >= 0", 60, "the show")
        p0, t0 = b.eval("[Module.niva.pass, performance.now()]")
        c0 = tree_cpu(b.proc.pid)
        time.sleep(max(0, PASSES - p0) / 75.0)
        b.wait_for("Module.niva.pass >= %d" % PASSES, PASSES / 20, "%d passes" % PASSES)
        p1, t1 = b.eval("[Module.niva.pass, performance.now()]")
        c1 = tree_cpu(b.proc.pid)
    finally:
        b.close()
    passes = p1 - p0
    fps = passes * 1000.0 / (t1 - t0)
    web_ms = (c1 - c0) * 1000.0 / passes
    print("browser: passes %d to %d at %.2f a second, %.2f ms CPU a pass (all of Chromium's processes)"
          % (p0, p1, fps, web_ms))

    def render_cpu(frames):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.time()
        subprocess.run([render, "--quiet", "--frames", str(frames)], check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        return after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime, time.time() - start

    to_first, _ = render_cpu(p0 + 1)
    to_last, wall = render_cpu(p1 + 1)
    desk = (to_last - to_first) * 1000.0 / passes
    print("desktop renderer: the same passes %.2f ms CPU a pass (%d passes in %.2f s with its start)"
          % (desk, p1 + 1, wall))
    print("browser CPU a pass / renderer's: %.2fx" % (web_ms / desk))

    floor = floor_ms()
    print("the browser alone, a plain page putting an 800 x 600 picture once a display frame: "
          "%.2f ms CPU per 1/75 s (%.2fx the renderer's pass)" % (floor, floor / desk))


def floor_ms():
    """CPU of all the browser's processes per 1/75 s while it shows the floor page."""
    page = tempfile.NamedTemporaryFile("w", suffix=".html", delete=False)
    page.write(FLOOR_PAGE)
    page.close()
    b = cdp.Browser(800, 600)
    try:
        b.open("file://" + page.name)
        b.wait_for("window.framesPut > 60", 60, "the floor page")
        c0, t0 = tree_cpu(b.proc.pid), time.time()
        time.sleep(FLOOR_SECONDS)
        c1, t1 = tree_cpu(b.proc.pid), time.time()
    finally:
        b.close()
        os.unlink(page.name)
    return (c1 - c0) * 1000.0 / ((t1 - t0) * 75)


if __name__ == "__main__":
    main()
