#!/usr/bin/python3
"""End-to-end tests of the browser game's sound, recorded from the sound server the browser plays into.

Usage: browser_sound_tests.py CASE --game ZIP_OR_FOLDER --capture WAVE_CAPTURE_JS --repo REPO
CASE is one of the names in CASES below, each NAME_BROWSER.
Each case starts a private PulseAudio with a null sink and a browser that plays
into it (headless Chromium, or Firefox on a private Xvfb), and serves a fresh
copy of the game with the capture page beside it: capture.html?sound=NAME runs
wave_capture, the desktop's program built on the game's own sound device for
the browser, on sounds/NAME after a key. The sink's monitor is recorded with
parecord and read back with the desktop sound tests' analysis.
"""

import json
import os
import shutil
import sys
import tempfile

from quellmarch_tests.browser import (PAGE_LOAD_LIMIT, SMALL_VIEW, BrowserGame, Run, WebServer, reach_play,
                                      start_browser, telling_on_failure, unpack_game)
from quellmarch_tests.cases import check, main, required_options
from quellmarch_tests.daemons import Daemons, wait_until
from quellmarch_tests.page import PageData
from quellmarch_tests.sound import GAME_CUES, MonitorRecording, PulseServer, check_cue, sounding_windows

CAPTURE_PAGE = ("capture.html", "capture.js")
# Chromium's output buffer in frames, 46 ms at 44 100 Hz: with its default of
# about 10 ms, a stream that a busy machine keeps waiting leaves silence inside a cue.
CHROMIUM_AUDIO_BUFFER = 2048
# Firefox's Web Audio renders in blocks of this many frames, 512 by default, for the same reason.
FIREFOX_AUDIO_PREFERENCES = {"media.cubeb_latency_msg_frames": 2048}
CUE_LIMIT = 60  # seconds from the key to the program's end, on a loaded machine: the longest cue lasts 1 s
HUM = "sun.ogg"
NO_SUCH_FILE = 1  # wave_capture's status for a file it cannot play


class SoundRun(Run):
    """A case's game, browser and server, with the sound server and a folder for the recordings."""

    def __init__(self, game, browser, server, data, pulse, directory):
        super().__init__(game, browser, server, data)
        self.pulse, self.directory = pulse, directory


def served_folder(args, directory, leave_out):
    """The game's files with the capture page and wave_capture beside them, without the paths in leave_out."""
    folder = unpack_game(args.game, os.path.join(directory, "game"), leave_out)
    here = os.path.dirname(os.path.abspath(__file__))
    for name in CAPTURE_PAGE:
        shutil.copy(os.path.join(here, name), folder)
    program = os.path.splitext(args.capture)[0]
    for suffix in (".js", ".wasm", ".worker.js"):
        shutil.copy(program + suffix, folder)
    return folder


def capture_state(browser):
    """The capture page's [state, exit status, text], or None while another document is shown."""
    found = browser.evaluate("(() => { const s = document.getElementById('status');"
                             " return JSON.stringify(s && location.pathname.endsWith('/capture.html')"
                             " ? [s.dataset.state, s.dataset.exit, s.textContent] : null); })()")
    return json.loads(found)


def capture_state_once(browser, settled):
    """The capture page's state once settled(its name) holds, else None."""
    found = capture_state(browser)
    return found if found and settled(found[0]) else None


def capture(run, name):
    """Runs wave_capture once on sounds/NAME in the capture page while the sink's monitor is recorded.
    Returns the program's exit status and the recorded left and right samples."""
    run.browser.open(f"{run.server.url}capture.html?sound={name}")
    state = wait_until(lambda: capture_state_once(run.browser, lambda state: state != "loading"), PAGE_LOAD_LIMIT,
                       f"the capture page for {name} never loaded")
    check(state[0] == "waiting", f"the capture page for {name}: {state[2]!r}")
    path = os.path.join(run.directory, f"recording-{len(os.listdir(run.directory))}.raw")
    with MonitorRecording(run.pulse, path) as recording:
        run.browser.press("space")  # the user's action after which Web Audio may sound
        state = wait_until(lambda: capture_state_once(run.browser, lambda state: state in ("ended", "aborted")),
                           CUE_LIMIT, f"wave_capture once {name} never ended")
    check(state[0] == "ended", state[2])
    return int(state[1]), recording.channels()


def played(run, name):
    """The recording of sounds/NAME, which wave_capture played to its end."""
    status, channels = capture(run, name)
    check(status == 0, f"wave_capture once {name}: status {status}")
    return channels


def sound_file(run, name):
    return os.path.join(run.server.folder, "sounds", name)


def check_played_cue(run, name):
    """sounds/NAME reaches the sound server as it is in its file: length, pitch, level, centre.

    A browser opens a new output stream for each page's audio, and on a busy
    machine the stream's first tens of milliseconds can come out as silence
    inside the cue: such a recording is taken once more, as Wine's is."""
    check_cue(name, sound_file(run, name), lambda: played(run, name), retake_dropouts=True)


def case_game_cues(run):
    """Each of the four cues reaches the sound server as it is in its file."""
    for name in GAME_CUES:
        check_played_cue(run, name)


def case_without_sun_sound(run):
    """A missing sun.ogg leaves only the hum out: the page asks for it, is told no, and the game plays;
    on the same site the hum's file plays nothing while the other cues still sound."""
    run.browser.open(run.server.url)
    reach_play(run)
    check(run.server.requested(f"sounds/{HUM}"), f"the page never asked for {HUM}")
    check(run.game.message() is None, f"the page says {run.game.message()!r}")
    status, (left, right) = capture(run, HUM)
    check(status == NO_SUCH_FILE, f"wave_capture once {HUM} without the file: status {status}, "
                                  f"expected {NO_SUCH_FILE}")
    heard = sounding_windows(left, right)
    check(not heard, f"without {HUM}, {len(heard) * 10} ms sound, from {heard[:1]}0 ms into the recording")
    for name in (name for name in GAME_CUES if name != HUM):
        check_played_cue(run, name)


# How each case is set up: the browsers it runs in, and the game's files it leaves out.
CASE_SETUPS = {
    "game_cues": (case_game_cues, ("chromium", "firefox"), ()),
    "without_sun_sound": (case_without_sun_sound, ("chromium", "firefox"), (f"sounds/{HUM}",)),
}
CASES = {f"{name}_{browser}": (case, browser, leave_out)
         for name, (case, browsers, leave_out) in CASE_SETUPS.items() for browser in browsers}


def run(args):
    case, kind, leave_out = CASES[args.case]
    args.capture = os.path.abspath(args.capture)
    data = PageData(args.repo)
    with tempfile.TemporaryDirectory(prefix="qm_web_sound_") as directory, Daemons() as daemons:
        folder = served_folder(args, directory, leave_out)
        server = daemons.start(WebServer(args.repo, folder))
        pulse = daemons.start(PulseServer())
        recordings = os.path.join(directory, "recordings")
        os.makedirs(recordings)
        browser = start_browser(kind, daemons, pulse, chromium_flags=[f"--audio-buffer-size={CHROMIUM_AUDIO_BUFFER}"],
                                firefox_preferences=FIREFOX_AUDIO_PREFERENCES, view=SMALL_VIEW)
        with telling_on_failure(browser, server, ("the sound server", pulse)):
            case(SoundRun(BrowserGame(browser, data), browser, server, data, pulse, recordings))


if __name__ == "__main__":
    sys.exit(main(CASES, run, required_options("--game", "--capture", "--repo")))
