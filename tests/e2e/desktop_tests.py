#!/usr/bin/python3
"""End-to-end tests of the real program on a desktop, and of the desktop's faults.

Usage: desktop_tests.py CASE --program QUELLMARCH --send-close SEND_CLOSE --repo REPOSITORY
CASE is one of the names in CASES below.

Each case starts a desktop of its own: a private Xvfb, openbox managing it with
Debian's stock configuration, and a private PulseAudio with a null sink that the
game reaches through OpenAL Soft's pulse backend. The window cases are the bare-X
ones under a window manager, which does full screen and Alt+F4 itself. The fault
cases take the sound server or the X server away while the game runs.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from harness import SCREEN_HEIGHT, SCREEN_WIDTH, Daemons, Failure, WindowManager, XServer, check, main
from sound_server import PulseServer
from window_harness import (ENDINGS, GAME_OPTIONS, STATES, Game, PageData, end_by_close_button, is_play, page_of,
                            reach_play, reach_title, steer_right)

X_GONE_LIMIT = 2.0         # seconds from the X server's end to the end of the program
X_GONE_STATUS = 1          # Xlib's own handler ends the program with exit(1)
COUNTDOWN_SLICE = 0.02     # seconds of play between two looks while waiting for the countdown
COUNTDOWN_PLAY = 20.0      # seconds of play within which the countdown must fall, sanitizer builds included
RUN_ON = 0.3               # seconds that the game plays on right after a fault, before it is looked at
SOUND_LOSS_LOG = re.compile(rb"AL lib: \(EE\) .*")  # what OpenAL Soft prints when its server goes away


class Desktop(Daemons):
    """The X server, the window manager and the sound server of one run."""

    def __init__(self, directory):
        self.directory = directory

    def __enter__(self):
        super().__enter__()
        with self.stack:
            self.x = self.start(XServer(self.directory))
            self.window_manager = self.start(WindowManager(self.x, self.directory))
            self.pulse = self.start(PulseServer(self.directory))
            self.stack = self.stack.pop_all()
        return self

    def start_game(self, arguments, data):
        return Game(self.x, arguments.program, arguments.repo, data, arguments.send_close,
                    environment=self.pulse.client_environment())


# ---------------------------------------------------------------- shared checks

def full_screen_state(game):
    return game.tool("xprop", "-id", game.window, "_NET_WM_STATE").stdout.decode()


def check_managed_full_screen(game):
    """openbox made the window full screen: the state it sets, and the whole screen at 0, 0."""
    deadline = time.monotonic() + 5
    while "_NET_WM_STATE_FULLSCREEN" not in full_screen_state(game) and time.monotonic() < deadline:
        time.sleep(0.05)
    check("_NET_WM_STATE_FULLSCREEN" in full_screen_state(game), f"window state: {full_screen_state(game)!r}")
    check(game.geometry() == (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT),
          f"the window lies at {game.geometry()}, not over the screen")


def check_sound_on_server(desktop):
    check(len(desktop.pulse.sink_inputs()) == 1,
          f"the game has no stream of its own on the sound server: {desktop.pulse.sink_inputs()}")


def check_stream_gone(desktop, timeout=1.0):
    """The game's stream leaves the sound server, which notices the closed connection in its own time."""
    deadline = time.monotonic() + timeout
    while desktop.pulse.sink_inputs():
        check(time.monotonic() < deadline, f"the game's stream is still on the sound server {timeout} s later")
        time.sleep(0.02)


def time_left(data, page):
    found = re.match(r"TIME LEFT: (\d+)", data.text_row(page, 1))
    check(found, f"row 1 reads {data.text_row(page, 1)!r}")
    return int(found.group(1))


def check_play_goes_on(game, data):
    """The frozen program is still in play: its countdown falls and its keys still steer the cross."""
    page = page_of(data, game.capture())
    check(is_play(data, page), "the window no longer shows play")
    before, start = time_left(data, page), time.monotonic()
    for _ in range(int(COUNTDOWN_PLAY / COUNTDOWN_SLICE)):
        game.run_slice(COUNTDOWN_SLICE)
        page = page_of(data, game.capture())
        if is_play(data, page) and time_left(data, page) < before:
            break
    else:
        raise Failure(f"the countdown stayed at {before}")
    print(f"the countdown fell from {before} to {time_left(data, page)} ({time.monotonic() - start:.2f} s)")
    start = time.monotonic()
    steer_right(game, data, page)
    print(f"the cross moved 5 pixels right ({time.monotonic() - start:.2f} s)")


def check_quiet_except_sound_loss(game):
    """The program printed nothing but OpenAL Soft's own lines about the lost server."""
    lines = game.output().splitlines()
    others = [line for line in lines if not SOUND_LOSS_LOG.fullmatch(line)]
    check(not others, f"the program printed: {others[:5]!r}")
    print(f"OpenAL Soft printed {len(lines)} line(s): {lines[:2]!r}")


# ---------------------------------------------------------------- window cases

def case_full_screen(desktop, game, data):
    reach_title(game, data)  # full size, then the title page pixel for pixel
    check_managed_full_screen(game)
    check_sound_on_server(desktop)
    end_by_close_button(game)
    check(game.output() == b"", f"the program printed: {game.output()[:300]!r}")


def ending_case(reach, end):
    """A bare-X ending under the window manager, which turns Alt+F4 into its own close request."""
    def run_case(desktop, game, data):
        reach(game, data)
        end(game)
        check(game.output() == b"", f"the program printed: {game.output()[:300]!r}")
    return run_case


# ---------------------------------------------------------------- faults

def sound_server_fault(number, restart):
    """The server ends by a signal during play, and maybe comes back: the game plays on silently."""
    def run(desktop, game, data):
        reach_play(game, data)
        check_sound_on_server(desktop)
        game.thaw()
        desktop.pulse.kill(number)
        time.sleep(RUN_ON)
        game.freeze()
        if restart:
            desktop.pulse.start()
            game.run_slice(RUN_ON)
        check_play_goes_on(game, data)
        if restart:
            # OpenAL Soft 1.19 cannot reopen a lost device: the sound stays off
            # for the rest of the run. The README says so; this keeps it true.
            streams = desktop.pulse.sink_inputs()
            check(not streams, f"the game's sound came back on the new server: {streams}; update the README")
        end_by_close_button(game)
        check_quiet_except_sound_loss(game)
    return run


def x_server_gone(reach):
    """The X server ends, as at a logout: the program ends by itself, soon, with a failure status."""
    def run(desktop, game, data):
        reach(game, data)
        check_sound_on_server(desktop)
        if game.stopped:
            game.thaw()
        start = time.monotonic()
        desktop.x.process.send_signal(signal.SIGTERM)
        try:
            status = game.process.wait(timeout=X_GONE_LIMIT + 3)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {X_GONE_LIMIT + 3} s after the X server ended")
        took = time.monotonic() - start
        output = game.output()
        check(status == X_GONE_STATUS, f"the program ended with {status}, not {X_GONE_STATUS} "
              f"(a negative status is a signal); {output[:600]!r}")
        check(took <= X_GONE_LIMIT, f"the program took {took:.2f} s to end")
        check(not [name for name in os.listdir(game.directory) if name.startswith("core")], "a core dump")
        check(b"Sanitizer" not in output and b"runtime error" not in output, f"a sanitizer report: {output!r}")
        # OpenAL Soft says this when the library is torn down under an open
        # device: exit() ran while the game's threads still used the sound.
        check(b"device not closed" not in output, f"the sound was not closed in order: {output!r}")
        check(b"the connection to the X server was lost" in output, f"not the program's own end: {output!r}")
        check_stream_gone(desktop)
        print(f"X server gone: status {status} in {took:.2f} s; the program printed {output[:200]!r}")
    return run


CASES = {"full_screen": case_full_screen}
for state, reach in STATES.items():
    for how, end in ENDINGS.items():
        CASES[f"{how}_at_{state}"] = ending_case(reach, end)
CASES["sound_server_killed"] = sound_server_fault(signal.SIGKILL, restart=False)
CASES["sound_server_restarted"] = sound_server_fault(signal.SIGTERM, restart=True)
for state, reach in STATES.items():
    CASES[f"x_server_gone_at_{state}"] = x_server_gone(reach)


def run(arguments):
    """One run on a fresh desktop."""
    arguments.program, arguments.send_close = map(os.path.abspath, (arguments.program, arguments.send_close))
    data = PageData(arguments.repo)
    with tempfile.TemporaryDirectory(prefix="qm_desktop_") as directory, Desktop(directory) as desktop:
        try:
            with desktop.start_game(arguments, data) as game:
                CASES[arguments.case](desktop, game, data)
        except Failure:
            print(f"pulseaudio said: {desktop.pulse.output()[-600:]!r}")
            raise


if __name__ == "__main__":
    sys.exit(main(CASES, run, GAME_OPTIONS))
