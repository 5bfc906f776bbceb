#!/usr/bin/python3
"""The browser game's benchmark: its pace in play beside the Linux build's, and its key to screen beside a floor.

Usage: web_bench.py BROWSER --bench BENCH_FOLDER --linux-build BUILD --repo REPO [--figures-folder FOLDER]
BROWSER is chromium or firefox.

BENCH_FOLDER is build-web/bench, which the web build fills (cmake/web-bench.cmake):
bench.html?program=game_bench is the real game with its pages counted, and
bench.html?program=floor_bench the floor: a worker running a bare frame loop
paced as the game is (one 64 000-byte page copy and 1000 paced yields per
frame) beside a page that moves a lone cross on each d or a key and shows it
through the game's own canvas window. Both pages time their keys with the same
probe (bench/web/key_probe.js): from the keydown event's timeStamp to the
animation frame that draws the cross moved, on the performance.now() clock.

First the Linux build's pace, on this machine in this run: BUILD/quellmarch
under a private Xvfb on OpenAL Soft's null device, read off its countdown as
tools/measure_pace.py reads it (quellmarch_tests.pace). Then one server and one
browser, headless Chromium (SwiftShader's WebGL, sound into a private
PulseAudio) or Firefox on a private Xvfb (llvmpipe's WebGL with one rasterizer
thread), take the pages in turns, a floor then a game, ROUNDS times: on each,
KEYS presses of d and a in turn, KEY_GAP apart, in the game as soon as play
shows; each round's game is set against the floor before it. In the last
game, after its keys:
  - PLAY_SECONDS of play without keys, the worker's pages counted second by
    second on the page's clock, the countdown read off the view on either side
    (the same reading as the Linux build's), and the browser's processor time;
  - the page frozen for FREEZE_SECONDS and made active again (Chromium:
    Page.setWebLifecycleState; Firefox, which has no such command: its
    processes stopped with SIGSTOP and continued with SIGCONT), and the pages of
    the second after. Last, since headless Chromium leaves the tab hidden
    after it, without animation frames.
A part that play did not last for (the sun striking) is taken again in a fresh
game. Goals, each printed met or MISSED:
  - each second's frames within 5 % of the chosen pace, 2 500 frames/s;
  - the second after the freeze at most 5 % above it;
  - Chromium's share of a core in play at most 0.5;
  - the level's length off the countdown within 5 % of 72 s;
  - key to screen p50 in the game at most 2 ms above the floor's (medians of the p50s).
A missed goal is a figure to look at, not a failure: the script fails only when a
figure could not be taken. The figures begin with the bench's own time, part by part, and
FOLDER/web-bench-figures-BROWSER.txt gets them too.
"""

import base64
import contextlib
import json
import os
import random
import signal
import statistics
import subprocess
import sys
import time

from quellmarch_tests.browser import (FULL_VIEW, BrowserGame, Chromium, Run, WebServer, capture_of_png, leave_banner,
                                      leave_title, start_browser, wait_for_page_or_message)
from quellmarch_tests.cases import Failure, StartAgain, check, main, required_options, with_fresh_runs
from quellmarch_tests.daemons import Daemons, group_cpu_seconds, wait_until
from quellmarch_tests.figures import KEY_GOAL_MS, LLVMPIPE, goal, load_average, spread
from quellmarch_tests.pace import (CHOSEN_PACE, FRAMES_PER_UNIT, LEVEL_SECONDS, LEVEL_UNITS, POLL_COST_NS,
                                   POLLS_PER_FRAME, countdown_of, countdown_pace, linux_pace)
from quellmarch_tests.page import PAGE_WIDTH, PageData, title_page
from quellmarch_tests.sound import PulseServer

ROUNDS = 3
KEYS = 40             # presses of d and a in turn, in each page
# Seconds between presses, on top of a random part of a frame: above a key's way to the screen (p90 about
# 25 ms), so that each key's move is drawn before the next key.
KEY_GAP = 0.045
KEY_LIMIT = 1.0       # seconds for the last key's move to reach the screen
LOST_LIMIT = KEYS // 4
FRAME_SECONDS = 1 / 60  # the animation frame's period, over which the keys' moments are spread
PAGE_LOAD_LIMIT = 60
GAME_STARTS = 4       # fresh games allowed for each part when the sun ends play before it is measured
CROSS_BOX = (11, 11, 21)  # width, height and white pixels of the lone cross
LINUX_SECONDS = 10    # the span of the Linux build's reading
PLAY_SECONDS = 10     # consecutive seconds of play counted one by one
FREEZE_SECONDS = 2
PACE_TOLERANCE = 0.05  # of the chosen pace, for each second, the second after the freeze and the level
CPU_GOALS = {"chromium": 0.5}  # the browser's share of a core in play, where a goal is set
# Seconds to wait for the browser's countdown to change: a unit is 0.24 s at the chosen pace.
COUNTDOWN_PATIENCE = 5.0
READOUT_ROW_PIXELS = 8  # the countdown's text row, in page pixels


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

    def has_lone_cross(self):
        shown = self.state()["shown"]
        return shown is not None and (shown["right"] - shown["left"] + 1, shown["bottom"] - shown["top"] + 1,
                                      shown["count"]) == CROSS_BOX

    def key_to_screen(self):
        """(p50, p90, keys lost, frames per second meanwhile) in ms over KEYS presses; None when more than
        LOST_LIMIT were lost."""
        first = self.state()
        names = ["d" if number % 2 == 0 else "a" for number in range(KEYS)]
        # Keys sent at one phase of the frame clock would all meet it alike: each gap adds up to a frame.
        self.browser.press_spaced(names, [KEY_GAP + random.uniform(0, FRAME_SECONDS) for _ in names])
        with contextlib.suppress(Failure):
            wait_until(lambda: self.state()["samples"] >= first["samples"] + KEYS, KEY_LIMIT,
                       "a key's move was not drawn", pause=0.05)
        last = self.state()
        samples = json.loads(self.browser.evaluate("JSON.stringify(qmKeyProbe.samples)"))[first["samples"]:]
        lost = KEYS - len(samples)
        if lost > LOST_LIMIT:
            return None
        rate = (last["frames"] - first["frames"]) * 1000 / (last["now"] - first["now"])
        # At least KEYS - LOST_LIMIT samples from here on.
        return statistics.median(samples), statistics.quantiles(samples, n=10)[8], lost, rate


def floor_run(browser, server):
    page = BenchPage(browser, server, "floor_bench")
    wait_until(page.has_lone_cross, PAGE_LOAD_LIMIT, "the floor page never drew its cross")
    keys = page.key_to_screen()
    check(keys is not None, f"the floor page lost more than {LOST_LIMIT} of {KEYS} keys")
    check(keys[3] > 0, "the floor's loop counted no frame while its keys were timed")
    return dict(zip(("p50", "p90", "lost", "rate"), keys))


def game_in_play(browser, server, data):
    """A fresh game's page and its view, once the view shows play."""
    page = BenchPage(browser, server, "game_bench")
    run = Run(BrowserGame(browser, data), browser, server, data)
    wait_for_page_or_message(run.game, title_page(data))
    leave_title(run)
    leave_banner(run)
    return page, run.game


def timed_keys(page):
    """(p50, p90, keys lost, frames per second) of the game's keys, begun while its cross is alone in its room."""
    if not page.has_lone_cross():
        raise StartAgain("the cross was not alone in its room as the keys began")
    keys = page.key_to_screen()
    if keys is None:
        raise StartAgain(f"more than {LOST_LIMIT} of {KEYS} keys moved no lone cross: the game left play")
    return keys


# ---------------------------------------------------------------- the pace in play

def readout_strip(browser):
    """A capture of the view's top, the page's first text row stretched: a screenshot of the whole view takes
    a tenth of a second or more, which would blur the moment the countdown changes."""
    box = {"x": 0, "y": 0, "width": browser.view[0], "height": READOUT_ROW_PIXELS * browser.view[0] // PAGE_WIDTH}
    if browser.name == "chromium":
        shot = browser.connection.call("Page.captureScreenshot", format="png", clip={**box, "scale": 1})
    else:
        shot = browser.connection.call("browsingContext.captureScreenshot", context=browser.context,
                                       clip={"type": "box", **box})
    return capture_of_png(base64.b64decode(shot["data"]), browser.view)


def counted_seconds(page, browser):
    """A filler for countdown_pace: the page's frame count read at the start and after each of the seconds,
    on the page's clock, and the browser's processor time over them. (counts, share of a core)."""
    def fill(seconds):
        group = browser.process.pid
        cpu_before, start, samples = group_cpu_seconds(group), time.monotonic(), [page.state()]
        for second in range(1, int(seconds) + 1):
            time.sleep(max(0.0, start + second - time.monotonic()))  # the span measured, not a wait for a state
            samples.append(page.state())
        share = (group_cpu_seconds(group) - cpu_before) / (time.monotonic() - start)
        return samples, share
    return fill


def per_second(samples):
    """Frames in each span between two samples, as frames per second of the page's clock."""
    return [(after["frames"] - before["frames"]) * 1000 / (after["now"] - before["now"])
            for before, after in zip(samples, samples[1:])]


def freeze(browser):
    """Freezes the page with its workers; gives the way, for the figures."""
    if browser.name == "chromium":
        browser.connection.call("Page.setWebLifecycleState", state="frozen")
        return "Page.setWebLifecycleState frozen, then active"
    os.killpg(browser.process.pid, signal.SIGSTOP)
    return ("the browser's processes stopped (SIGSTOP), then continued (SIGCONT): WebDriver BiDi has no command "
            "that freezes a page")


def thaw(browser):
    if browser.name == "chromium":
        browser.connection.call("Page.setWebLifecycleState", state="active")
    else:
        os.killpg(browser.process.pid, signal.SIGCONT)


def after_freeze(page, browser):
    """(frames while frozen, frames in the second after, the way frozen, the page's visibility after the thaw).
    The second's frames are counted from the last look before the freeze, so that a burst at the thaw, before
    any look could come, is in them."""
    before = page.state()
    way = freeze(browser)
    try:
        time.sleep(FREEZE_SECONDS)  # the span of the freeze, not a wait for a state
    finally:
        thaw(browser)
    thawed = time.monotonic()
    right_after = page.state()
    visibility = browser.evaluate("document.visibilityState")
    time.sleep(max(0.0, thawed + 1 - time.monotonic()))  # the second measured
    second = page.state()
    next_second = (second["frames"] - before["frames"]) / (time.monotonic() - thawed)
    return right_after["frames"] - before["frames"], next_second, way, visibility


def play_figures(page, game, data):
    """The figures of play without keys in a game that plays: its seconds, its countdown, the browser's
    processor share, then the freeze."""
    browser = game.browser
    pace = countdown_pace(lambda: countdown_of(data, readout_strip(browser)), PLAY_SECONDS,
                          counted_seconds(page, browser), patience=COUNTDOWN_PATIENCE)
    if pace is None:
        # A stalled page's figures would be no figures of play; the reason stands in the figures.
        raise StartAgain(f"the countdown stood still for {COUNTDOWN_PATIENCE:.0f} s")
    samples, share = pace.filled
    # Last in the bench: headless Chromium leaves a page hidden after the thaw, without animation frames, and
    # the pages loaded after it in the tab too. The worker plays on.
    frozen, next_second, way, visibility = after_freeze(page, browser)
    counted = (samples[-1]["frames"] - samples[0]["frames"]) * 1000 / (samples[-1]["now"] - samples[0]["now"])
    return {"pace": pace, "seconds": per_second(samples), "counted": counted, "cpu": share, "frozen": frozen,
            "after freeze": next_second, "freeze way": way, "visibility": visibility}


def game_run(browser, server, data, fresh_starts, with_play):
    """The game's figures: its keys timed as soon as play shows, then, with_play, its figures of play in the
    same game while it plays on. Each part that play did not last for is taken again in a fresh game; each
    reason goes into fresh_starts."""
    def keys_in_fresh_game():
        page, game = game_in_play(browser, server, data)
        return page, game, timed_keys(page)

    page, game, keys = with_fresh_runs(keys_in_fresh_game, GAME_STARTS, fresh_starts)
    run = dict(zip(("p50", "p90", "lost", "rate"), keys))
    if with_play:
        # First in the game whose keys were timed, while it still plays.
        played = [(page, game)]
        run["play"] = with_fresh_runs(
            lambda: play_figures(*(played.pop() if played else game_in_play(browser, server, data)), data),
            1 + GAME_STARTS, fresh_starts)
    return run


# ---------------------------------------------------------------- the figures

def within(value, target, tolerance=PACE_TOLERANCE):
    return abs(value - target) <= tolerance * target


def pace_lines(kind, linux, play):
    pace, seconds = play["pace"], play["seconds"]
    low, high = CHOSEN_PACE * (1 - PACE_TOLERANCE), CHOSEN_PACE * (1 + PACE_TOLERANCE)
    missed = [f"{number + 1}: {value:.0f}" for number, value in enumerate(seconds) if not low <= value <= high]
    cpu_goal = CPU_GOALS.get(kind)
    return [
        f"chosen pace: {CHOSEN_PACE:.0f} frames/s (1e9 / ({POLLS_PER_FRAME} polls x {POLL_COST_NS} ns)); "
        f"a level ({LEVEL_UNITS} units of {FRAMES_PER_UNIT} frames) {LEVEL_SECONDS:.0f} s",
        f"Linux build, off its countdown (private Xvfb, ALSOFT_DRIVERS=null): {linux.frames_per_second:.0f} "
        f"frames/s ({linux.units} units in {linux.span:.2f} s)",
        f"browser game in play without keys, {PLAY_SECONDS} s: pages counted {play['counted']:.0f} frames/s; "
        f"off its countdown {pace.frames_per_second:.0f} frames/s ({pace.units} units in {pace.span:.2f} s); "
        f"browser / Linux {play['counted'] / linux.frames_per_second:.3f} (countdowns "
        f"{pace.frames_per_second / linux.frames_per_second:.3f}); browser / chosen pace "
        f"{play['counted'] / CHOSEN_PACE:.3f}",
        f"frames in each of {len(seconds)} seconds of play: {' '.join(f'{value:.0f}' for value in seconds)}; "
        f"min {min(seconds):.0f}, max {max(seconds):.0f}",
        goal(f"each second within {100 * PACE_TOLERANCE:.0f} % of {CHOSEN_PACE:.0f} ({low:.0f} to {high:.0f})"
             + (f"; outside: {', '.join(missed)}" if missed else ""), not missed),
        f"after {FREEZE_SECONDS} s frozen ({play['freeze way']}): {play['frozen']} frames while frozen; "
        f"the second after the thaw {play['after freeze']:.0f} frames (from the last look before the freeze); "
        f"the page's visibility after the thaw: {play['visibility']}",
        goal(f"the second after the freeze at most {100 * PACE_TOLERANCE:.0f} % above {CHOSEN_PACE:.0f} "
             f"({high:.0f})", play["after freeze"] <= high),
        f"browser's share of a core in those {PLAY_SECONDS} s of play: {play['cpu']:.2f}",
        goal(f"share of a core at most {cpu_goal}", play["cpu"] <= cpu_goal) if cpu_goal
        else "share of a core: no goal set for this browser",
        f"a level as the player sees it, the countdown read off the view with a clock beside it over those "
        f"seconds: {pace.units} units in {pace.span:.2f} s, {LEVEL_UNITS} units in {pace.level_seconds():.1f} s "
        f"against {LEVEL_SECONDS:.0f} s",
        goal(f"the level's length within {100 * PACE_TOLERANCE:.0f} % of {LEVEL_SECONDS:.0f} s",
             within(pace.level_seconds(), LEVEL_SECONDS)),
    ]


def key_lines(floors, games):
    def values(runs, key):
        return [run[key] for run in runs]

    p50_gap = statistics.median(values(games, "p50")) - statistics.median(values(floors, "p50"))
    p90_gap = statistics.median(values(games, "p90")) - statistics.median(values(floors, "p90"))
    round_gaps = ", ".join(f"{game['p50'] - floor['p50']:+.2f}" for floor, game in zip(floors, games))
    lost = f"{sum(values(games, 'lost'))} in the game, {sum(values(floors, 'lost'))} on the floor page"
    return [
        f"key to screen, floor page (upload and draw on each key; its loop paced as the game), ms: "
        f"p50 {spread(values(floors, 'p50'), '{:.2f}')}; p90 {spread(values(floors, 'p90'), '{:.2f}')}",
        f"key to screen, game, ms: p50 {spread(values(games, 'p50'), '{:.2f}')}; "
        f"p90 {spread(values(games, 'p90'), '{:.2f}')}",
        f"game minus floor, medians: p50 {p50_gap:+.2f} ms, p90 {p90_gap:+.2f} ms; p50 round by round (against the "
        f"floor run before): {round_gaps} ms; keys whose move was not drawn before the next key: {lost}",
        f"frames/s while the keys were timed: floor's loop {spread(values(floors, 'rate'))}; "
        f"game {spread(values(games, 'rate'))}",
        goal(f"key to screen p50 in the game <= the floor page's + {KEY_GOAL_MS:.0f} ms (medians: {p50_gap:+.2f} ms)",
             p50_gap <= KEY_GOAL_MS),
    ]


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


class Stopwatch:
    """The bench's own time, part by part."""

    def __init__(self):
        self.start = self.last = time.monotonic()
        self.parts = {}

    def lap(self, part):
        now = time.monotonic()
        self.parts[part] = self.parts.get(part, 0.0) + now - self.last
        self.last = now

    def line(self):
        parts = ", ".join(f"{part} {seconds:.0f} s" for part, seconds in self.parts.items())
        return f"the bench took {time.monotonic() - self.start:.0f} s: {parts}"


def measure(args):
    check(os.path.isfile(os.path.join(args.bench, "bench.html")),
          f"no bench pages in {args.bench}: tools/build-web.sh builds them")
    check(os.path.isfile(os.path.join(args.linux_build, "quellmarch")),
          f"no Linux game in {args.linux_build}: the normal build makes it")
    data = PageData(args.repo)
    watch, loads, floors, games, fresh_starts = Stopwatch(), [load_average()], [], [], []
    def linux_game():
        try:
            return linux_pace(args.linux_build, args.repo, data, LINUX_SECONDS)
        except StartAgain as reason:
            raise StartAgain(f"the Linux build: {reason}") from None

    linux = with_fresh_runs(linux_game, GAME_STARTS, fresh_starts)
    check(linux is not None, "the Linux build's countdown did not move")
    watch.lap("the Linux build")
    with Daemons() as daemons:
        server = daemons.start(WebServer(args.repo, args.bench))
        browser, settings = start_bench_browser(args.case, daemons)
        watch.lap("starting the browser")
        # Each round a floor and a game; the freeze, which headless Chromium's animation frames do not come
        # back from, last of all.
        for number in range(ROUNDS):
            floors.append(floor_run(browser, server))
            watch.lap("floor pages")
            games.append(game_run(browser, server, data, fresh_starts, with_play=number == ROUNDS - 1))
            watch.lap("games")
    loads.append(load_average())
    watch.lap("stopping")
    return [
        f"== browser game ({args.case}): figures of this run; {watch.line()}",
        f"settings: {settings}; load average (1 min) {loads[0]} at the start, {loads[1]} at the end; "
        f"{len(os.sched_getaffinity(0))} of the machine's {os.cpu_count()} cores usable",
    ] + pace_lines(args.case, linux, games[-1]["play"]) + key_lines(floors, games) + [
        f"games started again: {len(fresh_starts)}{''.join(f'; {reason}' for reason in fresh_starts)}",
    ]


def bench(args):
    """Measures; a missed goal is printed, and only a figure that could not be taken fails."""
    args.bench, args.linux_build, args.repo = (os.path.abspath(path) for path in (args.bench, args.linux_build,
                                                                                 args.repo))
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
