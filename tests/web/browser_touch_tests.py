#!/usr/bin/python3
"""End-to-end tests of the browser game on touch screens, with Web Audio started late, with its WebGL
context lost, and after its end.

Usage: browser_touch_tests.py CASE --game ZIP_OR_FOLDER --quick-game FOLDER --repo REPO --output-folder DIR
CASE is one of the names in CASES below, each NAME_chromium or NAME_firefox.
Each case serves a fresh copy of the game (tools/web/serve.py) and opens it in a
browser of its own, as browser_tests.py does; the touch cases make the browser's
page a touch screen (quellmarch_tests.touch) and play with fingers on the pad and
the picture. The picture, the canvas's part of the view, is compared with the
desktop's pages pixel for pixel. Screenshots of the pad's layouts are written to
the output folder, one folder per case.
"""

import os
import sys
import tempfile
import time

from quellmarch_tests.browser import (SMALL_VIEW, BrowserGame, Chromium, Run, WebServer, leave_banner, leave_title,
                                      reach_play, reach_title, start_browser, telling_on_failure, unpack_game)
from quellmarch_tests.cases import StartAgain, check, main, required_options
from quellmarch_tests.daemons import Daemons, wait_until
from quellmarch_tests.desktops import PAUSE_LIMIT
from quellmarch_tests.game import steer_right
from quellmarch_tests.page import (MAGENTA, PROMPT_SCREENS, PageData, banner_page, check_cross_box, cross_centre,
                                   differences, is_play, page_of, shows_prompt_screen, title_page)
from quellmarch_tests.sound import MonitorRecording, PulseServer, sounding_windows
from quellmarch_tests.touch import (ESCAPE, LANDSCAPE, PAD_KEYS, PORTRAIT, RECORD_AUDIO, RECORD_FRAMES,
                                    RECORD_FULL_SCREEN, RECORD_PRESSES, REPEAT_DELAY, REPEAT_EVERY, TouchGame,
                                    audio_states, centre, gesture, overlap, pad_button, pad_shown, pinch, press_key,
                                    rect, save_screenshot, screenshot_on_failure, start_phone, tap, two_fingers)

BOTH = ("chromium", "firefox")
HOLD = 2.0  # seconds a button is held
SECOND_FINGER = 0.3  # seconds after the first that a second finger comes down, within the first's repeat delay
# How late a browser's timer may fire on a loaded machine, in ms; each repeat is timed from the first press.
TIMER_SLACK_MS = 30
CROSS_LIMIT = 5  # seconds for the cross to reach where the presses take it
PROMPT_LIMIT = 60  # seconds of the quick game's play, the player idle, before a level ends at its prompt
PROMPT_LOOK_PAUSE = 0.5  # seconds between two looks for a prompt
END_LIMIT = 10  # seconds from the last answer to the page's word that the game has ended
GAME_ENDED_SAYS = "The game has ended.\nReload the page to play again."
NO_WEB_AUDIO_SAYS = "(In a browser: the page found no Web Audio.)"
SHARE_SPAN = 2  # seconds over which the browser's share of a core is measured
IDLE_SHARE = 0.1  # of a core at most for a browser whose page has nothing left to do
IDLE_LIMIT = 20  # seconds for the browser's share to fall once the game has ended
AUDIO_LIMIT = 5  # seconds for a resumed audio context to run


class TouchRun(Run):
    """A case's game, browser, server and page data, with the sound server (or None), the folder of its
    screenshots and a folder of its own for scratch files."""

    def __init__(self, game, browser, server, data, pulse, output, scratch):
        super().__init__(game, browser, server, data)
        self.pulse, self.output, self.scratch = pulse, output, scratch


def tap_ends_the_pause(run):
    """A tap at the banner brings play well before the pause's end."""
    return leave_banner(run, "space", PAUSE_LIMIT)


def check_pad_beside(run, picture):
    """Every button of the pad lies clear of the picture."""
    for key in PAD_KEYS + ("Return",):
        button = pad_button(run.browser, key)
        check(button and not overlap(button, picture), f"the {key} button {button} covers the picture {picture}")


def check_layout(run, where, name):
    """At the title, with the pad shown: the picture lies where the layout puts it, the pad clear of it; a
    screenshot of the view is kept as name."""
    reach_title(run)
    check(pad_shown(run.browser), "the touch screen's page shows no pad")
    picture = rect(run.browser, "#canvas")
    check(picture == where, f"the picture lies at {picture}, not at {where}")
    check_pad_beside(run, picture)
    save_screenshot(run.browser, run.output, name)


def case_pad_play(run):
    """In landscape the picture, in the middle, is exact, and the pad lies beside it. A tap on the picture
    ends the title's wait and asks for full screen within the tap's activation, another ends the banner's
    pause, and five taps on the right button move the cross five pixels right."""
    check_layout(run, (160, 0, 640, 400), "landscape-title")  # in the middle, at full height
    leave_title(run)
    run.game.wait_for_page(banner_page(run.data))
    asked = run.browser.evaluate("JSON.stringify(window.qmFullScreen)")
    check(asked == "[true]", f"full screen was asked {asked} (each: within an activation), not once within one")
    # Firefox on the tests' Xvfb refuses every full-screen request, a key's and a click's too.
    if isinstance(run.browser, Chromium):
        wait_until(lambda: run.browser.evaluate("document.fullscreenElement !== null"), 5,
                   "the browser never showed the page in full screen")
    page = tap_ends_the_pause(run)
    if not is_play(run.data, page):
        raise StartAgain(f"the level was over before a screenshot showed its play: {run.data.text_row(page, 1)!r}")
    steer_right(run.game, run.data, page)
    presses = [press[0] for press in run.game.presses()]
    check(presses == ["Shift", "Shift"] + ["d"] * 5, f"the taps pressed {presses}")


def cross_reaches(run, wanted):
    """Waits for the cross at wanted; starts again if play ends first."""
    def there():
        page = page_of(run.data, run.game.capture())
        if shows_prompt_screen(run.data, page):
            raise StartAgain(f"play ended before the cross reached {wanted}: {run.data.text_row(page, 1)!r}")
        return page if is_play(run.data, page) and cross_centre(page) == wanted else None
    check_cross_box(wait_until(there, CROSS_LIMIT, f"the cross never reached {wanted}"), wanted)


def expected_presses(held_ms):
    """The presses of a key held that long: one, then one at the delay and one at each period after it."""
    if held_ms < REPEAT_DELAY * 1000:
        return 1
    return 2 + int((held_ms - REPEAT_DELAY * 1000) // (REPEAT_EVERY * 1000))


def case_pad_hold(run):
    """The right button held 2 s presses d, again after 660 ms and then 25 times a second; the finger slid
    onto the down button switches to x. The cross moves right by every d and down by the x."""
    page = reach_play(run)
    if MAGENTA in page:
        raise StartAgain("the player started on a wormhole mouth, which any step leaves")
    start = cross_centre(page)
    run.browser.evaluate("window.qmPresses = []")
    right, down = (centre(pad_button(run.browser, key)) for key in ("d", "x"))
    gesture(run.browser, [(*right, HOLD), (*down, 0.2)])
    presses = run.game.presses()
    keys = [press[0] for press in presses]
    rights = [press for press in presses if press[0] == "d"]
    check(keys == ["d"] * len(rights) + ["x"], f"the finger pressed {keys}")
    check([press[2] for press in presses] == [False] + [True] * (len(rights) - 1) + [False],
          "only the held key's repeats are marked as repeats")
    first, slid = rights[0][3], presses[-1][3]
    for number, press in enumerate(rights[1:]):
        due = first + REPEAT_DELAY * 1000 + number * REPEAT_EVERY * 1000
        check(due - 1 <= press[3] <= due + TIMER_SLACK_MS,
              f"repeat {number + 1} came {press[3] - first:.0f} ms after the press, due at {due - first:.0f} ms")
    wanted_count = expected_presses(slid - first)
    check(abs(len(rights) - wanted_count) <= 1,
          f"held {slid - first:.0f} ms, d was pressed {len(rights)} times, expected {wanted_count}")
    print(f"held {slid - first:.0f} ms: d pressed {len(rights)} times (1 + {len(rights) - 1} repeats), then x once")
    cross_reaches(run, (start[0] + len(rights), start[1] + 1))
    # With d held, a second finger on the up button: as on a keyboard, only the key pressed last repeats.
    run.browser.evaluate("window.qmPresses = []; window.qmLifts = []")
    two_fingers(run.browser, right, centre(pad_button(run.browser, "w")), SECOND_FINGER, HOLD / 2)
    presses = run.game.presses()
    keys = [press[0] for press in presses]
    ups = [press for press in presses if press[0] == "w"]
    held = min(run.game.lifts()) - ups[0][3] if ups else 0
    check(keys == ["d"] + ["w"] * len(ups) and abs(len(ups) - expected_presses(held)) <= 1 and len(ups) > 1,
          f"d held, then w held {held:.0f} ms beside it, pressed {keys}")


def prompt_shown(run, seen):
    """The page when it shows a prompt screen; taps on the picture end any banner's pause on the way. The
    first row of each other page is put in seen."""
    page = page_of(run.data, run.game.capture())
    if shows_prompt_screen(run.data, page):
        return page
    seen.append(run.data.text_row(page, 1).rstrip() if page else None)
    if page is not None and not is_play(run.data, page):
        run.game.keys("space")
    return None


def play_to_the_end(run):
    """Plays the quick game on to its end, the player idle but off any wormhole mouth (leave_the_mouth): each
    banner's pause is ended with a tap on the picture and each prompt answered with the Enter button, up to
    the killed or victory screen's, whose answer ends the game. Returns the first rows of the screens
    answered."""
    screens, seen = [], []
    while True:
        # A level lasts seconds: looks less often leave the game more of the processor.
        page = wait_until(lambda: run.game.message() or prompt_shown(run, seen), PROMPT_LIMIT,
                          f"no prompt came after {screens}; the picture's first rows were {seen[-3:]}",
                          pause=PROMPT_LOOK_PAUSE)
        if isinstance(page, str):
            return screens
        screen = run.data.text_row(page, 1).rstrip()
        screens.append(screen)
        run.game.keys("Return")
        page = wait_until(lambda: run.game.message() or answered(run, screen), END_LIMIT,
                          f"the Enter button did not answer {screen!r}")
        if not isinstance(page, str):
            leave_the_mouth(run, page)


def answered(run, screen):
    """The first page after the answered screen, else None. The next level prints its banner unseen, and the
    view shows the answered screen until the level's first frame: a tap at each look ends the banner's pause
    (a tap before the pause begins is only queued, and one at the answered prompt types nothing)."""
    page = page_of(run.data, run.game.capture())
    if page is not None and run.data.text_row(page, 1).rstrip() != screen:
        return page
    run.game.keys("space")
    return None


def leave_the_mouth(run, page):
    """Given a level's first page of play: a player placed on a wormhole mouth, whose circle the page then
    shows, is taken off it with one step left. Left there, the idle player jumps between the mouths twice a
    frame, each jump a cue decoded afresh whose OpenAL calls each wait for the page's main thread: the quick
    game then plays some 170 times slower, in either browser, and its level outlasts the look for its prompt."""
    if is_play(run.data, page) and MAGENTA in page:
        print("the player started on a wormhole mouth: one step left takes it off")
        run.game.keys("a")


def case_to_the_end(run):
    """Escape pressed first, at the title, starts no Web Audio; the tap that ends the banner's pause does,
    and the game's stream runs on the sound server. A context suspended later, as when the player switches
    apps, stays so at Escape and runs again at the next tap. The quick game, whose levels end within seconds,
    is then played to its end, the player idle but off any wormhole mouth: the Enter button answers every
    prompt, up to the killed or victory screen's, and the sun's hum, which sounds as the sun reaches the
    player's room, is heard. After the end the page asks for no more animation frames, the game's stream
    leaves the sound server, and the browser's share of a core falls to idle."""
    reach_title(run)
    leave_title(run, press=lambda: press_key(run.browser, ESCAPE))
    run.game.wait_for_page(banner_page(run.data))
    # The autoplay rule is the browser's: where it would let the page sound at once, the case shows nothing.
    check(audio_states(run.browser) == ["suspended"], f"after Escape the audio is {audio_states(run.browser)}")
    with MonitorRecording(run.pulse, os.path.join(run.scratch, "play.raw")) as recording:
        leave_the_mouth(run, tap_ends_the_pause(run))
        wait_until(lambda: audio_states(run.browser) == ["running"], AUDIO_LIMIT,
                   f"after Escape, then a tap, the audio is {audio_states(run.browser)}")
        check(run.pulse.sink_inputs(), "the game's sound stream is not on the server")
        run.browser.evaluate("window.qmAudio[0].suspend()")
        wait_until(lambda: audio_states(run.browser) == ["suspended"], AUDIO_LIMIT, "the audio never suspended")
        press_key(run.browser, ESCAPE)
        check(audio_states(run.browser) == ["suspended"], "Escape started the audio")
        run.game.keys("space")
        wait_until(lambda: audio_states(run.browser) == ["running"], AUDIO_LIMIT,
                   f"after a tap the suspended audio is {audio_states(run.browser)}")
        screens = play_to_the_end(run)
    heard = sounding_windows(*recording.channels())
    print(f"the Enter button answered {screens}; the cues sounded for {len(heard) * 10} ms")
    if not heard and not screens[-1].startswith(PROMPT_SCREENS[0]):
        raise StartAgain("the sun never reached the player's room, and no cue sounded")
    check(heard, "the sun killed the player, and its hum never reached the sound server")
    check(screens[-1].startswith(PROMPT_SCREENS[::2]), f"the last prompt answered was {screens[-1]!r}")
    message = run.game.message()
    check(message == GAME_ENDED_SAYS, f"the page says {message!r}")
    check(not pad_shown(run.browser), "the pad is still shown after the end")
    check_idle_after_end(run)


def check_idle_after_end(run):
    """The page asks for no animation frame, has no sound stream left, and its browser falls idle."""
    if run.pulse:
        wait_until(lambda: not run.pulse.sink_inputs(), IDLE_LIMIT, "the game's sound stayed on the server")
    frames = run.browser.evaluate("window.qmFrames")
    deadline = time.monotonic() + IDLE_LIMIT
    while (share := run.browser.cpu_shares(SHARE_SPAN)[0]) > IDLE_SHARE:
        check(time.monotonic() < deadline, f"the browser still used {share:.2f} of a core after the end")
    later = run.browser.evaluate("window.qmFrames")
    check(later == frames, f"the page asked for {later - frames} animation frames in {SHARE_SPAN} s after the end")
    print(f"after the end the browser used {share:.2f} of a core, with no animation frame")


def case_no_web_audio_end(run):
    """Ended at the start for want of Web Audio (status 111), the page asks for no animation frame and the
    browser falls idle."""
    message = wait_until(run.game.message, 60, "the page explained nothing")
    check(NO_WEB_AUDIO_SAYS in message, f"the page says {message!r}")
    check_idle_after_end(run)


def case_portrait(run):
    """In portrait the picture is on top at the view's full width, exact, and the pad below it. A finger's
    drag and a pinch neither scroll nor zoom the page, and the page opens no context menu."""
    check_layout(run, (0, 0, 640, 400), "portrait-title")  # on top, at full width
    # Below the picture, between the pad's halves: a key pressed alone, wherever the finger drags after.
    pad, enter = rect(run.browser, "#pad"), rect(run.browser, "#enter")
    between = round((pad[0] + pad[2] + enter[0]) / 2), round(enter[1] + enter[3] / 2)
    leave_title(run, press=lambda: gesture(run.browser, [(*between, 0.1), (between[0], 500, 0.1)]))
    run.game.wait_for_page(banner_page(run.data))
    pinch(run.browser, (320, 200), 100, 400)
    view = run.browser.evaluate("JSON.stringify([scrollX, scrollY, visualViewport.scale])")
    check(view == "[0,0,1]", f"the page scrolled or zoomed under the fingers: [x, y, scale] {view}")
    menu = run.browser.evaluate("(() => { const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});"
                                " document.getElementById('canvas').dispatchEvent(e); return e.defaultPrevented; })()")
    check(menu is True, "the page lets a context menu open over the picture")
    rules = run.browser.evaluate("(s => JSON.stringify([s.touchAction, s.userSelect]))"
                                 "(getComputedStyle(document.documentElement))")
    check(rules == '["none","none"]', f"the page's [touch-action, user-select] are {rules}")
    # Each finger of the pinch was a key pressed alone, which ended the banner's pause; the picture, unzoomed,
    # still shows some page of the game exactly.
    wait_until(lambda: page_of(run.data, run.game.capture()), 5, "after the pinch the picture shows no page")


def case_desktop_without_pad(run):
    """On a desktop with no touch screen the page shows no pad and the picture fills the view, exact; the
    first touch makes the pad appear."""
    reach_title(run)
    check(run.browser.evaluate("navigator.maxTouchPoints") == 0, "the desktop reports a touch screen")
    check(not pad_shown(run.browser), "the pad shows on a desktop without a touch screen")
    leave_title(run)
    run.game.wait_for_page(banner_page(run.data))
    check(not pad_shown(run.browser), "the pad shows after a key")
    if isinstance(run.browser, Chromium):
        run.browser.connection.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    tap(run.browser, (320, 240))
    wait_until(lambda: pad_shown(run.browser), 5, "the first touch did not show the pad")


LOSE = "window.qmContext = document.getElementById('canvas').getContext('webgl');" \
       " window.qmLose = qmContext.getExtension('WEBGL_lose_context');"


def lose_context(run):
    run.browser.evaluate(LOSE + " qmLose.loseContext()")
    wait_until(lambda: run.browser.evaluate("qmContext.isContextLost()"), 5, "the context was never lost")


def restore_context(run):
    run.browser.evaluate("qmLose.restoreContext()")
    wait_until(lambda: not run.browser.evaluate("qmContext.isContextLost()"), 5, "the context never came back")


def case_context_lost(run):
    """A lost WebGL context comes back with the page it showed, exact, and with the page that came while
    it was lost; the game plays on and never notices."""
    reach_title(run)
    lose_context(run)
    wait_until(lambda: differences(run.data, run.game.capture(), title_page(run.data)), 5,
               "the title still showed with the context lost")
    restore_context(run)
    run.game.wait_for_page(title_page(run.data))
    # The title has shown for a while: the game waits for its key.
    lose_context(run)
    run.game.keys("space")
    restore_context(run)
    run.game.wait_for_page(banner_page(run.data))
    check(run.game.message() is None, f"the page says {run.game.message()!r}")
    page = tap_ends_the_pause(run)
    check(is_play(run.data, page) or shows_prompt_screen(run.data, page), "no play after the banner")


# How each case is set up: the browsers it runs in, and what differs from a plain run: a touch screen (the
# view's shape), the quick game, a sound server for Firefox too, and scripts run before the page's.
CASE_SETUPS = {
    "pad_play": (case_pad_play, BOTH, {"touch": LANDSCAPE, "before_page": RECORD_FULL_SCREEN}),
    "pad_hold": (case_pad_hold, BOTH, {"touch": LANDSCAPE}),
    "portrait": (case_portrait, BOTH, {"touch": PORTRAIT}),
    "to_the_end": (case_to_the_end, BOTH, {"touch": LANDSCAPE, "quick": True, "sound": True}),
    "desktop_without_pad": (case_desktop_without_pad, BOTH, {}),
    "context_lost": (case_context_lost, BOTH, {}),
    "no_web_audio_end": (case_no_web_audio_end, BOTH,
                         {"before_page": "delete window.AudioContext; delete window.webkitAudioContext;"}),
}
CASES = {f"{name}_{browser}": (case, browser, setup)
         for name, (case, browsers, setup) in CASE_SETUPS.items() for browser in browsers}


def run(args):
    case, kind, setup = CASES[args.case]
    data = PageData(args.repo)
    output = os.path.join(os.path.abspath(args.output_folder), args.case)
    with tempfile.TemporaryDirectory(prefix="qm_touch_") as directory, Daemons() as daemons:
        folder = unpack_game(args.quick_game if setup.get("quick") else args.game, os.path.join(directory, "game"))
        server = daemons.start(WebServer(args.repo, folder))
        # Chromium's sound always goes to a server of the case's own, and Firefox's where the case listens.
        pulse = daemons.start(PulseServer()) if kind == "chromium" or setup.get("sound") else None
        view = setup.get("touch")
        browser = start_phone(kind, daemons, view, pulse) if view else start_browser(kind, daemons, pulse=pulse,
                                                                                       view=SMALL_VIEW)
        browser.run_before_page(RECORD_PRESSES + RECORD_FRAMES + RECORD_AUDIO + setup.get("before_page", ""))
        browser.open(server.url)
        game = (TouchGame if view else BrowserGame)(browser, data)
        with telling_on_failure(browser, server), screenshot_on_failure(browser, output):
            case(TouchRun(game, browser, server, data, pulse, output, directory))


if __name__ == "__main__":
    sys.exit(main(CASES, run, required_options("--game", "--quick-game", "--repo", "--output-folder")))
