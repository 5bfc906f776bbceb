"""The browser game on a games site: served with the headers a site chooses, framed by a page of another
loopback origin, opened in a tab of its own, and replaced by a new version.

The game's server and the site's are both tools/web/serve.py. The site's page
is served at localhost, the game at 127.0.0.1: two origins, two sites, as a
games site and the host of its games are. A framed document is reached through
each browser's protocol: in Chromium a frame of another site is a DevTools
target of its own, in Firefox a child browsing context.
"""

import json
import os
import time
import urllib.request

from quellmarch_tests.browser import KEYS, BrowserGame, Chromium, Connection, WebServer
from quellmarch_tests.cases import check
from quellmarch_tests.daemons import wait_until
from quellmarch_tests.touch import click

TAB_LIMIT = 20  # seconds for a page's new tab, or a frame's document, to appear


class SiteServer(WebServer):
    """tools/web/serve.py with a site's choices: the isolation headers or none, a Cross-Origin-Resource-Policy,
    a Cache-Control."""

    def __init__(self, repo, folder, isolation=True, resource_policy=None, cache_control=None):
        super().__init__(repo, folder, isolation)
        self.options = [*(["--resource-policy", resource_policy] if resource_policy else []),
                        *(["--cache-control", cache_control] if cache_control else [])]

    def command(self):
        return super().command() + self.options

    def fetched(self, path):
        """The answers the server gave to the browser's requests for the path, as status codes in order."""
        text = self.output().decode(errors="replace")
        return [line.rsplit('" ', 1)[1].split()[0] for line in text.splitlines() if f'"GET /{path} ' in line]


def other_origin(url):
    """The same server's address under another origin (and another site): localhost for 127.0.0.1."""
    check("//127.0.0.1:" in url, f"not a loopback address: {url}")
    return url.replace("//127.0.0.1:", "//localhost:")


# A games site's page: the game in a frame over the whole view, allowed to be cross-origin isolated where the
# page is, and to go full screen.
FRAME_PAGE = """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>A games site</title>
<style>html, body {{ margin: 0; height: 100%; background: #223; overflow: hidden; }}
iframe {{ position: fixed; left: 0; top: 0; width: 100vw; height: 100vh; border: 0; }}</style></head>
<body><iframe src="{game}" allow="cross-origin-isolated; fullscreen; autoplay"></iframe></body></html>
"""


def write_site(folder, game_url):
    """The site's folder, with its page framing the game at game_url."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "index.html"), "w") as page:
        page.write(FRAME_PAGE.format(game=game_url))
    return folder


class FrameDocument:
    """The document in the page's one frame, whose scripts a test runs."""

    def __init__(self, browser, url_start):
        self.browser = browser
        if isinstance(browser, Chromium):
            found = wait_until(lambda: _targets(browser, "iframe", url_start), TAB_LIMIT, "no frame of the game")
            self.connection = Connection(found[0]["webSocketDebuggerUrl"])
        else:
            def child():
                tree = browser.connection.call("browsingContext.getTree", root=browser.context)["contexts"][0]
                children = [c for c in tree.get("children") or [] if c["url"].startswith(url_start)]
                return children[0]["context"] if children else None
            self.context = wait_until(child, TAB_LIMIT, "no frame of the game")

    def evaluate(self, expression):
        if isinstance(self.browser, Chromium):
            result = self.connection.call("Runtime.evaluate", expression=expression, returnByValue=True)
            check("exceptionDetails" not in result, f"{expression}: {result.get('exceptionDetails')}")
            return result["result"].get("value")
        result = self.browser.connection.call("script.evaluate", expression=expression, awaitPromise=False,
                                              target={"context": self.context})
        check(result.get("type") == "success", f"{expression}: {result}")
        return result["result"].get("value")

    def click(self, point):
        """A mouse click at the point of the view, inside the frame (see touch.click)."""
        click(self.browser, point, None if isinstance(self.browser, Chromium) else self.context)

    def close(self):
        if isinstance(self.browser, Chromium):
            self.connection.close()


class FramedGame(BrowserGame):
    """The game in the page's frame, which covers the whole view: the view is its picture, and its page's
    explanation is read in the frame."""

    def __init__(self, browser, page_data, frame):
        super().__init__(browser, page_data)
        self.frame = frame

    def keys(self, *names):
        """Firefox's key actions, as its pointer actions, reach only the document of the context they are sent
        to: in Firefox keys go to the frame's own context."""
        if isinstance(self.browser, Chromium):
            super().keys(*names)
            return
        for name in names:
            value = KEYS[name][4]
            self.browser.connection.call("input.performActions", context=self.frame.context, actions=[
                {"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": value},
                                                               {"type": "keyUp", "value": value}]}])

    def message(self):
        return self.frame.evaluate("(() => { const m = document.getElementById('message');"
                                   " return m && !m.hidden ? m.textContent : null; })()")


def _targets(browser, kind, url_start):
    with urllib.request.urlopen(f"http://127.0.0.1:{browser.port}/json/list", timeout=10) as answer:
        return [target for target in json.load(answer)
                if target["type"] == kind and target["url"].startswith(url_start)]


def switch_to_new_tab(browser, url_start):
    """Makes the tab that the page opened at an address starting with url_start the browser's page, at the
    browser's view."""
    if isinstance(browser, Chromium):
        found = wait_until(lambda: [t for t in _targets(browser, "page", url_start) if t["id"] != browser.target],
                           TAB_LIMIT, f"no new tab at {url_start}")
        old, browser.connection = browser.connection, Connection(found[0]["webSocketDebuggerUrl"])
        old.close()
        browser.target = found[0]["id"]
        browser.connection.call("Page.enable")
        browser.connection.call("Emulation.setDeviceMetricsOverride", width=browser.view[0],
                                height=browser.view[1], deviceScaleFactor=1, mobile=False)
        return

    def new_tab():
        tops = browser.connection.call("browsingContext.getTree", maxDepth=0)["contexts"]
        return [c["context"] for c in tops if c["context"] != browser.context and c["url"].startswith(url_start)]
    browser.context = wait_until(new_tab, TAB_LIMIT, f"no new tab at {url_start}")[0]
    browser.connection.call("browsingContext.activate", context=browser.context)
    browser.connection.call("browsingContext.setViewport", context=browser.context,
                            viewport={"width": browser.view[0], "height": browser.view[1]})


# ---------------------------------------------------------------- a new version of the game

VERSION_SECTION = "quellmarch-test-version"


def custom_section(name, payload):
    """A WebAssembly custom section: id 0, its size, the name's length and bytes, the payload."""
    def leb128(number):
        out = bytearray()
        while True:
            byte, number = number & 0x7F, number >> 7
            out.append(byte | (0x80 if number else 0))
            if not number:
                return bytes(out)
    body = leb128(len(name)) + name.encode() + payload
    return b"\x00" + leb128(len(body)) + body


def mark_version(folder, version):
    """Makes the game's program in folder a version of its own, told apart from inside the page: its script
    sets qmServedVersion, its WebAssembly carries the version in a custom section, and its worker's script
    names it in a comment. Each file is rewritten whole, with a new modification time, as an upload does."""
    def append(name, data):
        path = os.path.join(folder, name)
        with open(path, "rb") as old:
            content = old.read()
        with open(path + ".new", "wb") as new:
            new.write(content + data)
        os.replace(path + ".new", path)
    append("quellmarch.js", f'\nvar qmServedVersion = "{version}";\n'.encode())
    append("quellmarch.wasm", custom_section(VERSION_SECTION, version.encode()))
    append("quellmarch.worker.js", f"\n// version {version}\n".encode())
    # A server's Last-Modified has whole seconds: the new files must not look as old as the old ones.
    later = time.time() + 2
    for name in ("quellmarch.js", "quellmarch.wasm", "quellmarch.worker.js"):
        os.utime(os.path.join(folder, name), (later, later))


# What the page runs: the script's version (None before any mark) and the WebAssembly's.
RUNNING_VERSION = ("JSON.stringify([typeof qmServedVersion == 'undefined' ? null : qmServedVersion,"
                   f" WebAssembly.Module.customSections(wasmModule, '{VERSION_SECTION}')"
                   ".map(s => new TextDecoder().decode(s))[0] || null])")
