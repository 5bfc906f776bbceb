"""Each desktop the game runs on, and the cases that every desktop runs, from one table.

A desktop is the daemons of one run: openbox on a private Xvfb with PulseAudio;
GNOME's mutter headless with PipeWire; weston headless without a sound server;
each Wayland compositor on a private session bus, running the game's window
through its own XWayland. Wine's desktop (wine.WineDesktop) is openbox's with
a Wine session on it. DESKTOP_CASES names each case once; NOT_RUN says which
desktop cannot run which case today, and why.
"""

import glob
import os
import re
import signal
import time

from quellmarch_tests.cases import Failure, StartAgain, check
from quellmarch_tests.daemons import (SCREEN_HEIGHT, SCREEN_WIDTH, Daemon, Daemons, SessionBus, WindowManager,
                                      XServer, adopt_orphans, processes_in_group, stop_process, wait_until,
                                      window_manager_name)
from quellmarch_tests.game import (CLOSE_LIMIT, ENDINGS, STATES, Game, check_quiet, end_by_close_button,
                                   reach_pause, reach_play, reach_running_play, reach_title, steer_right)
from quellmarch_tests.page import (MAGENTA, PROMPT_SCREENS, banner_page, cross_centre, is_play, page_of, time_left,
                                   title_page)
from quellmarch_tests.sound import (SILENT, SOUNDING, MonitorRecording, PipeWireServer, PulseServer,
                                    window_levels)
from quellmarch_tests.sun_hunt import meet_the_sun

START = (100, 100)         # where every level puts the player
DISPLAY_GONE_LIMIT = 2.0   # seconds from the display's end to the end of the program
DISPLAY_GONE_STATUS = 1    # the program's own handler of a lost X connection ends it with _exit(1)
COUNTDOWN_SLICE = 0.02     # seconds of play between two looks while waiting for the countdown
COUNTDOWN_PLAY = 20.0      # seconds of play within which the countdown must fall, sanitizer builds included
LOSS_LIMIT = 10.0          # seconds from the sound server's end to OpenAL Soft's word of it, on a loaded machine
RUN_ON = 0.3               # seconds that the game plays on after its sound server's end, before it is looked at
# What OpenAL Soft prints when its server goes away: 1.19 on Linux, 1.24 in the Windows build.
SOUND_LOSS_LOG = re.compile(rb"(AL lib: |\[ALSOFT\] )\(EE\) .*")
# Unended, the banner pause lasts 8 s; a page of play well before then shows the key ended it.
PAUSE_LIMIT = 4.0
HUNT_LIMIT = 600           # seconds for the walk into the sun, Wine and a loaded machine included
HEARD_SECONDS = 1.5        # recorded at the killed screen, and again once the game has ended


# ---------------------------------------------------------------- Wayland compositors

class Compositor(Daemon):
    """A Wayland compositor on the test's session bus whose XWayland the test's X clients use.

    It starts XWayland itself, rootless, on an X display that it picks; an X
    client reaches it through the display and authority that the compositor
    reports, and through nothing else. XWayland is the compositor's child, in
    its process group, and goes with it."""

    wm_name = None         # the name on its window manager's check window
    display_line = None    # the pattern of the log line that names XWayland's display
    grace = 10
    start_limit = 60       # for the compositor and its XWayland, on a loaded machine

    def authority(self):
        """The XWayland authority file that clients need, or None when XWayland asks for none."""
        return None

    def client_environment(self, base=None):
        """base (the compositor's own environment by default) with what an X client needs to reach
        this XWayland, and no other X server."""
        env = dict(self.environment() if base is None else base, DISPLAY=self.display)
        env.pop("XAUTHORITY", None)
        if self.authority():
            env["XAUTHORITY"] = self.authority()
        return env

    def start(self):
        adopt_orphans()  # weston ends without waiting for XWayland and its helper clients
        self.display = None
        super().start()

    def wait_until_ready(self, deadline):
        def managing():
            if self.display is None:
                found = re.search(self.display_line, self.output())
                self.display = found and found.group(1).decode()
                return False
            return window_manager_name(self.client_environment()) == self.wm_name
        self.wait_for(managing, "never managed an X display", deadline)

    def remaining(self):
        """The processes of the compositor's group still running: itself, XWayland, anything they started."""
        return processes_in_group(self.process.pid)

    def stop(self):
        if self.process is not None:
            stop_process(self.process, self.grace)
            for pid, _ in processes_in_group(self.process.pid, zombies=True):
                reap(pid, self.grace)


def reap(pid, grace):
    """Waits for a process the test adopted to end; SIGKILL after grace seconds."""
    def ended():
        try:
            return os.waitpid(pid, os.WNOHANG)[0] == pid
        except ChildProcessError:  # not adopted: it ended before its parent
            return True
    try:
        wait_until(ended, grace, "an adopted process ran on", pause=0.02)
    except Failure:
        os.kill(pid, signal.SIGKILL)
        wait_until(ended, grace, "an adopted process outlived SIGKILL", pause=0.02)


class MutterCompositor(Compositor):
    """GNOME's compositor, as Debian's default desktop runs it, on a virtual monitor instead of a screen."""

    name = "mutter"
    wm_name = "Mutter"
    display_line = rb"Using public X11 display (:\d+)"

    def command(self):
        return ["mutter", "--headless", "--wayland", "--virtual-monitor", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}"]

    def authority(self):
        # mutter writes it into its runtime folder under a random name.
        found = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))
        return found[0] if found else None


class WestonCompositor(Compositor):
    """The reference compositor, headless."""

    name = "weston"
    wm_name = "Weston WM"
    display_line = rb"xserver listening on display (:\d+)"

    def command(self):
        return ["weston", "--backend=headless-backend.so", f"--width={SCREEN_WIDTH}", f"--height={SCREEN_HEIGHT}",
                "--xwayland", "--socket=wayland-quellmarch", "--idle-time=0"]


# ---------------------------------------------------------------- desktops

class Desktop(Daemons):
    """The daemons of one run. display shows the game's window and is what a logout ends;
    pulse is the sound server, or None. focused: whether the desktop gives the game's
    window the X focus (weston headless has no keyboard on its seat). sets_full_screen_state:
    whether the window manager marks the full-screen window _NET_WM_STATE_FULLSCREEN."""

    name = None
    pulse = None
    focused = True
    sets_full_screen_state = True

    def __init__(self, directory):
        self.directory = directory

    def __enter__(self):
        super().__enter__()
        with self.stack:
            self.start_daemons()
            self.stack = self.stack.pop_all()
        return self

    def game_environment(self):
        return self.pulse.client_environment() if self.pulse else dict(self.display.environment(),
                                                                         ALSOFT_DRIVERS="null")

    def start_game(self, launcher, data, send_close):
        return Game(self.display, launcher, data, send_close, self.game_environment(), self.focused)

    def close_game(self, game):
        """Ends a case as a player ends the game, by its window's close button: it ends at once, saying nothing."""
        end_by_close_button(game)
        check_quiet(game)

    def output(self):
        """The last words of the desktop's daemons, for a failure's report."""
        return self.display.output()[-600:] + (self.pulse.output()[-600:] if self.pulse else b"")

    # What the program prints when its display ends.
    display_lost_words = b"the connection to the X server was lost"

    def left_after_display(self):
        """Processes of the display that outlive its end: none for an X server, XWayland's for a compositor."""
        return []


class OpenboxDesktop(Desktop):
    """A private Xvfb, openbox with Debian's stock configuration, and a private PulseAudio with a null sink."""

    name = "openbox"

    def start_daemons(self):
        self.display = self.start(XServer(self.directory))
        self.start(WindowManager(self.display, self.directory))
        self.pulse = self.start(PulseServer(self.directory))


class WaylandDesktop(Desktop):
    """A private session bus, a compositor and maybe PipeWire."""

    compositor = None
    with_sound = False

    def start_daemons(self):
        bus = self.start(SessionBus(self.directory))
        self.display = self.start(self.compositor(self.directory, bus))
        if self.with_sound:
            self.pulse = self.start(PipeWireServer(self.directory, bus))

    def left_after_display(self):
        return self.display.remaining()


class MutterDesktop(WaylandDesktop):
    name, compositor, with_sound = "mutter", MutterCompositor, True


class WestonDesktop(WaylandDesktop):
    name, compositor, focused = "weston", WestonCompositor, False


# ---------------------------------------------------------------- checks

def check_sound_on_server(desktop, timeout=5):
    """The game has opened its one stream on the desktop's sound server; Wine opens it a moment after the window."""
    wait_until(desktop.pulse.sink_inputs, timeout, "the game opened no stream on the sound server")
    streams = desktop.pulse.sink_inputs()
    check(len(streams) == 1, f"the game has no stream of its own on the sound server: {streams}")


def check_stream_gone(desktop, timeout=1.0):
    """The game's stream leaves the sound server, which notices the closed connection in its own time."""
    wait_until(lambda: not desktop.pulse.sink_inputs(), timeout, "the game's stream is still on the sound server",
               pause=0.02)


def check_full_screen(desktop, game):
    """The window covers the screen at 0, 0, and the window manager marked it full screen where it does."""
    if desktop.sets_full_screen_state:
        state = lambda: game.tool("xprop", "-id", game.window, "_NET_WM_STATE").stdout.decode()
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in state(), 5, f"window state: {state()!r}")
    check(game.geometry() == (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT),
          f"the window lies at {game.geometry()}, not over the screen")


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


def key_alone_ends_both_waits(game, data, key):
    """The key pressed alone ends the title's wait, then the banner pause, well before the pause runs out."""
    reach_title(game, data)
    game.press_at_wait(key, title_page(data))
    game.wait_for_page(banner_page(data))
    pressed = time.monotonic()
    game.press_at_wait(key, banner_page(data), PAUSE_LIMIT)
    remaining = max(0.0, PAUSE_LIMIT - (time.monotonic() - pressed))
    wait_until(lambda: is_play(data, page_of(data, game.capture())), remaining,
               f"no frame of play {PAUSE_LIMIT} s after the key at the banner", pause=0.02)


# ---------------------------------------------------------------- the cases

def case_full_screen(desktop, game, data):
    reach_title(game, data)  # full size, then the title page pixel for pixel
    check_full_screen(desktop, game)
    if desktop.pulse:
        check_sound_on_server(desktop)
    desktop.close_game(game)


def case_banner(desktop, game, data):
    reach_pause(game, data)
    desktop.close_game(game)


def case_steering(desktop, game, data):
    """Five d presses move the cross five pixels right from where every level puts the player."""
    page = reach_play(game, data)
    check(cross_centre(page) == START, f"the cross starts at {cross_centre(page)}")
    steer_right(game, data, page)
    desktop.close_game(game)


def case_caps_lock(desktop, game, data):
    """Caps Lock alone ends the title and the banner pause, though FreeGLUT reports no key for it."""
    key_alone_ends_both_waits(game, data, "Caps_Lock")
    desktop.close_game(game)


def recorded_levels(desktop, game, seconds):
    """The loudest channel's level in each 10 ms of what the desktop's server plays over the next seconds."""
    path = os.path.join(game.directory, f"monitor-{time.monotonic_ns()}.raw")
    recording = MonitorRecording(desktop.pulse, path)
    with recording:
        time.sleep(seconds)  # the span recorded, not a wait for a state
    left, right = recording.channels()
    return [max(pair) for pair in zip(window_levels(left), window_levels(right))]


def case_hum_at_the_sun(desktop, game, data):
    """The game's own hum through the desktop's sound server, the presentation layer and all: the player walks
    into the sun's room, where the sun's sound starts as contact begins and loops, and once the sun strikes it
    plays on through the killed screen; answered, the game ends and the server falls silent. A player placed on
    a wormhole mouth starts again: its jumps' cues can take the voice the sun needs (docs/quirks.md)."""
    if MAGENTA in reach_running_play(game, data):
        raise StartAgain("the player started on a wormhole mouth, whose cues take every voice, the sun's too")
    hunted = meet_the_sun(game, data, HUNT_LIMIT)
    screen = data.text_row(page_of(data, game.capture()), 1)
    if not screen.startswith(PROMPT_SCREENS[0]):  # the killed screen
        raise StartAgain(f"the level ended before the sun struck: {screen.strip()!r}")
    levels = recorded_levels(desktop, game, HEARD_SECONDS)
    heard = sum(level > SOUNDING for level in levels)
    check(heard >= len(levels) // 2, f"the hum sounded in {heard} of {len(levels)} windows of the killed screen, "
                                     f"{hunted:.1f} s into play; the server's streams: {desktop.pulse.sink_inputs()}")
    game.keys("Return")
    status, _ = game.wait_exit(CLOSE_LIMIT)
    check(status in (0, None), f"the game ended with status {status}")
    check_stream_gone(desktop)
    after = recorded_levels(desktop, game, HEARD_SECONDS)
    check(max(after, default=0.0) <= SILENT, f"the server still sounds at level {max(after):.0f} after the end")
    print(f"the hum sounded in {heard} of {len(levels)} windows at the killed screen; silence after the end")


def ending_case(reach, end):
    """The program asked to end in a state; the desktop turns Alt+F4 into its own close request."""
    def run_case(desktop, game, data):
        reach(game, data)
        end(game)
        check_quiet(game)
    return run_case


def sound_server_fault(number, restart):
    """The server ends by a signal during play, and maybe comes back: the game plays on silently."""
    def run_case(desktop, game, data):
        reach_play(game, data)
        check_sound_on_server(desktop)
        game.thaw()
        desktop.pulse.kill(number)
        # The game meets the loss in play: OpenAL Soft says so once it sees its connection gone.
        wait_until(lambda: SOUND_LOSS_LOG.search(game.output()), LOSS_LIMIT,
                   f"the game never noticed its sound server end: {game.output()[-300:]!r}")
        time.sleep(RUN_ON)  # play past the loss, unfrozen, is itself what is tested
        game.freeze()
        if restart:
            desktop.pulse.start()
            # Sound that does not come back is an absence: the time given to it is itself the test.
            game.run_slice(RUN_ON)
        check_play_goes_on(game, data)
        if restart:
            # OpenAL Soft does not reopen a lost device by itself, neither 1.19 on
            # Linux nor the Windows build's 1.24: the sound stays off for the rest
            # of the run. The README says so; this keeps it true.
            streams = desktop.pulse.sink_inputs()
            check(not streams, f"the game's sound came back on the new server: {streams}; update the README")
        end_by_close_button(game)
        check_quiet(game, also_allowed=SOUND_LOSS_LOG)
    return run_case


def display_gone(reach):
    """The display ends (Xvfb, or the compositor with its XWayland), as at a logout: the program
    ends by itself, soon, with its own failure status, and nothing of the display is left."""
    def run_case(desktop, game, data):
        reach(game, data)
        if desktop.pulse:
            check_sound_on_server(desktop)
        if game.stopped:
            game.thaw()
        start = time.monotonic()
        desktop.display.process.send_signal(signal.SIGTERM)
        status, _ = game.wait_exit(timeout=DISPLAY_GONE_LIMIT + 3)
        took, output = time.monotonic() - start, game.output()
        check(status == DISPLAY_GONE_STATUS, f"the program ended with {status}, not {DISPLAY_GONE_STATUS} "
              f"(a negative status is a signal); {output[:600]!r}")
        check(took <= DISPLAY_GONE_LIMIT, f"the program took {took:.2f} s to end")
        check(not [name for name in os.listdir(game.directory) if name.startswith("core")], "a core dump")
        check(b"Sanitizer" not in output and b"runtime error" not in output, f"a sanitizer report: {output!r}")
        # OpenAL Soft says this when the library is torn down under an open
        # device: exit() ran while the game's threads still used the sound.
        check(b"device not closed" not in output, f"the sound was not closed in order: {output!r}")
        check(desktop.display_lost_words in output, f"no {desktop.display_lost_words!r} at the end: {output!r}")
        if desktop.pulse:
            check_stream_gone(desktop)
        left = max(0.0, start + DISPLAY_GONE_LIMIT - time.monotonic())
        wait_until(lambda: not desktop.left_after_display(), left,
                   f"still running after the display ended: {desktop.left_after_display()}")
        print(f"display gone: status {status} in {took:.2f} s; the program printed {output[:200]!r}")
    return run_case


DESKTOP_CASES = {
    "full_screen": case_full_screen,
    "banner": case_banner,
    "steering": case_steering,
    "caps_lock": case_caps_lock,
    **{f"{how}_at_{state}": ending_case(reach, end) for state, reach in STATES.items() for how, end in ENDINGS.items()},
    **{f"display_gone_at_{state}": display_gone(reach) for state, reach in STATES.items()},
    "hum_at_the_sun": case_hum_at_the_sun,
    "sound_server_killed": sound_server_fault(signal.SIGKILL, restart=False),
    "sound_server_restarted": sound_server_fault(signal.SIGTERM, restart=True),
}

# What a desktop cannot run today, and why. The cues through each sound server
# are desktop_sound_tests.py's (PulseAudio, PipeWire) and zip_tests.py's (Wine).
SOUND_CASES = ("hum_at_the_sun", "sound_server_killed", "sound_server_restarted")
# A browser (tests/web/browser_tests.py) runs the game in a page: the window, the display and the sound
# server are the browser's.
BROWSER_NOT_RUN = {
    "full_screen": "a page goes full screen only when a player's key asks; the title case compares the view "
                   "at the screen's size",
    **{f"{how}_at_{state}": "a page has no window of its own to close: closing_tab closes the tab in play and "
                            "sees the game's thread stop" for state in STATES for how in ENDINGS},
    **{f"display_gone_at_{state}": "the display is the browser's, which ends with it" for state in STATES},
    "hum_at_the_sun": "the walk into the sun floods the game with keys, which a page is given one DevTools or "
                      "WebDriver call at a time; the touch case to_the_end hears the hum in Chromium",
    **{case: "the browser's sound service holds the server's connection, not the game"
       for case in ("sound_server_killed", "sound_server_restarted")},
}
NOT_RUN = {
    "openbox": {},
    "mutter": {},
    "weston": {case: "the weston desktop has no sound server: the game plays on the null device"
               for case in SOUND_CASES},
    "wine": {"hum_at_the_sun": "the walk into the sun sends thousands of keys at once, which reach Wine's window "
                               "over minutes; zip_tests.py's cues check the sound through Wine"},
    "chromium": BROWSER_NOT_RUN,
    "firefox": {**BROWSER_NOT_RUN, "caps_lock": "WebDriver has no key value for Caps Lock"},
}


def cases_of(desktop):
    """The table of cases that desktop runs."""
    return {name: case for name, case in DESKTOP_CASES.items() if name not in NOT_RUN[desktop]}


DESKTOPS = {desktop.name: desktop for desktop in (OpenboxDesktop, MutterDesktop, WestonDesktop)}


def run_on(desktop, case, launcher, data, send_close):
    """One run of a desktop case on a started desktop, with the game that launcher starts."""
    try:
        with desktop.start_game(launcher, data, send_close) as game:
            case(desktop, game, data)
    except Failure:
        print(f"the desktop said: {desktop.output()!r}")
        raise
