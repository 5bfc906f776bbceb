#!/usr/bin/python3
"""End-to-end tests of the browser game in Chromium and Firefox.

Usage: browser_tests.py CASE --game ZIP_OR_FOLDER --quick-game FOLDER --repo REPO
CASE is one of the names in CASES below, each NAME_chromium or NAME_firefox.
Each case serves a fresh copy of the game on a loopback port (tools/web/serve.py):
the zip as shipped, which plays at the desktop's pace, a level in 72 s, or, for
the case that plays level after level, the quick game's folder, the same files
but for a program whose polls cost nothing, a level in seconds. It opens the
game in a browser of its own: headless Chromium with its sound into a
private PulseAudio, or Firefox on a private Xvfb. The view is compared with the
same pages as the desktop's window, pixel for pixel: at 1280 x 800 for the
title, at 640 x 400 for the cases that check what the game does.
"""

import os
import subprocess
import sys
import tempfile
import time

from quellmarch_tests.browser import (FULL_VIEW, PLAY_LIMIT, SMALL_VIEW, BrowserGame, Run, WebServer, leave_banner,
                                      leave_title, reach_banner, reach_play, reach_title, start_browser,
                                      telling_on_failure, unpack_game)
from quellmarch_tests.cases import StartAgain, check, main, required_options
from quellmarch_tests.daemons import Daemons, wait_until
from quellmarch_tests.desktops import COUNTDOWN_PLAY, cases_of, key_alone_ends_both_waits
from quellmarch_tests.page import (LEVEL_COMPLETE, PROMPT_SCREENS, PageData, banner_page, differences,
                                   is_play, page_of, shows_banner, time_left, title_page)
from quellmarch_tests.sound import PulseServer

LARGEST_SOUND_BYTES = 600 * 44100 * 2 * 2  # its samples decoded, 16-bit stereo
NO_WEB_AUDIO = "delete window.AudioContext; delete window.webkitAudioContext;"
NO_WEB_AUDIO_SAYS = "(In a browser: the page found no Web Audio.)"
GAME_ENDED_SAYS = "The game has ended.\nReload the page to play again."
TAB_STOP = 8  # a Tab at a prompt types spaces up to the next multiple of 8 typed characters
PROMPT_ROWS = 5  # the victory screen's prompt is on its fifth row: its first line wraps
CLOSE_LIMIT = 20  # seconds for a closed tab's game to end
SHARE_SPAN = 2  # seconds over which the browser's share of a core is measured
IDLE_SHARE = 0.1  # of a core at most for the whole browser once the game's tab and its workers are gone
# Of a core at most for the game's thread once its tab is gone, and more than that in play, or the check
# after the close could not tell that it stopped. Paced, the thread sleeps most of the time: it used 0.075 to
# 0.10 of a core in play here, in both browsers, less than IDLE_SHARE lets the whole browser use.
IDLE_THREAD_SHARE = 0.02
# Seconds for a level of the quick game to end at a prompt with the player idle: its 180 000 frames took
# 5 s alone here, 6 s on two cores beside another case: about 30 000 frames a second.
LEVEL_LIMIT = 30
# Each key's keydown as it reached the window, after the page's own handlers on the document.
RECORD_KEYS = ("window.qmKeys = []; window.addEventListener('keydown', e => "
               "window.qmKeys.push([e.key, e.defaultPrevented]));")

def case_title(run):
    """The title, pixel for pixel at 1280 x 800, on a cross-origin isolated page."""
    shown_by = reach_title(run)
    # An upper bound: the looks for the title come some tenths of a second apart.
    print(f"the title showed within {shown_by / 1000:.1f} s of the navigation")
    check(run.browser.evaluate("crossOriginIsolated") is True, "the page is not cross-origin isolated")


def desktop_case(case):
    """A case of the desktops' table, the page standing for the desktop (browser.Run) and for its game."""
    return lambda run: case(run, run.game, run.data)


def case_shift_alone(run):
    key_alone_ends_both_waits(run.game, run.data, "Shift_L")
    run.close_game(run.game)


def prompt_on(data, page):
    """The screen's first row and the row of its prompt when the page shows a prompt, else None."""
    if page is None:
        return None
    rows = [data.text_row(page, row) for row in range(1, PROMPT_ROWS + 1)]
    prompts = [number for number, text in enumerate(rows, 1) if text.startswith("? ")]
    return (rows[0], prompts[-1]) if prompts and rows[0].startswith(PROMPT_SCREENS) else None


def play_or_last_prompt(run):
    """True in play; the screen and its prompt's row once a prompt other than a level's end shows; else None.
    A level's pause is ended with a key rather than waited out. The first level's shows its banner; the later
    levels' print theirs unseen, and the view goes on showing the answered level-complete screen until the
    level's first frame. A key pressed before the pause begins is only queued, so the key is pressed again
    at each look until play shows; the spaces queued meanwhile go to the level's first polls, which they do
    not steer."""
    page = page_of(run.data, run.game.capture())
    if is_play(run.data, page):
        return True
    shown = prompt_on(run.data, page)
    if shows_banner(run.data, page) or (shown and shown[0].startswith(LEVEL_COMPLETE)):
        run.game.keys("space")
        return None
    return shown


def next_prompt(run):
    """Plays on, the player idle, until the level ends at a prompt. The sixth level's prompt leads to the
    victory screen's at once, with no banner and no play; in the quick game, the sun of a later level can
    strike within a tenth of a second, before any look shows play."""
    found = wait_until(lambda: play_or_last_prompt(run), PLAY_LIMIT + 8,
                       "neither play nor the last screen after the banner's pause")
    if found is not True:
        return found
    # One step left: a player placed on a wormhole mouth would jump back and forth, two cues a frame.
    run.game.keys("a")
    began = time.monotonic()
    shown = wait_until(lambda: prompt_on(run.data, page_of(run.data, run.game.capture())), LEVEL_LIMIT,
                       "no prompt at the end of the level", pause=0.5)
    print(f"{shown[0].rstrip()!r} after {time.monotonic() - began:.0f} s of play")
    return shown


def case_prompt_to_the_end(run):
    """At the first prompt Backspace and Tab edit the line and do nothing of the browser's own; answered, the
    prompts lead level by level to the killed or victory screen, whose answer shows the ended page. Run on the
    quick game, whose levels last seconds."""
    reach_banner(run)
    address, focus = run.browser.evaluate("location.href"), run.browser.evaluate("document.activeElement.tagName")
    run.game.keys("space")
    screen, row = next_prompt(run)
    def prompt_row():
        return run.data.text_row(page_of(run.data, run.game.capture()), row).rstrip()

    # A key of play that no poll took, as the sun struck or the level ended, stays queued and is typed here.
    before = prompt_row()
    check(before.startswith("? ") and before.endswith("?"), f"the prompt's row reads {before!r}")
    run.browser.evaluate("window.qmKeys = []")
    run.game.keys("a", "b", "BackSpace", "Tab")
    # What was typed and "a", spaces up to the next tab stop, then the cursor's inverted cell.
    typed = before[2:-1] + "a"
    expected = "? " + typed.ljust((len(typed) // TAB_STOP + 1) * TAB_STOP) + "?"
    wait_until(lambda: prompt_row() == expected, 6, f"the prompt's row never read {expected!r}")
    seen = run.browser.evaluate("JSON.stringify(window.qmKeys.slice(2))")
    check(seen == '[["Backspace",true],["Tab",true]]', f"the keys reached the window as {seen}, "
                                                       "expected Backspace and Tab kept from the browser")
    check(run.browser.evaluate("location.href") == address, "the page left its address")
    check(run.browser.evaluate("document.activeElement.tagName") == focus, "Tab moved the focus")
    while screen.startswith(LEVEL_COMPLETE):
        run.game.keys("Return")
        screen, row = next_prompt(run)
    print(f"the last screen: {screen.rstrip()!r}")
    run.game.keys("Return")
    message = wait_until(run.game.message, PLAY_LIMIT, "the page never showed that the game ended")
    check(message == GAME_ENDED_SAYS, f"the page says {message!r}, expected {GAME_ENDED_SAYS!r}")


def case_no_web_audio(run):
    """Without Web Audio the page says so, as the launcher does for status 111, and the game never starts."""
    message = wait_until(run.game.message, 60, "the page explained nothing")
    check(NO_WEB_AUDIO_SAYS in message, f"the page says {message!r}")
    check(differences(run.data, run.game.capture(), title_page(run.data)), "the title shows without Web Audio")


def case_without_isolation_headers(run):
    """Served without the two headers, the page isolates itself through its service worker and the game runs."""
    # The page reloads itself once its worker controls it: a question asked while the browser
    # swaps the documents is never answered, so the tests asks only once the new page runs.
    wait_until(lambda: run.server.requested("page.js") >= 2, 30, "the page never loaded again under its worker")
    case_title(run)
    check(run.server.requested("sw.js"), "the page never fetched its service worker")
    check(run.browser.evaluate("navigator.serviceWorker.controller !== null"), "no service worker controls the page")
    reach_play(run)


def countdown_below(run, value):
    """The page once a look shows play with the countdown below value, else None."""
    page = page_of(run.data, run.game.capture())
    return page if is_play(run.data, page) and time_left(run.data, page) < value else None


def case_closing_tab(run):
    """Closing the tab in play ends the game: its thread, which ran while the countdown fell, runs no more, the
    browser falls idle and, in Chromium, whose sound goes to the test's own server, the game's sound stream
    leaves that server."""
    first = time_left(run.data, reach_play(run))
    began = time.monotonic()
    # The countdown falls every 600 frames, a quarter of a second at the desktop's pace.
    page = wait_until(lambda: countdown_below(run, first), COUNTDOWN_PLAY, f"the countdown stayed at {first}")
    print(f"the countdown first fell after {time.monotonic() - began:.2f} s of play")
    pulse = getattr(run.browser, "pulse", None)
    if pulse:
        check(pulse.sink_inputs(), "the game's sound never reached the server")
    before = time_left(run.data, page)
    busy, threads = run.browser.cpu_shares(SHARE_SPAN)
    page = page_of(run.data, run.game.capture())
    if not is_play(run.data, page):
        # Rare: the sun, roaming straight to the player's room, can strike after a second and a half of play.
        raise StartAgain(f"play ended while the browser's share was measured: {run.data.text_row(page, 1)!r}")
    after = time_left(run.data, page)
    check(after < before, f"the countdown stayed at {before} over {SHARE_SPAN} s: the game does not play")
    # The game's thread is the busiest of the page's workers: the others mostly wait.
    workers = {thread: used for thread, used in threads.items() if thread[2] == run.browser.worker_thread}
    check(workers, f"no thread named {run.browser.worker_thread!r} ran in play: {sorted(threads)[:8]}")
    game_thread = max(workers, key=workers.get)
    playing = workers[game_thread]
    check(playing > IDLE_THREAD_SHARE, f"the page's busiest worker used {playing:.3f} of a core in play")
    print(f"in play (the countdown from {before} to {after}) the browser used {busy:.2f} of a core, "
          f"the game's thread {playing:.3f}")
    run.browser.close_page()
    deadline = time.monotonic() + CLOSE_LIMIT
    while True:
        share, threads = run.browser.cpu_shares(SHARE_SPAN)
        left = threads.get(game_thread, 0.0)
        if share <= IDLE_SHARE and left <= IDLE_THREAD_SHARE:
            break
        check(time.monotonic() < deadline, f"after the tab closed the browser still used {share:.2f} of a core, "
                                           f"the game's thread {left:.3f}")
    print(f"once the tab closed: the browser {share:.2f} of a core, the game's thread {left:.3f}")
    # Chromium closes its sound stream some 5 s after the page's audio ends, so it is awaited last.
    if pulse:
        wait_until(lambda: not pulse.sink_inputs(), max(0.0, deadline - time.monotonic()),
                   "the game's sound stayed on the server")


def write_largest_sound(path):
    """The longest sound the game accepts, 600 s of stereo at 44 100 Hz, at the encoder's highest quality."""
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-C", "10", path, "synth", "600", "whitenoise",
                    "vol", "0.5"], check=True, timeout=300)


def case_largest_sound(run):
    """The page's memory grows to hold the longest sound decoded, and the game plays on with it."""
    # The sounds are opened after the title's key, before the banner; a minute of decoding is ample.
    reach_title(run)
    leave_title(run)
    run.game.wait_for_page(banner_page(run.data), timeout=60)
    grown = run.browser.evaluate("wasmMemory.buffer.byteLength")
    print(f"the page's memory: {grown / 2**20:.0f} MiB")
    check(grown >= LARGEST_SOUND_BYTES, f"the memory grew only to {grown} bytes: the sound was not decoded")
    leave_banner(run)
    check(run.game.message() is None, f"the page says {run.game.message()!r}")


# How each case is set up: the browsers it runs in, and what differs from a plain run of the shipped zip.
# Beside them, each browser runs the desktops' cases that desktops.NOT_RUN does not rule out for it.
CASE_SETUPS = {
    "title": (case_title, ("chromium", "firefox"), {"view": FULL_VIEW}),
    "shift_alone": (case_shift_alone, ("chromium", "firefox"), {}),
    # Whole levels, in the quick game: six at the desktop's pace would take 7 minutes.
    "prompt_to_the_end": (case_prompt_to_the_end, ("chromium", "firefox"),
                          {"before_page": RECORD_KEYS, "quick": True}),
    "no_web_audio": (case_no_web_audio, ("chromium", "firefox"), {"before_page": NO_WEB_AUDIO}),
    "without_isolation_headers": (case_without_isolation_headers, ("chromium", "firefox"), {"isolation": False}),
    "largest_sound": (case_largest_sound, ("chromium",), {"sun_sound": write_largest_sound}),
    "closing_tab": (case_closing_tab, ("chromium", "firefox"), {}),
}
CASES = {f"{name}_{browser}": (case, browser, setup)
         for name, (case, browsers, setup) in CASE_SETUPS.items() for browser in browsers}
CASES.update({f"{name}_{browser}": (desktop_case(case), browser, {})
              for browser in ("chromium", "firefox") for name, case in cases_of(browser).items()})


def run(args):
    case, kind, setup = CASES[args.case]
    data = PageData(args.repo)
    with tempfile.TemporaryDirectory(prefix="qm_web_") as directory, Daemons() as daemons:
        folder = unpack_game(args.quick_game if setup.get("quick") else args.game,
                             os.path.join(directory, "game"))
        if "sun_sound" in setup:
            setup["sun_sound"](os.path.join(folder, "sounds", "sun.ogg"))
        server = daemons.start(WebServer(args.repo, folder, setup.get("isolation", True)))
        # Chromium's sound goes to a server of the case's own, whose stream the closing-tab case watches.
        browser = start_browser(kind, daemons, pulse=daemons.start(PulseServer()) if kind == "chromium" else None,
                                view=setup.get("view", SMALL_VIEW))
        if "before_page" in setup:
            browser.run_before_page(setup["before_page"])
        browser.open(server.url)
        with telling_on_failure(browser, server):
            case(Run(BrowserGame(browser, data), browser, server, data))


if __name__ == "__main__":
    sys.exit(main(CASES, run, required_options("--game", "--quick-game", "--repo")))
