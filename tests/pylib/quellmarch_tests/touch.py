"""The browser game on a touch screen: a phone's view, fingers on it, the pad and the picture read back.

Chromium becomes a phone through DevTools (a mobile view with touch emulation,
which also gives navigator.maxTouchPoints), and its fingers are
Input.dispatchTouchEvent. Firefox ESR 153 takes WebDriver BiDi pointer actions
of type "touch", which give pointer and touch events alike; it reports a touch
screen (navigator.maxTouchPoints) only through a testing preference, without
which the page learns of one at the first touch. A TouchGame is a BrowserGame
whose keys are taps on the pad (the steering keys and Return) or on the picture
(any other key: a key pressed alone), and whose captures hold only the canvas's
part of the view. Scripts run before the page record what the page does from inside: its keydowns, animation frames,
full-screen requests and audio contexts.
"""

import contextlib
import json
import os
import time

from quellmarch_tests.browser import BrowserGame, Chromium, capture_of_png, start_browser
from quellmarch_tests.cases import StartAgain, check
from quellmarch_tests.page import PAGE_HEIGHT, PAGE_WIDTH, Capture

# Views in which the picture, 640 x 400, is twice the page on both axes, and the pad lies clear of it.
LANDSCAPE = (960, 400)   # the picture in the middle, the pad's halves on either side
PORTRAIT = (640, 1040)   # the picture on top, the pad below
PAD_KEYS = ("w", "x", "a", "d", "q", "e", "z", "c")
REPEAT_DELAY = 0.660  # seconds before a held key repeats, the X server's default
REPEAT_EVERY = 0.040  # seconds between repeats: 25 a second
# Every keydown as it reached the window, with its time on the page's clock (the pad's presses are keydowns),
# and the time of each finger's lift.
RECORD_PRESSES = ("window.qmPresses = []; window.addEventListener('keydown', e => "
                  "window.qmPresses.push([e.key, e.code, e.repeat, e.timeStamp]), true);"
                  " window.qmLifts = []; window.addEventListener('pointerup', e => qmLifts.push(e.timeStamp), true);")
FIREFOX_TOUCH_SCREEN = {"dom.maxtouchpoints.testing.value": 5}


def start_phone(kind, daemons, view, pulse=None):
    """A browser of that kind whose page is a touch screen of the view's size (start_browser's)."""
    browser = start_browser(kind, daemons, pulse=pulse, view=view, firefox_preferences=FIREFOX_TOUCH_SCREEN)
    if isinstance(browser, Chromium):
        make_phone(browser)
    return browser


def make_phone(browser):
    """Makes Chromium's page a touch screen of its view's size, a phone held as the view's shape says,
    from the next page opened on."""
    width, height = browser.view
    portrait = height > width
    browser.connection.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    browser.connection.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                            mobile=True, screenOrientation={"type": "portraitPrimary" if portrait
                                                            else "landscapePrimary", "angle": 0 if portrait else 90})


# ---------------------------------------------------------------- fingers

def gesture(browser, stops):
    """One finger down at the first of stops, each (x, y, seconds): it stays there that long, slides straight
    to the next, and is lifted after the last. The stays are the gesture's own timing, not waits."""
    if isinstance(browser, Chromium):
        for number, (x, y, seconds) in enumerate(stops):
            point = [{"x": x, "y": y, "id": 0}]
            browser.connection.call("Input.dispatchTouchEvent", type="touchMove" if number else "touchStart",
                                    touchPoints=point)
            if seconds:
                time.sleep(seconds)
        browser.connection.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        return
    actions = []
    for number, (x, y, seconds) in enumerate(stops):
        actions.append({"type": "pointerMove", "x": x, "y": y, "origin": "viewport"})
        if not number:
            actions.append({"type": "pointerDown", "button": 0})
        if seconds:
            actions.append({"type": "pause", "duration": round(seconds * 1000)})
    actions.append({"type": "pointerUp", "button": 0})
    browser.connection.call("input.performActions", context=browser.context, actions=[
        {"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": actions}])


def two_fingers(browser, first, second, between, together):
    """One finger down at first; between seconds later a second one down at second; both lifted together
    seconds after that."""
    if isinstance(browser, Chromium):
        one, two = {"x": first[0], "y": first[1], "id": 0}, {"x": second[0], "y": second[1], "id": 1}
        browser.connection.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[one])
        time.sleep(between)
        browser.connection.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[one, two])
        time.sleep(together)
        browser.connection.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        return
    def pause(seconds=0):
        return {"type": "pause", "duration": round(seconds * 1000)}
    def finger(name, point, late):
        down = [{"type": "pointerMove", "x": point[0], "y": point[1], "origin": "viewport"},
                {"type": "pointerDown", "button": 0}]
        # One action of each finger a tick: the second finger's waits match the first's moves.
        actions = [pause(), pause(), pause(between)] + down if late else down + [pause(between), pause(), pause()]
        return {"type": "pointer", "id": name, "parameters": {"pointerType": "touch"},
                "actions": actions + [pause(together), {"type": "pointerUp", "button": 0}]}
    browser.connection.call("input.performActions", context=browser.context,
                            actions=[finger("finger1", first, False), finger("finger2", second, True)])


def tap(browser, point):
    gesture(browser, [(*point, 0)])


def click(browser, point, context=None):
    """A mouse click at the point of the view, which the browser takes as the player's activation. Firefox's
    pointer actions reach only the document of the context they are sent to (the top one unless context
    names a frame's), where a frame's document of another site lies in a process of its own."""
    x, y = point
    if isinstance(browser, Chromium):
        for kind in ("mousePressed", "mouseReleased"):
            browser.connection.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
        return
    actions = [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
               {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
    browser.connection.call("input.performActions", context=context or browser.context, actions=[
        {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}])


# ---------------------------------------------------------------- the page's parts

def rect(browser, selector):
    """The element's box in the view as (left, top, width, height), or None when it is not shown."""
    found = browser.evaluate(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                             " if (!e || !e.getClientRects().length) return null;"
                             " const r = e.getBoundingClientRect();"
                             " return JSON.stringify([r.left, r.top, r.width, r.height]); })()")
    return tuple(json.loads(found)) if found else None


def centre(box):
    left, top, width, height = box
    return round(left + width / 2), round(top + height / 2)


def overlap(a, b):
    """Whether two boxes share any area."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def pad_shown(browser):
    return rect(browser, "#pad") is not None and rect(browser, "#enter") is not None


def pad_button(browser, key):
    """The box of the pad's button for a steering key, or Enter's for Return."""
    return rect(browser, "#enter" if key == "Return" else f'#pad [data-key="{key}"]')


def picture_capture(png, view, box):
    """The canvas's part of a screenshot of the view as a Capture of a page stretched over it. A canvas that
    is not the page times a whole factor on both axes (a view not yet laid out for touch) is read at the largest
    whole factor that fits it, where it matches no page."""
    whole = capture_of_png(png, view)
    left, top, width, height = (round(value) for value in box)
    factor = max(1, min(width // PAGE_WIDTH, height // PAGE_HEIGHT))
    width, height = PAGE_WIDTH * factor, PAGE_HEIGHT * factor
    rows = [row[3 * left:3 * (left + width)] for row in whole.rows[top:top + height]]
    return Capture(width, len(rows), rows, (width, height))


@contextlib.contextmanager
def screenshot_on_failure(browser, folder):
    """On a failure inside the block, saves the view as failure.png in folder (its path printed), then lets
    the failure go on. A run that starts again is no failure."""
    try:
        yield
    except StartAgain:
        raise
    except Exception:
        with contextlib.suppress(Exception):
            save_screenshot(browser, folder, "failure")
        raise


def save_screenshot(browser, folder, name):
    """The view as a PNG in folder, whose path is printed."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    with open(path, "wb") as out:
        out.write(browser.screenshot())
    print(f"screenshot: {path}")
    return path


class TouchGame(BrowserGame):
    """The game in a touch view: the picture is the canvas's part of the view, and keys are taps."""

    def capture(self):
        box = rect(self.browser, "#canvas")
        return picture_capture(self.browser.screenshot(), self.browser.view, box)

    def keys(self, *names):
        for name in names:
            if name in PAD_KEYS or name == "Return":
                check(pad_shown(self.browser), f"no pad to press {name} on")
                tap(self.browser, centre(pad_button(self.browser, name)))
            else:
                tap(self.browser, self.picture_point())

    def picture_point(self):
        """A point of the picture that no pad button covers: its middle, a little below the read-out."""
        left, top, width, height = rect(self.browser, "#canvas")
        return round(left + width / 2), round(top + height * 0.6)

    def presses(self):
        """The keydowns recorded since the page loaded (RECORD_PRESSES), each [key, code, repeat, time in ms]."""
        return json.loads(self.browser.evaluate("JSON.stringify(window.qmPresses)"))

    def lifts(self):
        """The times in ms of the fingers' lifts recorded since the page loaded (RECORD_PRESSES)."""
        return json.loads(self.browser.evaluate("JSON.stringify(window.qmLifts)"))


# ---------------------------------------------------------------- keys that quellmarch_tests.browser does not name

# As browser.KEYS gives a key: the DOM key, the DOM code, the Windows key code, its text, the WebDriver value.
ESCAPE = ("Escape", "Escape", 27, "", "\ue00c")


def press_key(browser, spec):
    """One press of the key given as browser.KEYS gives one, on the keyboard."""
    key, code, number, text, value = spec
    if isinstance(browser, Chromium):
        common = dict(key=key, code=code, windowsVirtualKeyCode=number, nativeVirtualKeyCode=number)
        browser.connection.call("Input.dispatchKeyEvent", type="keyDown" if text else "rawKeyDown", text=text,
                                **common)
        browser.connection.call("Input.dispatchKeyEvent", type="keyUp", **common)
        return
    browser.connection.call("input.performActions", context=browser.context, actions=[
        {"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": value},
                                                       {"type": "keyUp", "value": value}]}])


# ---------------------------------------------------------------- what the page does, recorded from inside

# Every audio context the page makes, in window.qmAudio (the page's own wrapper wraps this one).
RECORD_AUDIO = ("window.qmAudio = []; if (window.AudioContext) { const Real = window.AudioContext;"
                " window.AudioContext = class extends Real { constructor(o) { super(o); qmAudio.push(this); } }; }")
# The animation frames asked for, in window.qmFrames, and each full-screen request with whether the page was
# within the player's activation then, in window.qmFullScreen.
RECORD_FRAMES = ("window.qmFrames = 0; { const ask = window.requestAnimationFrame.bind(window);"
                 " window.requestAnimationFrame = f => { qmFrames++; return ask(f); }; }")
RECORD_FULL_SCREEN = ("window.qmFullScreen = []; { const ask = Element.prototype.requestFullscreen;"
                      " Element.prototype.requestFullscreen = function () {"
                      " qmFullScreen.push(navigator.userActivation ? navigator.userActivation.isActive : null);"
                      " return ask.apply(this, arguments); }; }")


def audio_states(browser):
    return json.loads(browser.evaluate("JSON.stringify(window.qmAudio.map(c => c.state))"))


def pinch(browser, middle, start_gap, end_gap):
    """Two fingers at start_gap pixels apart on either side of middle, spread to end_gap, and lifted."""
    x, y = middle
    if isinstance(browser, Chromium):
        def points(gap):
            return [{"x": x - gap // 2, "y": y, "id": 0}, {"x": x + gap // 2, "y": y, "id": 1}]
        browser.connection.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=points(start_gap))
        for step in range(1, 6):
            gap = start_gap + (end_gap - start_gap) * step // 5
            browser.connection.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=points(gap))
        browser.connection.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        return
    def finger(name, side):
        return {"type": "pointer", "id": name, "parameters": {"pointerType": "touch"}, "actions": [
            {"type": "pointerMove", "x": x + side * start_gap // 2, "y": y, "origin": "viewport"},
            {"type": "pointerDown", "button": 0},
            {"type": "pointerMove", "x": x + side * end_gap // 2, "y": y, "origin": "viewport", "duration": 100},
            {"type": "pointerUp", "button": 0}]}
    browser.connection.call("input.performActions", context=browser.context,
                            actions=[finger("finger1", -1), finger("finger2", 1)])
