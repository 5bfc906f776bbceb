"""The openbox desktop's cases on Wayland desktops, through XWayland.

mutter_tests.py and weston_tests.py run them. Each case starts a desktop of its
own on a private session bus: GNOME's mutter headless with PipeWire as its
sound server, as Debian's default desktop has them, or weston headless with
OpenAL Soft's null driver. The compositor runs the game's window through its
own XWayland. The cases are the openbox desktop's: full screen, the title,
steering, each way of closing, and the faults of taking the compositor, or the
sound server where there is one, away during play.
"""

import os
import re
import signal
import tempfile
import time

from desktop_tests import (X_GONE_LIMIT, X_GONE_STATUS, check_managed_full_screen, check_sound_on_server,
                           check_stream_gone, ending_case, sound_server_fault)
from harness import SCREEN_HEIGHT, SCREEN_WIDTH, Daemons, Failure, check
from pipewire_session import PipeWireServer, check_answers_as_pipewire
from session_bus import SessionBus
from wayland_session import Mutter, Weston
from window_harness import ENDINGS, STATES, Game, PageData, end_by_close_button, reach_play, reach_title
from window_tests import case_steering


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
        focus = self.tool("xdpyinfo").stdout.decode()
        check(re.search(r"^focus:\s+PointerRoot", focus, re.M),
              f"the X focus is not PointerRoot: {re.findall(r'^focus:.*', focus, re.M)}")


class WaylandDesktop(Daemons):
    """The bus, the compositor and maybe PipeWire of one run."""

    def __init__(self, directory, compositor, with_sound):
        self.directory, self.compositor_type, self.with_sound = directory, compositor, with_sound
        self.pulse = None

    def __enter__(self):
        super().__enter__()
        with self.stack:
            self.bus = self.start(SessionBus(os.path.join(self.directory, "bus")))
            # "x": the name the openbox cases use for what shows the window.
            self.x = self.start(self.compositor_type(self.directory, self.bus))
            if self.with_sound:
                self.pulse = self.start(PipeWireServer(self.directory))
                check_answers_as_pipewire(self.pulse)
            self.stack = self.stack.pop_all()
        return self

    def start_game(self, arguments, data):
        env = self.pulse.client_environment() if self.pulse else dict(self.x.env, ALSOFT_DRIVERS="null")
        game_type = Game if self.x.focuses_windows else UnfocusedGame
        return game_type(self.x, arguments.program, arguments.repo, data, arguments.send_close, environment=env)

    def output(self):
        return self.x.output()[-600:] + (self.pulse.output()[-600:] if self.pulse else b"")


# ---------------------------------------------------------------- cases

def case_full_screen(desktop, game, data):
    reach_title(game, data)  # full size, then the title page pixel for pixel, read with xwd -id
    check_managed_full_screen(game)
    if desktop.pulse:
        check_sound_on_server(desktop)
    end_by_close_button(game)
    check(game.output() == b"", f"the program printed: {game.output()[:300]!r}")


def case_steering_here(desktop, game, data):
    case_steering(game, data)  # five d presses move the cross five pixels right
    check(game.output() == b"", f"the program printed: {game.output()[:300]!r}")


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
    check(status == X_GONE_STATUS and took <= X_GONE_LIMIT,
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


WINDOW_CASES = {"full_screen": case_full_screen, "steering": case_steering_here}
for state, reach in STATES.items():
    for how, end in ENDINGS.items():
        WINDOW_CASES[f"{how}_at_{state}"] = ending_case(reach, end)
WINDOW_CASES["compositor_gone_at_play"] = case_compositor_gone
SOUND_CASES = {"sound_server_killed": sound_server_fault(signal.SIGKILL, restart=False),
               "sound_server_restarted": sound_server_fault(signal.SIGTERM, restart=True)}


class WaylandCases:
    """The cases of one desktop, and how one run of a case goes."""

    def __init__(self, compositor, with_sound):
        self.compositor, self.with_sound = compositor, with_sound
        self.cases = dict(WINDOW_CASES, **(SOUND_CASES if with_sound else {}))

    def run(self, arguments):
        """One run on a fresh desktop."""
        arguments.program, arguments.send_close = map(os.path.abspath, (arguments.program, arguments.send_close))
        data = PageData(arguments.repo)
        with tempfile.TemporaryDirectory(prefix=f"qm_{self.compositor.name}_") as directory, \
                WaylandDesktop(directory, self.compositor, self.with_sound) as desktop:
            try:
                with desktop.start_game(arguments, data) as game:
                    self.cases[arguments.case](desktop, game, data)
            except Failure:
                print(f"the desktop said: {desktop.output()!r}")
                raise


MUTTER = WaylandCases(Mutter, with_sound=True)
WESTON = WaylandCases(Weston, with_sound=False)
