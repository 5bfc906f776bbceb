#!/usr/bin/python3
"""The browser game's benchmark: its frame rate and its key to screen, each beside a floor, in one browser.

Usage: web_bench.py BROWSER --bench BENCH_FOLDER --repo REPO [--figures-folder FOLDER]
BROWSER is chromium or firefox.

BENCH_FOLDER is build-web/bench, which the web build fills (cmake/web-bench.cmake):
bench.html?program=game_bench is the real game with its pages counted, and
bench.html?program=floor_bench the floor: a worker running the bare frame loop
(one 64 000-byte page copy and 1000 sched_yield per frame) beside a page that
moves a lone cross on each d or a key and shows it through the game's own
canvas window. Both pages time their keys with the same probe
(bench/web/key_probe.js): from the keydown event's timeStamp to the animation
frame that draws the cross moved, on the performance.now() clock.

One server and one browser, headless Chromium (SwiftShader's WebGL, sound into a
private PulseAudio) or Firefox on a private Xvfb (llvmpipe's WebGL with one
rasterizer thread), take the pages in turns, floor and game, ROUNDS times, and the floor
once more at the end. On the floor page, the worker's frame rate over
RATE_SECONDS, then KEYS presses of d and a in turn, KEY_GAP apart; in the game,
the keys as soon as play shows, then its frame rate in play without keys. At
the browser's frame rate the sun often ends play within seconds: a part that
play did not last for is taken again in a fresh game. Each
round's game is set against the two floor runs on either side of it, so that a
burst of load from elsewhere falls on one run of one side and the medians
leave it out. Two goals are printed, met or MISSED:
  - the game's frame rate is at least 90 % of the bare loop's (median of the rounds);
  - key to screen p50 in the game is at most 2 ms above the floor's (medians of the p50s).
A missed goal is a figure to look at, not a failure: the script fails only when a
figure could not be taken. FOLDER/web-bench-figures-BROWSER.txt gets the summary too.
"""

import contextlib
import json
import os
import random
import statistics
import subprocess
import sys
import time

from quellmarch_tests.browser import (FULL_VIEW, BrowserGame, Chromium, WebServer, start_browser,
                                      wait_for_page_or_message)
from quellmarch_tests.cases import Failure, StartAgain, check, main, required_options, with_fresh_runs
from quellmarch_tests.daemons import Daemons, wait_until
from quellmarch_tests.figures import LLVMPIPE, goal_lines, load_average, spread
from quellmarch_tests.page import PageData, differences, is_play, page_of, time_left, title_page
from quellmarch_tests.sound import PulseServer

ROUNDS = 3
RATE_SECONDS = 1.5    # the span over which a worker's frames are counted: a level lasts some seconds
KEYS = 40             # presses of d and a in turn, in each page
# Seconds between presses, on top of a random part of a frame: above a key's way to the screen (p90 about
# 25 ms), so that each key's move is drawn before the next key, and short enough for 40 keys in a level.
KEY_GAP = 0.045
KEY_LIMIT = 1.0       # seconds for the last key's move to reach the screen
LOST_LIMIT = KEYS // 4
FRAME_SECONDS = 1 / 60  # the animation frame's period, over which the keys' moments are spread
STEP_LIMIT = 3        # seconds for the game to leave the title or the banner after a space
STEP_PRESSES = 5
PAGE_LOAD_LIMIT = 60
GAME_STARTS = 4       # fresh games allowed for each part when the sun ends play before it is measured
CROSS_BOX = (11, 11, 21)  # width, height and white pixels of the lone cross


class BenchPage:
    """One load of a bench page in the browser, read through the page's qmBench and qmKeyProbe."""

    loads = 0

    def __init__(self, browser, server, program):
        BenchPage.loads += 1
        self.browser, self.program = browser, program
        self.search = f"?program={program}&load={BenchPage.loads}"
        browser.open(f"{server.url}bench.html{self.search}")
        wait_until(lambda: self.state()["frames"] is not None, PAGE_LOAD_LIMIT, f"{program} never ran")

    def state(self):
        """What the page says now; fails when the program has stopped. Until the page is loaded: no frames."""
        # As JSON: WebDriver BiDi gives an object back as typed pairs, DevTools as itself.
        state = json.loads(self.browser.evaluate(
            "JSON.stringify((() => { if (location.search !== " + repr(self.search) +
            " || typeof qmBench === 'undefined') return {frames: null, ended: null};"
            " const p = qmKeyProbe; return {frames: qmBench.frames(), ended: qmBench.ended, now: performance.now(),"
            " samples: p.samples.length, shown: p.shown}; })())"))
        check(not state["ended"], f"{self.program} stopped: {state['ended']}")
        return state

    def frame_rate(self):
        """(frames per second, frames) the worker counted over RATE_SECONDS, on the page's own clock."""
        first = self.state()
        time.sleep(RATE_SECONDS)  # the span measured, not a wait for a state
        last = self.state()
        frames = last["frames"] - first["frames"]
        return frames * 1000 / (last["now"] - first["now"]), frames

    def has_lone_cross(self):
        shown = self.state()["shown"]
        return shown is not None and (shown["right"] - shown["left"] + 1, shown["bottom"] - shown["top"] + 1,
                                      shown["count"]) == CROSS_BOX

    def key_to_screen(self):
        """(p50, p90, keys lost) in ms over KEYS presses; None when more than LOST_LIMIT were lost."""
        counted = self.state()["samples"]
        names = ["d" if number % 2 == 0 else "a" for number in range(KEYS)]
        # Keys sent at one phase of the frame clock would all meet it alike: each gap adds up to a frame.
        self.browser.press_spaced(names, [KEY_GAP + random.uniform(0, FRAME_SECONDS) for _ in names])
        with contextlib.suppress(Failure):
            wait_until(lambda: self.state()["samples"] >= counted + KEYS, KEY_LIMIT, "a key's move was not drawn",
                       pause=0.05)
        samples = json.loads(self.browser.evaluate("JSON.stringify(qmKeyProbe.samples)"))[counted:]
        lost = KEYS - len(samples)
        if lost > LOST_LIMIT:
            return None
        # At least KEYS - LOST_LIMIT samples from here on.
        return statistics.median(samples), statistics.quantiles(samples, n=10)[8], lost


def floor_run(browser, server):
    page = BenchPage(browser, server, "floor_bench")
    wait_until(page.has_lone_cross, PAGE_LOAD_LIMIT, "the floor page never drew its cross")
    rate, frames = page.frame_rate()
    check(frames > 0, f"the bare loop counted no frame in {RATE_SECONDS} s")
    keys = page.key_to_screen()
    check(keys is not None, f"the floor page lost more than {LOST_LIMIT} of {KEYS} keys")
    return {"rate": rate, "p50": keys[0], "p90": keys[1], "lost": keys[2]}


def press_until(game, key, reached, what):
    """Presses key until reached() holds: a press that comes before the game waits for it is pressed again."""
    for _ in range(STEP_PRESSES):
        game.keys(key)
        try:
            return wait_until(reached, STEP_LIMIT, what, pause=0.1)
        except Failure:
            continue
    raise Failure(f"{what} after {STEP_PRESSES} presses of {key}")


def units_left(game, data):
    """The countdown on the view; starts the game again when the view has left play."""
    page = page_of(data, game.capture())
    if not is_play(data, page):
        raise StartAgain("the game left play before its frames were counted")
    return time_left(data, page)


def game_in_play(browser, server, data):
    """A fresh game's page and its view, once the view shows play."""
    page = BenchPage(browser, server, "game_bench")
    game = BrowserGame(browser, data)
    wait_for_page_or_message(game, title_page(data))
    press_until(game, "space", lambda: differences(data, game.capture(), title_page(data)), "the title stayed")
    press_until(game, "space", lambda: is_play(data, page_of(data, game.capture())), "no page of play")
    return page, game


def timed_keys(page):
    """(p50, p90, keys lost) of the game's keys, begun while its cross is alone in its room."""
    if not page.has_lone_cross():
        raise StartAgain("the cross was not alone in its room as the keys began")
    keys = page.key_to_screen()
    if keys is None:
        raise StartAgain(f"more than {LOST_LIMIT} of {KEYS} keys moved no lone cross: the game left play")
    return keys


def counted_frames(page, game, data):
    """(frames per second, pages counted per unit of the countdown) in play without keys."""
    # The countdown, read on either side of the count, tells that a page counted is a frame played.
    units_before = units_left(game, data)
    rate, frames = page.frame_rate()
    if frames == 0:
        # Seen once in Firefox on a machine at load 13: a figure of a stalled page is no figure of the game.
        raise StartAgain(f"the game counted no frame in {RATE_SECONDS} s of play")
    units_passed = units_before - units_left(game, data)
    if units_passed <= 0:
        # Seen once in Firefox: the game slowed to the display's pace for the whole count. Its figure
        # would be no figure of play; the reason stands in the figures.
        raise StartAgain(f"the countdown stood still while {frames:.0f} pages were counted")
    return rate, frames / units_passed


def game_run(browser, server, data, fresh_starts):
    """The game's figures in play: its keys timed as soon as play shows, then its frames counted in the same
    game while it plays on. The sun, roaming at the browser's pace, often ends play within a few seconds, so
    each part that play did not last for is taken again in a fresh game; each reason goes into fresh_starts."""
    def keys_in_fresh_game():
        page, game = game_in_play(browser, server, data)
        return page, game, timed_keys(page)

    page, game, keys = with_fresh_runs(keys_in_fresh_game, GAME_STARTS, fresh_starts)
    # The frames are counted first in the game whose keys were timed, while it still plays.
    played = [(page, game)]

    def frames():
        return counted_frames(*(played.pop() if played else game_in_play(browser, server, data)), data)

    rate, per_unit = with_fresh_runs(frames, 1 + GAME_STARTS, fresh_starts)
    return {"rate": rate, "p50": keys[0], "p90": keys[1], "lost": keys[2], "per unit": per_unit}


def summary(floors, games, settings, loads, fresh_starts):
    def values(runs, key):
        return [run[key] for run in runs]

    shares = [game["rate"] / ((before["rate"] + after["rate"]) / 2)
              for before, game, after in zip(floors, games, floors[1:])]
    share = statistics.median(shares)
    medians_share = statistics.median(values(games, "rate")) / statistics.median(values(floors, "rate"))
    p50_gap = statistics.median(values(games, "p50")) - statistics.median(values(floors, "p50"))
    p90_gap = statistics.median(values(games, "p90")) - statistics.median(values(floors, "p90"))
    round_gaps = ", ".join(f"{game['p50'] - floor['p50']:+.2f}" for floor, game in zip(floors, games))
    lost = f"{sum(values(games, 'lost'))} in the game, {sum(values(floors, 'lost'))} on the floor page"
    return [
        f"== browser game: figures of this run, {len(games)} rounds of the floor page and the game in turn",
        f"settings: {settings}; load average (1 min) {loads[0]} at the start, {loads[1]} at the end",
        f"bare worker loop (a page copy and 1000 sched_yield per frame), frames/s: {spread(values(floors, 'rate'))}",
        f"game in play without keys, frames/s: {spread(values(games, 'rate'))}; pages counted per "
        f"unit of the countdown (600 frames; read just outside the count, so a little under 600 when each page "
        f"is a frame): {spread(values(games, 'per unit'))}",
        f"game against the bare loop, %, each round against the bare runs on either side: "
        f"{spread([100 * value for value in shares], '{:.1f}')}; medians against medians: {100 * medians_share:.1f}",
        f"key to screen, floor page (upload and draw on each key), ms: p50 {spread(values(floors, 'p50'), '{:.2f}')}; "
        f"p90 {spread(values(floors, 'p90'), '{:.2f}')}",
        f"key to screen, game, ms: p50 {spread(values(games, 'p50'), '{:.2f}')}; "
        f"p90 {spread(values(games, 'p90'), '{:.2f}')}",
        f"game minus floor, medians: p50 {p50_gap:+.2f} ms, p90 {p90_gap:+.2f} ms; p50 round by round (against the "
        f"floor run before): {round_gaps} ms; keys whose move was not drawn before the next key: {lost}",
        f"games started again: {len(fresh_starts)}{''.join(f'; {reason}' for reason in fresh_starts)}",
    ] + goal_lines("game's frame rate", "the bare loop's", share, "in the game", "the floor page's", p50_gap)


def version_of(program):
    return subprocess.run([program, "--version"], capture_output=True, text=True).stdout.strip() or program


VIEW = f"{FULL_VIEW[0]} x {FULL_VIEW[1]}"  # both browsers' view, as players see it


def start_bench_browser(kind, daemons):
    """The browser, with what it needs started first, and the settings its figures are taken with. Firefox
    has one rasterizer thread of llvmpipe, which draws its WebGL on the Xvfb, so that llvmpipe's threads do
    not share the two cores with the page's workers, as in the Wine benchmark."""
    if kind == "chromium":
        settings = (f"{version_of('chromium')}, headless ({' '.join(Chromium.flags[:4])}): WebGL on "
                    f"SwiftShader, Mesa unused (LP_NUM_THREADS does not apply); {VIEW}; sound into a "
                    f"private PulseAudio")
        return start_browser(kind, daemons, pulse=daemons.start(PulseServer()), view=FULL_VIEW), settings
    settings = (f"{version_of('firefox-esr')} on a private Xvfb ({VIEW}): WebGL on Mesa's llvmpipe with "
                f"{' '.join(f'{name}={value}' for name, value in LLVMPIPE.items())}; no sound server")
    return start_browser(kind, daemons, firefox_environment=LLVMPIPE, view=FULL_VIEW), settings


def measure(args):
    check(os.path.isfile(os.path.join(args.bench, "bench.html")),
          f"no bench pages in {args.bench}: tools/build-web.sh builds them")
    data = PageData(args.repo)
    loads, floors, games, fresh_starts = [load_average()], [], [], []
    with Daemons() as daemons:
        server = daemons.start(WebServer(args.repo, args.bench))
        browser, settings = start_bench_browser(args.case, daemons)
        floors.append(floor_run(browser, server))
        for _ in range(ROUNDS):
            games.append(game_run(browser, server, data, fresh_starts))
            floors.append(floor_run(browser, server))
    loads.append(load_average())
    return summary(floors, games, settings, loads, fresh_starts)


def bench(args):
    """Measures; a missed goal is printed, and only a figure that could not be taken fails."""
    args.bench = os.path.abspath(args.bench)
    lines = ["== browser game: no figures"]
    try:
        lines = measure(args)
    except Failure as failure:
        lines = [f"== browser game: no figures: {failure}"]
        raise
    finally:
        print("\n".join(lines))
        if args.figures_folder:
            with open(os.path.join(args.figures_folder, f"web-bench-figures-{args.case}.txt"), "w") as figures:
                figures.write("\n".join(lines) + "\n")


def options(parser):
    required_options("--bench", "--linux-build", "--repo")(parser)
    parser.add_argument("--figures-folder")


if __name__ == "__main__":
    sys.exit(main({"chromium": bench, "firefox": bench}, bench, options, runs=1))
