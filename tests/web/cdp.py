"""A small DevTools-protocol client for Debian's headless Chromium: starts the browser on
a private profile, opens a page and answers Runtime.evaluate, input, screenshots and
the console. Used by the card's browser tests and by bench/web.py."""
import base64
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

try:
    import websocket
except ImportError:
    raise SystemExit("web test: python3-websocket of the [web] packages is missing (make setup-web installs it)")

BROWSERS = ["/usr/bin/chromium-headless-shell", "/usr/lib/chromium/chromium-headless-shell",
            "/usr/bin/chromium"]


def find_browser():
    for b in BROWSERS:
        if os.access(b, os.X_OK):
            return b
    raise SystemExit("web test: no headless Chromium (chromium-headless-shell of the [web] packages, "
                     "make setup-web installs it)")


class Browser:
    def __init__(self, width=800, height=600, mobile=False, scale=1):
        self.profile = tempfile.mkdtemp(prefix="niva-chromium-")
        self.proc = subprocess.Popen(
            [find_browser(), "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--remote-debugging-port=0", "--user-data-dir=" + self.profile,
             "--autoplay-policy=user-gesture-required", "--allow-file-access-from-files",
             "--window-size=%d,%d" % (width, height), "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 60
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if self.proc.poll() is not None or time.time() > deadline:
                self.end_browser()
                raise SystemExit("web test: Chromium did not start: " + (self.proc.stderr.read() or "")[-800:])
            time.sleep(0.05)
        port = open(port_file).read().split()[0]
        import urllib.request
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json" % port))
        page = [t for t in targets if t.get("type") == "page"][0]
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=120,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.console_errors = []
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Log.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=mobile)
        if mobile:
            self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def _note(self, msg):
        method = msg.get("method")
        params = msg.get("params", {})
        if method == "Runtime.consoleAPICalled" and params.get("type") == "error":
            self.console_errors.append(" ".join(str(a.get("value", a.get("description", "")))
                                                for a in params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            d = params.get("exceptionDetails", {})
            self.console_errors.append(d.get("exception", {}).get("description", d.get("text", "exception")))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            self.console_errors.append(params["entry"].get("text", ""))
        self.events.append(msg)

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            self._note(msg)

    def pump(self):
        """Reads the events that have arrived (console messages) without waiting long."""
        self.ws.settimeout(0.01)
        try:
            while True:
                self._note(json.loads(self.ws.recv()))
        except (websocket.WebSocketTimeoutException, TimeoutError):
            pass
        finally:
            self.ws.settimeout(120)

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError("evaluate %r: %s" % (expression, r["exceptionDetails"]))
        return r.get("result", {}).get("value")

    def wait_for(self, expression, timeout, what):
        """Polls until the expression is truthy; its value, or SystemExit naming `what`."""
        end = time.time() + timeout
        while True:
            try:
                v = self.eval(expression)
            except RuntimeError:
                v = None                  # the page is still loading
            if v:
                return v
            if time.time() > end:
                raise AssertionError("timed out after %d s waiting for %s" % (timeout, what))
            time.sleep(0.05)

    def open(self, url):
        self.call("Page.navigate", url=url)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def tap(self, x, y):
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def key(self, code, key, vk):
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, code=code, key=key, windowsVirtualKeyCode=vk)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        self.end_browser()
        shutil.rmtree(self.profile, ignore_errors=True)

    def end_browser(self):
        # Debian's chromium-headless-shell is a script that runs the browser as its child,
        # so ending the script alone would leave the browser playing on: the browser has a
        # process group of its own, and the whole group is ended.
        def group_alive():
            try:
                os.killpg(self.proc.pid, 0)
                return True
            except (ProcessLookupError, PermissionError):
                return False
        for sig, seconds in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
            if group_alive():
                try:
                    os.killpg(self.proc.pid, sig)
                except ProcessLookupError:
                    pass
            try:
                self.proc.wait(seconds)
            except subprocess.TimeoutExpired:
                continue
            deadline = time.time() + seconds
            while group_alive() and time.time() < deadline:
                time.sleep(0.05)
            if not group_alive():
                return
