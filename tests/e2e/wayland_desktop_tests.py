#!/usr/bin/python3
"""End-to-end tests of the real program on Wayland desktops, through XWayland.

Usage: wayland_desktop_tests.py CASE --desktop DESKTOP --program QUELLMARCH --send-close SEND_CLOSE --repo REPOSITORY
CASE is one of the names in CASES below, DESKTOP one of DESKTOPS.

Each case starts a desktop of its own on a private session bus: GNOME's mutter
headless with PipeWire as its sound server, as Debian's default desktop has
them, or weston headless with OpenAL Soft's null driver. The compositor runs
the game's window through its own XWayland. The cases are those of the openbox
desktop: full screen, the title, steering, each way of closing, and the faults
of taking the compositor or the sound server away during play.
"""

import argparse
import contextlib
import os
import re
import signal
import sys
import tempfile
import time

from desktop_tests import (X_GONE_LIMIT, check_managed_full_screen, check_sound_on_server, check_stream_gone,
                           end_by_close_button, sound_server_fault)
from pipewire_session import PipeWireServer, check_answers_as_pipewire
from session_bus import SessionBus
from wayland_session import Mutter, Weston
from window_harness import SCREEN_HEIGHT, SCREEN_WIDTH, Failure, Game, PageData, check
from window_tests import CASES as BARE_X_CASES, WormholeStart, reach_play, reach_title

ATTEMPTS = 4  # fresh runs allowed when the random placement starts the player on a wormhole mouth
LOST_X_STATUS = 1  # the program's status when its X server goes away


class UnfocusedGame(Game):
    """The game on a compositor that gives X windows no focus: weston headless has no keyboard on its seat.

    The X server's own focus, PointerRoot, then sends keys to the window under
    the pointer, which the full-screen window is; setting the focus by hand
    would make weston take it away again."""

    def wait_for_full_screen(self, timeout=10):
        deadline = time.monotonic() + timeout
        while self.geometry()[2:] != (SCREEN_WIDTH, SCREEN_HEIGHT):
            check(time.monotonic() < deadline, f"the window never covered the screen: {self.geometry()}")
            time.sleep(0.05)
        focus = self._tool("xdpyinfo").stdout.decode()
        check(re.search(r"^focus:\s+PointerRoot", focus, re.M), "the X focus is not PointerRoot: "
              + str(re.findall(r"^focus:.*", focus, re.M)))


class WaylandDesktop:
    """The bus, the compositor and maybe PipeWire of one run, stopped in reverse order."""

    def __init__(self, directory, compositor, with_sound):
        self.directory, self.compositor_type, self.with_sound = directory, compositor, with_sound
        self.stack = contextlib.ExitStack()
        self.pulse = None

    def __enter__(self):
        with self.stack as stack:
            self.bus = stack.enter_context(SessionBus(os.path.join(self.directory, "bus")))
            # The name the shared cases use for what shows the window.
            self.x = stack.enter_context(self.compositor_type(self.directory, self.bus))
            if self.with_sound:
                self.pulse = stack.enter_context(PipeWireServer(self.directory))
                check_answers_as_pipewire(self.pulse)
            self.stack = stack.pop_all()
        return self

    def __exit__(self, *exc):
        self.stack.close()

    def start_game(self, arguments, data):
        env = self.pulse.client_environment() if self.pulse else dict(self.x.env, ALSOFT_DRIVERS="null")
        env.update(self.x.client_environment())
        env.pop("DISPLAY")  # the harness sets it from the display it is given
        game_type = Game if self.x.focuses_windows else UnfocusedGame
        return game_type(self.x, arguments.program, arguments.repo, data, arguments.send_close, environment=env)

    def output(self):
        said = self.x.output()[-600:]
        return said + (self.pulse.output()[-600:] if self.pulse else b"")


DESKTOPS = {  # the compositor, and whether PipeWire plays the sound
    "mutter": (Mutter, True),
    "weston": (Weston, False),
}


# ---------------------------------------------------------------- cases

def case_full_screen(desktop, game, data):
    reach_title(game, data)  # full size, then the title page pixel for pixel, read with xwd -id
    check_managed_full_screen(game)
    if desktop.pulse:
        check_sound_on_server(desktop)
    end_by_close_button(game)
    check(game.output() == b"", f"the program printed: {game.output()[:300]!r}")


def bare_x_case(name):
    def run(desktop, game, data):
        BARE_X_CASES[name](game, data)
        check(game.output() == b"", f"the program printed: {game.output()[:300]!r}")
    return run


def case_compositor_gone(desktop, game, data):
    """The compositor ends during play, as at a logout: the game ends soon with 1, and nothing is left."""
    reach_play(game, data)
    if desktop.pulse:
        check_sound_on_server(desktop)
    game.thaw()
    start = time.monotonic()
    desktop.x.process.send_signal(signal.SIGTERM)
    status, _ = game.wait_exit(timeout=X_GONE_LIMIT + 3)
    took, output = time.monotonic() - start, game.output()
    check(status == LOST_X_STATUS and took <= X_GONE_LIMIT,
          f"the program ended with {status} in {took:.2f} s; it printed {output[:600]!r}")
    check(b"the connection to the X server was lost" in output, f"not the program's own end: {output!r}")
    # Said when the library is torn down under an open device: exit() ran while the sound was in use.
    check(b"device not closed" not in output, f"the sound was not closed in order: {output!r}")
    if desktop.pulse:
        check_stream_gone(desktop)
    while desktop.x.remaining():
        check(time.monotonic() < start + X_GONE_LIMIT,
              f"still running {X_GONE_LIMIT} s after the compositor ended: {desktop.x.remaining()}")
        time.sleep(0.05)
    print(f"compositor gone: status {status} in {took:.2f} s; the program printed {output[:200]!r}")


def needs_sound(case):
    """A case that takes the sound server away needs one."""
    def run(desktop, game, data):
        check(desktop.pulse is not None, "this desktop runs no sound server")
        case(desktop, game, data)
    return run


CASES = {"full_screen": case_full_screen, "steering": bare_x_case("steering"),
         "compositor_gone_at_play": case_compositor_gone,
         "sound_server_killed": needs_sound(sound_server_fault(signal.SIGKILL, restart=False)),
         "sound_server_restarted": needs_sound(sound_server_fault(signal.SIGTERM, restart=True))}
for state in ("title", "pause", "play"):
    for how in ("close", "alt_f4"):
        CASES[f"{how}_at_{state}"] = bare_x_case(f"{how}_at_{state}")


def run_once(arguments, data, directory):
    """One attempt on a fresh desktop; False when the player started on a wormhole mouth."""
    compositor, with_sound = DESKTOPS[arguments.desktop]
    with WaylandDesktop(directory, compositor, with_sound) as desktop:
        game = desktop.start_game(arguments, data)
        try:
            CASES[arguments.case](desktop, game, data)
            return True
        except WormholeStart:
            return False
        except Failure:
            print(f"program output: {game.output()[-600:]!r}")
            print(f"the desktop said: {desktop.output()!r}")
            raise
        finally:
            game.end()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--desktop", choices=sorted(DESKTOPS), required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--send-close", required=True)
    parser.add_argument("--repo", required=True)
    arguments = parser.parse_args()
    arguments.program, arguments.send_close = map(os.path.abspath, (arguments.program, arguments.send_close))
    data = PageData(arguments.repo)
    name = f"{arguments.desktop} {arguments.case}"
    for attempt in range(1, ATTEMPTS + 1):
        with tempfile.TemporaryDirectory(prefix="qm_wayland_") as directory:
            try:
                if run_once(arguments, data, directory):
                    print(f"{name}: passed")
                    return 0
            except Failure as failure:
                print(f"{name}: FAILED: {failure}")
                return 1
        print(f"attempt {attempt}: the player started on a wormhole mouth; running again")
    print(f"{name}: FAILED: every attempt started on a wormhole mouth")
    return 1


if __name__ == "__main__":
    sys.exit(main())
