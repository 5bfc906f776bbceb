"""The game behind one of its launchers, brought to each of its states and asked to end.

One Game serves every way the game starts: the built program (Program), the
installed launcher (Installed), the Windows game under Wine (wine.WineExe) and
its Start-menu shortcut (wine.Shortcut). A launcher starts the process and
keeps what it printed; the Game finds its window on the display, reads it back,
presses keys, freezes it and ends it, in one way for all of them.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from quellmarch_tests.cases import Failure, StartAgain, check
from quellmarch_tests.daemons import SCREEN_HEIGHT, SCREEN_WIDTH, dies_with_test, wait_until
from quellmarch_tests.page import (MAGENTA, MAX_SLICES, SLICE_SECONDS, Capture, banner_page, check_cross_box,
                                   cross_centre, differences, is_play, page_of, readout_rows, shows_prompt_screen,
                                   title_page)

TITLE = "Untitled"
CLOSE_LIMIT = 1.0  # seconds from a request to close (button or Alt+F4) to the end of the program


# ---------------------------------------------------------------- launchers

class Launcher:
    """How the game starts: a command run in a folder, what it printed kept in files there.

    environment(base) gives the game's environment before the display is
    added; start(env) starts the process the Game watches; stop(process) ends
    it if it still runs; close() removes what the launcher made."""

    window_timeout = 15   # seconds from the start to the game's window
    noise = ()            # what may stand in the output beside the game's own words, as byte strings
    keep_directory = False
    knows_status = True   # whether the game is the test's child, whose exit status the test reads

    def __init__(self, command, directory, preexec_fn=None):
        self.command, self.directory = command, directory
        self.preexec_fn = preexec_fn or dies_with_test()
        self.stdout = self.stderr = self.process = None

    def environment(self, base):
        return dict(os.environ) if base is None else base

    def start(self, env):
        self.stdout = open(os.path.join(self.directory, "stdout"), "wb")
        self.stderr = open(os.path.join(self.directory, "stderr"), "wb")
        self.process = subprocess.Popen(self.command, cwd=self.directory, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.stdout, stderr=self.stderr, preexec_fn=self.preexec_fn)
        return self.process

    def output(self):
        """What the program printed, standard output then standard error; nothing when it was not kept."""
        if self.stdout is None:
            return b""
        self.stdout.flush()
        self.stderr.flush()
        with open(self.stdout.name, "rb") as out, open(self.stderr.name, "rb") as err:
            return out.read() + err.read()

    def stop(self, process):
        if process.poll() is None:
            os.kill(process.pid, signal.SIGKILL)
            process.wait()

    def close(self):
        for kept in (self.stdout, self.stderr):
            if kept is not None:
                kept.close()
        if not self.keep_directory:
            shutil.rmtree(self.directory, ignore_errors=True)


class Program(Launcher):
    """The built program in a scratch folder beside copies of the game's sounds;
    by default on OpenAL Soft's silent null device."""

    def __init__(self, program, repo):
        directory = tempfile.mkdtemp(prefix="quellmarch-e2e-")
        sounds = os.path.join(repo, "sounds")
        for name in os.listdir(sounds) if os.path.isdir(sounds) else ():
            if name.endswith(".ogg"):
                shutil.copy(os.path.join(sounds, name), directory)
        super().__init__([os.path.abspath(program)], directory)

    def environment(self, base):
        return dict(os.environ, ALSOFT_DRIVERS="null") if base is None else base


def thread_states(pid):
    """The scheduler's state letter of each thread of process pid (R runnable, S asleep, t or T stopped...)."""
    tasks = f"/proc/{pid}/task"
    states = []
    for task in os.listdir(tasks):
        try:
            with open(f"{tasks}/{task}/stat") as stat:
                states.append(stat.read().rsplit(")", 1)[1].split()[0])
        except FileNotFoundError:
            pass  # the thread ended meanwhile
    return states


def wait_until_settled(pid, timeout=10):
    """Waits until every thread of the game (process pid) is asleep, none runnable.

    Once the game shows the title or a banner, its thread has nothing left to do
    but start the wait for a key, which forgets keys pressed before it begins:
    a key pressed in between rightly ends nothing. The page can show before the
    wait begins only while that thread is kept from the processor, runnable;
    asleep, it sleeps in the wait. The other threads only make the look
    stricter."""
    wait_until(lambda: all(state == "S" for state in thread_states(pid)), timeout,
               f"a thread of the game stayed runnable: {thread_states(pid)}", pause=0.001)


# ---------------------------------------------------------------- the game

def wait_for_page(capture, page_data, page, timeout):
    """Waits until capture() shows exactly this page; fails with the first differences.
    The one comparison of a window, or of a browser's view, with a page."""
    found = []

    def shown():
        found[:] = differences(page_data, capture(), page)
        return not found
    try:
        wait_until(shown, timeout, "the expected page never showed")
    except Failure:
        raise Failure("the window does not show the expected page; window x, y, seen, expected: "
                      + "; ".join(map(str, found))) from None


class Game:
    """The game that a launcher starts, with its window on display (anything with client_environment()).

    environment: the game's environment without DISPLAY, the launcher's own by
    default. focused: whether the desktop gives the window the X focus; without,
    the X server's PointerRoot sends keys to the full-screen window under the
    pointer. As a context manager it ends the program, printing what the program
    said when a check failed."""

    def __init__(self, display, launcher, page_data, send_close, environment=None, focused=True):
        self.x, self.launcher, self.page_data = display, launcher, page_data
        self.send_close_program, self.focused = os.path.abspath(send_close), focused
        self.env = display.client_environment(launcher.environment(environment))
        self.stopped = False
        self.process = None
        try:
            self.process = launcher.start(self.env)
            self.window = self._find_window(launcher.window_timeout)
        except BaseException:
            self.end()
            raise

    @property
    def directory(self):
        return self.launcher.directory

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        try:
            if kind is not None and issubclass(kind, Failure):
                print(f"program output: {self.output()[-600:]!r}")
        finally:
            self.end()

    def tool(self, *arguments, timeout=10):
        """Runs an X tool on the program's display."""
        return subprocess.run(arguments, env=self.env, capture_output=True, timeout=timeout)

    def _still_running(self):
        check(self.process.poll() is None, f"the program ended at start-up: {self.process.returncode}; "
                                           f"it printed {self.output()[-600:]!r}")

    def _find_window(self, timeout):
        found = wait_until(lambda: self.tool("xdotool", "search", "--name", f"^{TITLE}$").stdout.split(), timeout,
                           f"no window titled {TITLE!r}", self._still_running)
        return found[0].decode()

    def geometry(self):
        info = self.tool("xwininfo", "-id", self.window).stdout.decode()
        number = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")

    def capture(self):
        result = self.tool("xwd", "-silent", "-id", self.window)
        check(result.returncode == 0, "xwd could not capture the window")
        return Capture.from_xwd(result.stdout)

    def wait_for_full_screen(self, timeout=10):
        """Waits until the window covers the screen and has the keyboard's focus, by the desktop's rule."""
        wait_until(lambda: self.geometry()[2:] == (SCREEN_WIDTH, SCREEN_HEIGHT), timeout,
                   f"the window never covered the screen: {self.geometry()}")
        if self.focused:
            self.tool("xdotool", "windowfocus", "--sync", self.window)
            return
        focus = self.tool("xdpyinfo").stdout.decode()
        check(re.search(r"^focus:\s+PointerRoot", focus, re.M),
              f"the X focus is not PointerRoot: {re.findall(r'^focus:.*', focus, re.M)}")

    def wait_for_page(self, page, timeout=6):
        """Waits until the window shows exactly this page; fails with the first differences."""
        wait_for_page(self.capture, self.page_data, page, timeout)

    def wait_for_first_page(self, page):
        """Waits until the window covers the screen with the keyboard's focus and shows the game's first page."""
        self.wait_for_full_screen()
        self.wait_for_page(page)

    def press_at_wait(self, key, page, limit=None):
        """Presses key at the wait for a key that follows page, once the game waits (see wait_until_settled):
        one press ends that wait. A frozen program cannot be seen to wait; it takes the key once thawed.
        limit serves the browser's page (browser.BrowserGame), whose game cannot be seen to wait and is
        pressed again until the page changes."""
        if not self.stopped:
            self.wait_until_settled()
        self.keys(key)

    def keys(self, *names, delay_ms="30", timeout=10):
        """Key presses through XTEST, as a keyboard makes them."""
        result = self.tool("xdotool", "key", "--delay", delay_ms, *names, timeout=timeout)
        check(result.returncode == 0, f"xdotool could not press {names[:5]}: {result.stderr[:200]!r}")

    def close_button(self):
        """The window manager's close request, WM_DELETE_WINDOW."""
        result = self.tool(self.send_close_program, self.window)
        check(result.returncode == 0, "send_close failed: " + result.stderr.decode())

    # Freezing the program lets a test look at a frame of play at leisure: the
    # game runs thousands of frames a second, and only in short slices here.
    def freeze(self):
        os.kill(self.process.pid, signal.SIGSTOP)

        def all_stopped():
            states = thread_states(self.process.pid)
            return states and all(state in "tT" for state in states)
        wait_until(all_stopped, 5, "the program did not stop", pause=0.001)
        self.stopped = True

    def wait_until_settled(self):
        """Waits until the program, which shows a page that a wait for a key follows, waits: see wait_until_settled."""
        wait_until_settled(self.process.pid)

    def thaw(self):
        os.kill(self.process.pid, signal.SIGCONT)
        self.stopped = False

    def run_slice(self, seconds):
        self.thaw()
        time.sleep(seconds)
        self.freeze()

    def wait_exit(self, timeout):
        """The exit status (None where the launcher cannot know it) and how long the program took to end."""
        start = time.monotonic()
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {timeout} s after being asked to end")
        return status, time.monotonic() - start

    def output(self):
        return self.launcher.output()

    def end(self):
        """Kills the program if it still runs and removes what its launcher made."""
        if self.process is not None:
            if self.stopped and self.process.poll() is None:
                self.thaw()
            self.launcher.stop(self.process)
        self.launcher.close()


def end_by(game, request):
    """Asks the program to end, by request(): it must end with status 0 within CLOSE_LIMIT of the
    request, or of the thaw when the program is frozen. Returns the seconds it took."""
    start = time.monotonic()
    request()
    if game.stopped:
        start = time.monotonic()
        game.thaw()
    status, _ = game.wait_exit(timeout=5)
    took = time.monotonic() - start
    # A game started through Explorer's way is no child of the test: its status cannot be read.
    check(status == 0 or (status is None and not game.launcher.knows_status),
          f"the program ended with status {status} after being asked to close")
    check(took <= CLOSE_LIMIT, f"the program took {took:.2f} s to end after being asked to close")
    print(f"ended with status {status} in {took:.2f} s")
    return took


def end_by_close_button(game):
    return end_by(game, game.close_button)


def end_by_alt_f4(game):
    return end_by(game, lambda: game.keys("alt+F4"))


def check_quiet(game, also_allowed=None):
    """The program printed nothing but its launcher's known noise, and lines that also_allowed matches whole."""
    output = game.output()
    if not game.launcher.noise and also_allowed is None:
        check(output == b"", f"the program printed: {output[:300]!r}")
        return
    lines = [line for line in output.splitlines() if line.strip()]
    others = [line for line in lines if not any(noise in line for noise in game.launcher.noise)
              and not (also_allowed and also_allowed.fullmatch(line))]
    check(not others, f"the program printed: {others[:5]!r}")



# ---------------------------------------------------------------- the states of the game

# Each of these works on the desktop's Game and on a browser's page (browser.BrowserGame) alike.

def reach_title(game, data):
    game.wait_for_first_page(title_page(data))


def reach_pause(game, data):
    reach_title(game, data)
    game.press_at_wait("space", title_page(data))
    game.wait_for_page(banner_page(data))


def reach_play(game, data):
    """Ends the pause with a key and returns the first page of play, the program left frozen."""
    reach_pause(game, data)
    game.freeze()
    # Not a steering key: it reaches the first poll window and moves nothing.
    game.press_at_wait("space", banner_page(data))
    for _ in range(MAX_SLICES):
        game.run_slice(SLICE_SECONDS)
        page = page_of(data, game.capture())
        if is_play(data, page):
            return page
    raise Failure("no frame of play appeared after the pause")


def reach_running_play(game, data, timeout=10):
    """Ends the pause with a key and returns the first page of play seen, the program left running."""
    reach_pause(game, data)
    game.press_at_wait("space", banner_page(data))

    def play_page():
        page = page_of(data, game.capture())
        return page if is_play(data, page) else None
    return wait_until(play_page, timeout, "no frame of play after the pause")


# The states at which a test may ask the program to end, and the ways to ask.
STATES = {"title": reach_title, "pause": reach_pause, "play": reach_play}
ENDINGS = {"close": end_by_close_button, "alt_f4": end_by_alt_f4}


def steer_right(game, data, page, steps=5):
    """Presses d steps times on the frozen program, which shows this page: the cross goes straight right."""
    start = cross_centre(page)
    if MAGENTA in page:
        raise StartAgain("the player started on a wormhole mouth, which any sideways step leaves")
    game.keys(*["d"] * steps)
    wanted = (start[0] + steps, start[1])
    seen = []
    for _ in range(MAX_SLICES):
        game.run_slice(SLICE_SECONDS)
        page = page_of(data, game.capture())
        if shows_prompt_screen(data, page):
            # A browser's game runs on between screenshots: the sun or the level's end can come first.
            raise StartAgain(f"play ended before the cross reached {wanted}: {data.text_row(page, 1).rstrip()!r}")
        if not is_play(data, page):
            continue
        centre = cross_centre(page)
        if not seen or seen[-1] != centre:
            seen.append(centre)
        if centre == wanted:
            break
    check(seen and seen[-1] == wanted, f"the cross went {seen}, never to {wanted}")
    check(all(y == start[1] and start[0] <= x <= wanted[0] for x, y in seen), f"the cross went {seen}")
    check_cross_box(page, wanted)
    rows = readout_rows(data, page)
    check(rows[0].startswith("TIME LEFT: "), f"row 1 reads {rows[0]!r}")
