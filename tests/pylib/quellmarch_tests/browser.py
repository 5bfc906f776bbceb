"""The browser game: its web server, Chromium and Firefox driven through their own protocols, the page read back.

Every piece is a Daemon of its own: the loopback web server (tools/web/serve.py
on a copy of the zip's folder), headless Chromium spoken to through its
DevTools protocol, and Firefox on a private Xvfb spoken to through WebDriver
BiDi, with no driver between. A Browser opens the game at 1280 x 800, presses
real key events, takes screenshots of the view and evaluates scripts in the
page; BrowserGame puts that behind the calls that the desktop checks make of
a game (keys, capture, wait_for_page, run_slice).
"""

import asyncio
import base64
import contextlib
import itertools
import json
import os
import re
import shutil
import signal
import struct
import sys
import time
import urllib.parse
import urllib.request
import zipfile
import zlib

from quellmarch_tests.cases import Failure, check
from quellmarch_tests.daemons import (SCREEN_HEIGHT, SCREEN_WIDTH, Daemon, XServer, processes_in_group,
                                      thread_cpu_seconds, wait_until)
from quellmarch_tests.game import wait_for_page
from quellmarch_tests.page import Capture, banner_page, differences, is_play, page_of, title_page

PAGE_LOAD_LIMIT = 60  # seconds from navigation to the title, on a loaded machine
FULL_VIEW = (SCREEN_WIDTH, SCREEN_HEIGHT)  # the desktop tests' screen
# For cases that check what the game does rather than how it fills a screen: a screenshot of a quarter of the
# pixels, which the cases take again and again, took 27 to 39 ms in Firefox and 99 ms in Chromium, against 157
# to 199 ms at 1280 x 800.
SMALL_VIEW = (640, 400)


def unpack_game(source, folder, leave_out=()):
    """The browser game's files in folder, from its zip or its staged folder, without the paths in leave_out."""
    if os.path.isdir(source):
        shutil.copytree(source, folder, dirs_exist_ok=True)
    else:
        with zipfile.ZipFile(source) as archive:
            archive.extractall(folder)
    for path in leave_out:
        os.remove(os.path.join(folder, path))
    return folder


# ---------------------------------------------------------------- screenshots

def _add_bytes(a, b):
    """Bytewise a + b modulo 256, of two equal-length byte strings, in one pass over big integers."""
    n = len(a)
    x, y = int.from_bytes(a, "big"), int.from_bytes(b, "big")
    low, high = int.from_bytes(b"\x7f" * n, "big"), int.from_bytes(b"\x80" * n, "big")
    return (((x & low) + (y & low)) ^ ((x ^ y) & high)).to_bytes(n, "big")


def _unfilter_row(kind, line, previous, step):
    if kind == 0:
        return line
    if kind == 2:
        return _add_bytes(line, previous)
    if kind == 1:  # a running sum of each channel along the row, summed and masked in C
        row = bytearray(len(line))
        for channel in range(step):
            row[channel::step] = bytes(map((255).__and__, itertools.accumulate(line[channel::step])))
        return bytes(row)
    row = bytearray(line)
    for i in range(len(row)):
        left = row[i - step] if i >= step else 0
        up = previous[i]
        if kind == 3:
            row[i] = (row[i] + (left + up) // 2) & 255
        else:
            corner = previous[i - step] if i >= step else 0
            guess = left + up - corner
            pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
            row[i] = (row[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
    return bytes(row)


def _without_alpha(rgba):
    rgb = bytearray(rgba)
    del rgb[3::4]
    return bytes(rgb)


def capture_of_png(data, view=FULL_VIEW):
    """A Capture of an 8-bit RGB or RGBA PNG without interlacing, as both browsers' screenshots are, of a page
    stretched over the view."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is no PNG")
    position, packed = 8, []
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour in (2, 6) and interlace == 0, f"a screenshot PNG of colour type {colour}")
        elif kind == b"IDAT":
            packed.append(body)
        position += 12 + length
    raw, step = zlib.decompress(b"".join(packed)), 3 if colour == 2 else 4
    stride, previous, rows = width * step + 1, bytes(width * step), []
    # Rows filtered without the row above come out the same for the same bytes: the page's rows,
    # stretched, repeat, and Firefox filters every row so, which in Python costs half a second a picture.
    alone = {}
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        if line in alone:
            previous, rgb = alone[line]
        else:
            previous = _unfilter_row(line[0], line[1:], previous, step)
            rgb = previous if step == 3 else _without_alpha(previous)
            if line[0] in (0, 1):
                alone[line] = previous, rgb
        rows.append(rgb)
    return Capture(width, height, rows, view)


# ---------------------------------------------------------------- one protocol connection

class Connection:
    """A JSON command connection over a WebSocket, as both DevTools and WebDriver BiDi speak it:
    each command {id, method, params} answered by the message with its id; events are let by."""

    def __init__(self, address, limit=30):
        import websockets  # Debian's python3-websockets; only the browser tests need it
        self.loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self.loop)  # websockets 10 takes the current loop
        self.limit, self.next_id = limit, 0
        self.socket = self._run(websockets.connect(address, max_size=None, ping_interval=None))

    def _run(self, awaitable, what="the connection"):
        try:
            return self.loop.run_until_complete(asyncio.wait_for(awaitable, self.limit))
        except asyncio.TimeoutError:
            raise Failure(f"{what}: the browser did not answer within {self.limit} s") from None

    async def _answer(self, number):
        while True:
            message = json.loads(await self.socket.recv())
            if message.get("id") == number:
                return message
            # an event: no case waits for one

    def call(self, method, **params):
        """The result of one command; fails with the browser's error."""
        self.next_id += 1
        self._run(self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params})))
        answer = self._run(self._answer(self.next_id), method)
        check("error" not in answer, f"{method}: {answer.get('error')} {answer.get('message', '')}")
        return answer.get("result", {})

    def close(self):
        try:
            self._run(self.socket.close())
        except Exception:  # the browser may already be gone; the daemon's stop ends it either way
            pass
        self.loop.close()


# ---------------------------------------------------------------- keys

# A key by its X name (as the desktop tests press it): the DOM key, the DOM
# code, the Windows key code that DevTools needs, the text it types, and the
# WebDriver key value; None where WebDriver has no value for the key.
KEYS = {
    "space": (" ", "Space", 32, " ", " "),
    "a": ("a", "KeyA", 65, "a", "a"),
    "b": ("b", "KeyB", 66, "b", "b"),
    "d": ("d", "KeyD", 68, "d", "d"),
    "Return": ("Enter", "Enter", 13, "\r", "\ue007"),
    "Shift_L": ("Shift", "ShiftLeft", 16, "", "\ue008"),
    "Caps_Lock": ("CapsLock", "CapsLock", 20, "", None),
    "BackSpace": ("Backspace", "Backspace", 8, "", "\ue003"),
    "Tab": ("Tab", "Tab", 9, "", "\ue004"),
}


# ---------------------------------------------------------------- the browsers

class Browser(Daemon):
    """A browser with one page in a view of the given size; a subclass speaks its protocol."""

    start_limit = 60
    pulse = None  # the PulseAudio server the browser plays into, if any
    worker_thread = None  # the name the browser gives the threads that run a page's workers

    def __init__(self, view):
        super().__init__()
        self.view = view

    def environment(self):
        env = super().environment()
        return self.pulse.client_environment() | {"HOME": env["HOME"]} if self.pulse else env

    def stop(self):
        connection, self.connection = getattr(self, "connection", None), None
        if connection:
            connection.close()
        group = self.process.pid if self.process else None
        super().stop()
        if group is not None:
            # The browser's helpers (renderer, GPU, audio, zygote) share its group and end just after it.
            with contextlib.suppress(Failure):
                wait_until(lambda: not processes_in_group(group), self.grace, "the browser's helpers ran on")
            with contextlib.suppress(ProcessLookupError):
                os.killpg(group, signal.SIGKILL)

    def cpu_shares(self, seconds):
        """The share of one core that the browser's threads used over the next seconds, and the share of each
        that ran then, by (process id, thread id, thread name). A thread that ended meanwhile counts for
        nothing: it runs no more."""
        before = thread_cpu_seconds(self.process.pid)
        time.sleep(seconds)
        shares = {(*thread, name): (used - before.get(thread, (name, 0.0))[1]) / seconds
                  for thread, (name, used) in thread_cpu_seconds(self.process.pid).items()}
        ran = {thread: share for thread, share in shares.items() if share > 0}
        return sum(ran.values()), ran


class Chromium(Browser):
    """Headless Chromium with WebGL on SwiftShader, its sound to the PulseAudio server given, through DevTools."""

    name = "chromium"
    worker_thread = "DedicatedWorker"  # the name of a page's worker's thread, cut to the kernel's 15 characters
    flags = ["--headless=new", "--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
             "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-quic", "--remote-debugging-port=0"]

    def __init__(self, pulse=None, extra_flags=(), view=FULL_VIEW):
        super().__init__(view)
        self.pulse, self.extra_flags = pulse, list(extra_flags)
        self.profile = os.path.join(self.home, "profile")

    def command(self):
        return ["chromium", *self.flags, *self.extra_flags, f"--user-data-dir={self.profile}", "about:blank"]

    def wait_until_ready(self, deadline):
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        self.wait_for(lambda: os.path.exists(port_file) and open(port_file).read().strip(), "no DevTools port",
                      deadline)
        port = open(port_file).read().split()[0]
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json", timeout=10) as answer:
            pages = [target for target in json.load(answer) if target["type"] == "page"]
        check(pages, "Chromium has no page")
        self.port, self.target = port, pages[0]["id"]
        self.connection = Connection(pages[0]["webSocketDebuggerUrl"])
        self.connection.call("Page.enable")  # for the scripts run before each page
        self.connection.call("Emulation.setDeviceMetricsOverride", width=self.view[0], height=self.view[1],
                             deviceScaleFactor=1, mobile=False)

    def run_before_page(self, script):
        """Runs script in every page before the page's own scripts."""
        self.connection.call("Page.addScriptToEvaluateOnNewDocument", source=script)

    def open(self, url):
        self.connection.call("Page.navigate", url=url)

    def evaluate(self, expression):
        result = self.connection.call("Runtime.evaluate", expression=expression, returnByValue=True)
        check("exceptionDetails" not in result, f"{expression}: {result.get('exceptionDetails')}")
        return result["result"].get("value")

    def press(self, name):
        key, code, number, text, _ = KEYS[name]
        common = dict(key=key, code=code, windowsVirtualKeyCode=number, nativeVirtualKeyCode=number)
        self.connection.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown", text=text, **common)
        self.connection.call("Input.dispatchKeyEvent", type="keyUp", **common)

    def press_spaced(self, names, gaps):
        """Presses each key, then waits its gap in seconds: DevTools has no queue of timed input."""
        for name, gap in zip(names, gaps):
            self.press(name)
            time.sleep(gap)  # the spacing asked for, not a wait for a state

    def screenshot(self):
        return base64.b64decode(self.connection.call("Page.captureScreenshot", format="png")["data"])

    def close_page(self):
        """Closes the game's tab, as its close button does, after opening a blank one that keeps the browser."""
        self.devtools("PUT", f"new?{urllib.parse.quote('about:blank')}")
        connection, self.connection = self.connection, None
        connection.close()
        self.devtools("GET", f"close/{self.target}")

    def devtools(self, method, path):
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}/json/{path}", method=method)
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.read()


FIREFOX_PREFERENCES = {
    "webgl.force-enabled": True,
    "browser.shell.checkDefaultBrowser": False,
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "browser.startup.homepage_override.mstone": "ignore",
    # The page's own errors into the browser's output, which a failed case prints.
    "devtools.console.stdout.content": True,
}


class Firefox(Browser):
    """Firefox on the given private X server (headless it has no WebGL), its sound to the PulseAudio server
    given, through WebDriver BiDi; preferences are added to the profile's, and extra_environment to its
    environment. Its view fills the X server's screen, so that full screen keeps the view's size."""

    name = "firefox"
    worker_thread = "DOM Worker"
    listening = re.compile(rb"WebDriver BiDi listening on (ws://\S+)")

    def __init__(self, xserver, pulse=None, preferences=None, extra_environment=None):
        super().__init__(xserver.size)
        self.x, self.pulse, self.extra_environment = xserver, pulse, extra_environment or {}
        self.profile = os.path.join(self.home, "profile")
        os.makedirs(self.profile)
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in {**FIREFOX_PREFERENCES, **(preferences or {})}.items():
                prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")

    def command(self):
        return ["firefox-esr", "--no-remote", "--profile", self.profile, "--remote-debugging-port", "0",
                "--width", str(self.view[0]), "--height", str(self.view[1]), "about:blank"]

    def environment(self):
        return dict(super().environment(), DISPLAY=self.x.display, MOZ_CRASHREPORTER_DISABLE="1",
                    **self.extra_environment)

    def wait_until_ready(self, deadline):
        found = self.wait_for(lambda: self.listening.search(self.output()), "never served WebDriver BiDi", deadline)
        self.connection = Connection(found.group(1).decode() + "/session")
        self.connection.call("session.new", capabilities={})
        self.context = self.connection.call("browsingContext.getTree")["contexts"][0]["context"]
        self.connection.call("browsingContext.setViewport", context=self.context,
                             viewport={"width": self.view[0], "height": self.view[1]})

    def run_before_page(self, script):
        self.connection.call("script.addPreloadScript", functionDeclaration=f"() => {{ {script} }}")

    def open(self, url):
        self.connection.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def evaluate(self, expression):
        result = self.connection.call("script.evaluate", expression=expression, awaitPromise=False,
                                      target={"context": self.context})
        check(result.get("type") == "success", f"{expression}: {result}")
        return result["result"].get("value")

    def press(self, name):
        value = KEYS[name][4]
        check(value is not None, f"WebDriver has no key value for {name}")
        actions = [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
        self.connection.call("input.performActions", context=self.context,
                             actions=[{"type": "key", "id": "keyboard", "actions": actions}])

    def press_spaced(self, names, gaps):
        """Presses each key, then waits its gap in seconds, all in one request: the browser keeps the time."""
        actions = []
        for name, gap in zip(names, gaps):
            value = KEYS[name][4]
            check(value is not None, f"WebDriver has no key value for {name}")
            actions += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value},
                        {"type": "pause", "duration": round(gap * 1000)}]
        self.connection.call("input.performActions", context=self.context,
                             actions=[{"type": "key", "id": "keyboard", "actions": actions}])

    def screenshot(self):
        return base64.b64decode(self.connection.call("browsingContext.captureScreenshot",
                                                     context=self.context)["data"])

    def close_page(self):
        """Closes the game's tab, as its close button does, after opening a blank one that keeps the browser."""
        self.connection.call("browsingContext.create", type="tab")
        self.connection.call("browsingContext.close", context=self.context)


def start_browser(kind, daemons, pulse=None, chromium_flags=(), firefox_preferences=None, firefox_environment=None,
                  view=FULL_VIEW):
    """A case's browser of that kind, started among daemons: headless Chromium, or Firefox on an Xvfb of its own
    the size of the view; its sound goes to pulse when one is given."""
    if kind == "chromium":
        return daemons.start(Chromium(pulse=pulse, extra_flags=chromium_flags, view=view))
    return daemons.start(Firefox(daemons.start(XServer(size=view)), pulse=pulse, preferences=firefox_preferences,
                                 extra_environment=firefox_environment))


@contextlib.contextmanager
def telling_on_failure(browser, server, *others):
    """On a failure inside the block, prints the end of what the browser, the web server and any other
    (name, daemon) pairs printed, then lets the failure go on."""
    try:
        yield
    except Exception:
        for name, daemon, length in (("the browser", browser, 1500), ("the server", server, 800),
                                     *((name, daemon, 600) for name, daemon in others)):
            print(f"{name} said: {daemon.output()[-length:]!r}")
        raise


class WebServer(Daemon):
    """tools/web/serve.py on a folder, on a free loopback port; with isolation=False, without the two headers."""

    name = "web-server"
    serving = re.compile(rb"serving (http://\S+)")

    def __init__(self, repo, folder, isolation=True):
        super().__init__()
        self.repo, self.folder, self.isolation = repo, folder, isolation

    def command(self):
        return [sys.executable, "-u", os.path.join(self.repo, "tools", "web", "serve.py"), self.folder,
                "--port", "0", *([] if self.isolation else ["--no-isolation-headers"])]

    def wait_until_ready(self, deadline):
        self.url = self.wait_for(lambda: self.serving.search(self.output()), "never said where it serves",
                                 deadline).group(1).decode()

    def requested(self, path):
        """How many times the browser asked for the path, as the server's log says."""
        return self.output().decode(errors="replace").count(f'"GET /{path} ')


# ---------------------------------------------------------------- the game in a page

class BrowserGame:
    """The game in a browser's page, with the calls the desktop checks make of a Game.

    The page cannot be frozen as the desktop's process is: run_slice lets the
    game run on for the time given, and freeze and thaw do nothing."""

    stopped = False

    def __init__(self, browser, page_data):
        self.browser, self.page_data = browser, page_data

    def capture(self):
        return capture_of_png(self.browser.screenshot(), self.browser.view)

    def keys(self, *names):
        for name in names:
            self.browser.press(name)

    def wait_for_page(self, page, timeout=6):
        wait_for_page(self.capture, self.page_data, page, timeout)

    def wait_for_first_page(self, page):
        """The page's clock when it first showed page (wait_for_page_or_message)."""
        return wait_for_page_or_message(self, page)

    def press_at_wait(self, key, page, limit=None):
        """Presses key at the wait for a key that follows page, until the view shows page no more."""
        press_until_left(self, key, page, PLAY_LIMIT if limit is None else limit)

    def message(self):
        """The page's explanation, or None while it shows none."""
        return self.browser.evaluate("(() => { const m = document.getElementById('message');"
                                     " return m && !m.hidden ? m.textContent : null; })()")

    def run_slice(self, seconds):
        time.sleep(seconds)

    def freeze(self):
        pass

    def thaw(self):
        pass


def wait_for_page_or_message(game, page, timeout=PAGE_LOAD_LIMIT):
    """Waits until the view shows the page; fails at once if the page explains why the game cannot run.
    Returns the page's clock (performance.now(), ms from the navigation) read just before the look that found
    the page, by which time it showed: a screenshot takes a tenth of a second or more, so a clock read after
    the look would add that."""
    def shown():
        message = game.message()
        if message:
            raise Failure(f"the page says: {message!r}")
        before = game.browser.evaluate("performance.now()")
        try:
            game.wait_for_page(page, timeout=0)
            return before
        except Failure:
            return None
    return wait_until(shown, timeout, "the page never showed the expected picture", pause=0.2)


# ---------------------------------------------------------------- the way into the game

PLAY_LIMIT = 10  # seconds from the key at the banner to a page of play

# A key pressed before the game waits for it ends nothing. The desktop waits
# until every thread of the game sleeps before such a key; a page's workers
# cannot be seen from outside, so a key at a wait is pressed again after each
# KEY_RETRY in which the wait did not end.
KEY_RETRY = 0.5


class Run:
    """What a case is given: the game in its page, the browser, the server and the page data. It is also the
    desktop of the desktops' cases (desktops.DESKTOP_CASES) that a browser runs: pulse is the sound server
    that the browser plays into, or None."""

    def __init__(self, game, browser, server, data):
        self.game, self.browser, self.server, self.data = game, browser, server, data
        self.pulse = getattr(browser, "pulse", None)

    def close_game(self, game):
        """Ends a desktop case as a player leaves the page: it explains nothing, as it would any fault of the
        game's, and its tab closes (the case closing_tab checks what the close ends)."""
        message = game.message()
        check(message is None, f"the page says {message!r}")
        self.browser.close_page()


def reach_title(run):
    """The page's clock when the title had shown (wait_for_page_or_message)."""
    return run.game.wait_for_first_page(title_page(run.data))


def press_until(game, key, ended, what, limit, press=None):
    """Presses key (or calls press(), a tap say), and again after each KEY_RETRY, until ended() gives something
    true, which it returns; fails once limit seconds have passed since the first press."""
    deadline = time.monotonic() + limit
    while True:
        if press:
            press()
        else:
            game.keys(key)
        try:
            return wait_until(ended, min(KEY_RETRY, max(0.0, deadline - time.monotonic())), what)
        except Failure:
            if time.monotonic() >= deadline:
                raise


def press_until_left(game, key, page, limit, press=None):
    """Presses key (or calls press()) at the wait that follows page until the view shows another."""
    press_until(game, key, lambda: differences(game.page_data, game.capture(), page),
                f"the page stayed {limit} s after {key}", limit, press)


def leave_title(run, key="space", limit=PLAY_LIMIT, press=None):
    """Ends the title's wait with key (or press()): the page clears at once, before the sounds are opened."""
    press_until_left(run.game, key, title_page(run.data), limit, press)


def leave_banner(run, key="space", limit=PLAY_LIMIT):
    """Ends the banner pause with key; the first page of play."""
    return press_until(run.game, key, lambda: play_shown(run), f"no page of play {limit} s after {key} at the banner",
                       limit)


def reach_banner(run):
    reach_title(run)
    leave_title(run)
    run.game.wait_for_page(banner_page(run.data))


def reach_play(run):
    """The first page of play after a key at the banner."""
    reach_banner(run)
    return leave_banner(run)


def play_shown(run):
    """The page when it shows play, else None. At the desktop's pace a level lasts 72 s, and even by the shortest
    way the sun needs more than a second of the first level to reach the player's room: a look for the first
    level's play finds it, even one that takes a second on a loaded machine."""
    page = page_of(run.data, run.game.capture())
    return page if is_play(run.data, page) else None
