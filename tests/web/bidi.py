"""A small WebDriver BiDi client for Debian's Firefox ESR, headless: a private profile,
one page, script evaluation and screenshots. The card's second engine."""
import base64
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

try:
    import websocket
except ImportError:
    raise SystemExit("web test: python3-websocket of the [web] packages is missing (make setup-web installs it)")

FIREFOX = "/usr/bin/firefox-esr"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Firefox:
    def __init__(self, width=800, height=600):
        if not os.access(FIREFOX, os.X_OK):
            raise SystemExit("web test: no Firefox ESR (firefox-esr of the [web] packages, make setup-web installs it)")
        self.profile = tempfile.mkdtemp(prefix="niva-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write('user_pref("browser.shell.checkDefaultBrowser", false);\n'
                    'user_pref("datareporting.policy.dataSubmissionEnabled", false);\n'
                    'user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);\n')
        port = free_port()
        env = dict(os.environ, MOZ_HEADLESS="1")
        self.proc = subprocess.Popen(
            [FIREFOX, "--headless", "--no-remote", "-profile", self.profile,
             "--remote-debugging-port", str(port), "--width", str(width), "--height", str(height), "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        deadline = time.time() + 90
        while True:
            try:
                self.ws = websocket.create_connection("ws://127.0.0.1:%d/session" % port, timeout=120,
                                                      suppress_origin=True)
                break
            except (ConnectionError, OSError, websocket.WebSocketException):
                if self.proc.poll() is not None or time.time() > deadline:
                    raise SystemExit("web test: Firefox did not start its WebDriver BiDi endpoint")
                time.sleep(0.2)
        self.next_id = 0
        self.call("session.new", capabilities={})
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height})

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my:
                if msg.get("type") == "error" or "error" in msg:
                    raise RuntimeError("%s: %s %s" % (method, msg.get("error"), msg.get("message", "")))
                return msg.get("result", {})

    def eval(self, expression):
        r = self.call("script.evaluate", expression=expression, target={"context": self.context},
                      awaitPromise=True)
        if r.get("type") == "exception":
            raise RuntimeError("evaluate %r: %s" % (expression, r.get("exceptionDetails")))
        return r.get("result", {}).get("value")

    def wait_for(self, expression, timeout, what):
        end = time.time() + timeout
        while True:
            try:
                v = self.eval(expression)
            except RuntimeError:
                v = None
            if v:
                return v
            if time.time() > end:
                raise AssertionError("timed out after %d s waiting for %s in Firefox" % (timeout, what))
            time.sleep(0.1)

    def open(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def screenshot(self, path):
        data = self.call("browsingContext.captureScreenshot", context=self.context)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("session.end")
        except Exception:
            pass
        try:
            self.ws.close()
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
