#!/usr/bin/python3
"""End-to-end tests of the browser game on a games site: in a frame of a page on another origin, beside the
site's other pages under the game's service worker, and replaced on the site by a new version.

Usage: browser_frame_tests.py CASE --game ZIP_OR_FOLDER --repo REPO
CASE is one of the names in CASES below, each NAME_chromium or NAME_firefox.
Each case serves a fresh copy of the game on 127.0.0.1 (tools/web/serve.py) and,
for the frames, a site's page on localhost, another origin, that frames it
(quellmarch_tests.framing); it opens them in a browser of its own, headless
Chromium or Firefox on a private Xvfb, as browser_tests.py does. Pictures are
compared with the desktop's pages pixel for pixel at 640 x 400.
"""

import json
import os
import sys
import tempfile

from quellmarch_tests.browser import (SMALL_VIEW, BrowserGame, Run, leave_banner, leave_title, reach_title,
                                      start_browser, telling_on_failure, unpack_game)
from quellmarch_tests.cases import Failure, check, main, required_options
from quellmarch_tests.daemons import Daemons, wait_until
from quellmarch_tests.desktops import PAUSE_LIMIT
from quellmarch_tests.framing import (RUNNING_VERSION, FrameDocument, FramedGame, SiteServer, mark_version,
                                      other_origin, switch_to_new_tab, write_site)
from quellmarch_tests.page import PageData, banner_page
from quellmarch_tests.sound import PulseServer

BOTH = ("chromium", "firefox")
IN_FRAME_SAYS = ("This site shows the game in a frame that may not share memory between threads, which the "
                 "game needs, so it plays only in a tab of its own.")
OPEN_IN_TAB = "Play in a new tab"
# The site's page beside the game, which the game's service worker must leave as the site serves it.
ELSEWHERE = "news.html"
ELSEWHERE_PAGE = "<!DOCTYPE html><title>News</title><p>The site's own page.</p>"
# A host that lets browsers keep its files for a day, as a games site's may.
KEPT_FOR_A_DAY = "max-age=86400"
PROGRAM = ("quellmarch.js", "quellmarch.wasm", "quellmarch.worker.js")


class SiteRun(Run):
    """A case's game, browser and game server, with its folders and the site's server, started on demand."""

    def __init__(self, game, browser, server, data, daemons, directory, args):
        super().__init__(game, browser, server, data)
        self.daemons, self.directory, self.args = daemons, directory, args

    def site(self, isolation):
        """The site's server on localhost, its page framing the game."""
        folder = write_site(os.path.join(self.directory, "site"), self.server.url)
        return self.daemons.start(SiteServer(self.args.repo, folder, isolation=isolation))


def plays_after_a_key(run):
    """A key ends the title's wait and another the banner's pause: the game takes keys and plays."""
    leave_title(run)
    run.game.wait_for_page(banner_page(run.data))
    leave_banner(run, "space", PAUSE_LIMIT)


def open_framed(run, isolation):
    """Opens the site's page framing the game; returns the frame's document."""
    site = run.site(isolation)
    run.browser.open(other_origin(site.url))
    return FrameDocument(run.browser, run.server.url)


def case_framed_isolated(run):
    """In the frame of a site's page on another origin, both documents sending the isolation headers (the
    game's with Cross-Origin-Resource-Policy: cross-origin) and the frame allowed cross-origin isolation,
    the game is isolated and plays as at the top: the title exact, and keys after a click into the frame."""
    frame = open_framed(run, isolation=True)
    run.game = FramedGame(run.browser, run.data, frame)
    reach_title(run)
    check(frame.evaluate("crossOriginIsolated") is True, "the framed game is not cross-origin isolated")
    click_until_received(frame, (SMALL_VIEW[0] // 2, SMALL_VIEW[1] // 2))
    plays_after_a_key(run)
    frame.close()


CLICK_TRIES = 10
CLICK_WAIT = 0.5  # seconds for a click to reach the frame's document


def click_until_received(frame, point):
    """Clicks at the point until the frame's document has received a click. Chromium drops a click that
    comes just after a frame of another site first shows, before the frame can take input; a player's
    later click would reach it."""
    frame.evaluate("window.qmClicks = 0; document.addEventListener('click', () => qmClicks++, true)")
    for _ in range(CLICK_TRIES):
        frame.click(point)
        try:
            return wait_until(lambda: frame.evaluate("qmClicks"), CLICK_WAIT, "no click reached the frame")
        except Failure:
            continue
    raise Failure(f"none of {CLICK_TRIES} clicks reached the frame")


def case_framed_plain(run):
    """In the frame of a site's page that sends no isolation headers, the game says in one sentence that it
    plays only in a tab of its own, with one button; the button opens the game's address in a new tab,
    where the service worker isolates the game, which plays."""
    frame = open_framed(run, isolation=False)
    game = FramedGame(run.browser, run.data, frame)
    message = wait_until(game.message, 30, "the framed game explained nothing")
    check(message == IN_FRAME_SAYS + OPEN_IN_TAB, f"the frame says {message!r}")
    buttons = frame.evaluate("JSON.stringify([...document.querySelectorAll('#message button')]"
                             ".map(b => b.textContent))")
    check(buttons == json.dumps([OPEN_IN_TAB]), f"the frame offers the buttons {buttons}")
    # The frame covers the view from its top left corner: the frame's coordinates are the view's.
    box = json.loads(frame.evaluate("JSON.stringify((r => [r.left, r.top, r.width, r.height])"
                                    "(document.querySelector('#message button').getBoundingClientRect()))"))
    click_until_received(frame, (round(box[0] + box[2] / 2), round(box[1] + box[3] / 2)))
    frame.close()
    switch_to_new_tab(run.browser, run.server.url)
    wait_until(lambda: run.server.requested("page.js") >= 3, 30, "the new tab never loaded again under its worker")
    reach_title(run)
    check(run.browser.evaluate("crossOriginIsolated") is True, "the game's own tab is not cross-origin isolated")
    check(run.browser.evaluate("window.opener") is None, "the game's tab can reach the site's page")
    plays_after_a_key(run)


FETCHED_HEADER = ("window.qmHeaders = {{}}; fetch({path!r}).then(r => {{ window.qmHeaders[{path!r}] ="
                  " r.headers.get('Cross-Origin-Embedder-Policy') || 'none'; }})")


def embedder_policy(run, path):
    """The Cross-Origin-Embedder-Policy of the path's response as the page receives it, 'none' without."""
    run.browser.evaluate(FETCHED_HEADER.format(path=path))
    return wait_until(lambda: run.browser.evaluate(f"window.qmHeaders[{path!r}]"), 10, f"no answer for {path}")


def title_while_loading(run):
    """The document's title, or None while the browser swaps the old document for the new."""
    try:
        return run.browser.evaluate("document.title")
    except Failure:
        return None


def case_worker_scope(run):
    """Served without the isolation headers, the game is isolated by its service worker, which leaves the
    site's other pages as the site sends them: a page beside the game, which the worker controls, is not
    isolated and is received without the headers, while the game's files are received with them."""
    wait_until(lambda: run.server.requested("page.js") >= 2, 30, "the page never loaded again under its worker")
    reach_title(run)
    run.browser.open(run.server.url + ELSEWHERE)
    # DevTools' navigation returns before the new document has loaded; the old one may go mid-question.
    wait_until(lambda: title_while_loading(run) == "News", 10, "the site's other page did not load")
    check(run.browser.evaluate("navigator.serviceWorker.controller !== null"), "no worker controls the site's page")
    check(run.browser.evaluate("crossOriginIsolated") is False, "the site's other page was made isolated")
    for path, wanted in ((ELSEWHERE, "none"), ("quellmarch.js", "require-corp")):
        policy = embedder_policy(run, path)
        check(policy == wanted, f"{path} came with Cross-Origin-Embedder-Policy {policy}, expected {wanted}")


def new_version(run):
    """A host that lets browsers keep its files for a day: the game loads, the site replaces the game's
    program with a new version, and the next load runs the new script with the new WebAssembly, its worker's
    script fetched from the server again."""
    if not run.server.isolation:
        wait_until(lambda: run.server.requested("page.js") >= 2, 30, "the page never loaded again under its worker")
    reach_title(run)
    check(run.browser.evaluate(RUNNING_VERSION) == "[null,null]", "the first load already runs a marked version")
    before = {name: len(run.server.fetched(name)) for name in PROGRAM}
    mark_version(run.server.folder, "second")
    run.browser.open(run.server.url)
    reach_title(run)
    running = run.browser.evaluate(RUNNING_VERSION)
    check(running == '["second","second"]', f"after the new version the page runs [script, WebAssembly] {running}")
    for name in PROGRAM:
        answers = run.server.fetched(name)[before[name]:]
        check("200" in answers, f"{name} was not fetched again from the server: {answers}")
    print("after the replacement: " + ", ".join(f"{name} {run.server.fetched(name)[before[name]:]}"
                                                 for name in PROGRAM))
    plays_after_a_key(run)


# How each case is set up: the browsers it runs in, and how the game's server serves it.
CASE_SETUPS = {
    "framed_isolated": (case_framed_isolated, BOTH, {"resource_policy": "cross-origin", "open": False}),
    "framed_plain": (case_framed_plain, BOTH, {"isolation": False, "open": False}),
    "worker_scope": (case_worker_scope, BOTH, {"isolation": False}),
    "new_version_isolated": (new_version, BOTH, {"cache_control": KEPT_FOR_A_DAY}),
    "new_version_worker": (new_version, BOTH, {"isolation": False, "cache_control": KEPT_FOR_A_DAY}),
}
CASES = {f"{name}_{browser}": (case, browser, setup)
         for name, (case, browsers, setup) in CASE_SETUPS.items() for browser in browsers}


def run(args):
    case, kind, setup = CASES[args.case]
    data = PageData(args.repo)
    with tempfile.TemporaryDirectory(prefix="qm_site_") as directory, Daemons() as daemons:
        folder = unpack_game(args.game, os.path.join(directory, "game"))
        with open(os.path.join(folder, ELSEWHERE), "w") as page:
            page.write(ELSEWHERE_PAGE)
        server = daemons.start(SiteServer(args.repo, folder, isolation=setup.get("isolation", True),
                                          resource_policy=setup.get("resource_policy"),
                                          cache_control=setup.get("cache_control")))
        # Chromium's sound goes to a server of the case's own.
        pulse = daemons.start(PulseServer()) if kind == "chromium" else None
        browser = start_browser(kind, daemons, pulse=pulse, view=SMALL_VIEW)
        if setup.get("open", True):
            browser.open(server.url)
        with telling_on_failure(browser, server):
            case(SiteRun(BrowserGame(browser, data), browser, server, data, daemons, directory, args))


if __name__ == "__main__":
    sys.exit(main(CASES, run, required_options("--game", "--repo")))
