"""make bench-web: the greeting card in headless Chromium against the desktop renderer.
    bench/web.py RENDER_TOOL CARD_PLAYER_HTML
Prints the card's size, the time from opening the card file to the launcher (the page's
own clock from navigation start, best and median of five), and for the first PASSES
passes of the show after START: passes a second and CPU per pass of the whole browser
(every process of it), against the desktop renderer's CPU per pass over the same passes."""
import os
import resource
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import cdp  # noqa: E402

PASSES = 3000            # 40 s: the snowfall, the party room, the cork and the first fireworks
TICKS = os.sysconf("SC_CLK_TCK")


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
        b.wait_for("Module.niva.pass >= %d" % PASSES, PASSES / 20, "%d passes" % PASSES)
        p1, t1 = b.eval("[Module.niva.pass, performance.now()]")
        c1 = tree_cpu(b.proc.pid)
    finally:
        b.close()
    passes = p1 - p0
    fps = passes * 1000.0 / (t1 - t0)
    web_ms = (c1 - c0) * 1000.0 / passes
    print("browser: %d passes at %.2f a second, %.2f ms CPU a pass (all of Chromium's processes)"
          % (passes, fps, web_ms))

    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.time()
    subprocess.run([render, "--quiet", "--frames", str(PASSES)], check=True)
    wall = time.time() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    desk = (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime) * 1000.0 / PASSES
    print("desktop renderer: %d passes in %.2f s, %.2f ms CPU a pass" % (PASSES, wall, desk))
    print("browser CPU a pass / renderer's: %.2fx" % (web_ms / desk))


if __name__ == "__main__":
    main()
