"""Runs the real game under its own Xvfb and reads its window back as a page.

The expected pictures come from the repository's own font and palette tables
(present/tables/), read by the script that generates the game's copies of them,
so a test compares the window with what the page must hold, colour for colour.
"""

import ctypes
import importlib.util
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800
PAGE_WIDTH, PAGE_HEIGHT = 320, 200
STRETCH = SCREEN_WIDTH // PAGE_WIDTH  # 4 on both axes at 1280 x 800
TITLE = "Untitled"


class Failure(Exception):
    """A check of the window or of the program failed."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def run_case(name, action):
    """Runs one case of a test script: 0 when it passes, 1 with the failure printed."""
    try:
        action()
    except Failure as failure:
        print(f"{name}: FAILED: {failure}")
        return 1
    print(f"{name}: passed")
    return 0


# ---------------------------------------------------------------- the page model

def _font_palette_script(repo):
    """The repository's tools/make_font_palette.py as a module: it reads and widens the tables."""
    path = os.path.join(repo, "tools", "make_font_palette.py")
    found = importlib.util.spec_from_file_location("make_font_palette", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class PageData:
    """The font and palette that the game was built with, read from the tables it is generated from."""

    def __init__(self, repo):
        tables = _font_palette_script(repo)
        self.font = tables.read_table(tables.DEFAULT_FONT, 8, lambda field: int(field, 16))
        self.palette = [tuple(tables.widen(component) for component in entry)
                        for entry in tables.read_table(tables.DEFAULT_PALETTE, 3, int)]
        self.index_of_colour = {}
        for index, colour in enumerate(self.palette):
            self.index_of_colour.setdefault(colour, index)  # the lowest index of a repeated colour
        self.code_of_glyph = {}
        for code in list(range(32, 127)) + list(range(256)):  # printable codes win a shared glyph
            self.code_of_glyph.setdefault(bytes(self.font[code]), code)

    def blank_page(self):
        return bytearray(PAGE_WIDTH * PAGE_HEIGHT)

    def print_at(self, page, row, column, text):
        """Draws text as printText does, white on black, from a 1-based text row and column."""
        for offset, character in enumerate(text.encode("ascii")):
            left, top = 8 * (column - 1 + offset), 8 * (row - 1)
            for y, bits in enumerate(self.font[character]):
                for x in range(8):
                    page[(top + y) * PAGE_WIDTH + left + x] = 15 if bits & (0x80 >> x) else 0
        return page

    def text_row(self, page, row):
        """The characters of a text row, each cell matched against the font; '?' for no glyph."""
        characters = []
        for column in range(40):
            left, top = 8 * column, 8 * (row - 1)
            rows = []
            for y in range(8):
                start = (top + y) * PAGE_WIDTH + left
                cell = page[start:start + 8]
                if any(value not in (0, 15) for value in cell):
                    rows = None
                    break
                rows.append(sum(0x80 >> x for x in range(8) if cell[x] == 15))
            code = self.code_of_glyph.get(bytes(rows)) if rows is not None else None
            characters.append(chr(code) if code is not None and 32 <= code < 127 else "?")
        return "".join(characters)


# ---------------------------------------------------------------- captures

class Capture:
    """The window's pixels as rows of red, green, blue bytes, in window coordinates."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    @classmethod
    def from_xwd(cls, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, depth, width, height = fields[0], fields[3], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        masks, colours = fields[14:17], fields[19]
        check(fields[2] == 2 and depth == 24 and bits_per_pixel == 32,
              f"unexpected capture format: depth {depth}, {bits_per_pixel} bits per pixel")
        shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
        offsets = [shift // 8 if byte_order == 0 else 3 - shift // 8 for shift in shifts]
        start = header_size + colours * 12
        rows = []
        for y in range(height):
            line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
            rgb = bytearray(width * 3)
            for plane, offset in enumerate(offsets):
                rgb[plane::3] = line[offset::4]
            rows.append(bytes(rgb))
        return cls(width, height, rows)

    def pixel(self, x, y):
        return tuple(self.rows[y][3 * x:3 * x + 3])


def expected_rows(page_data, page, width, height):
    """The window rows that a page stretched 4 times over the screen must give."""
    rows = []
    for page_y in range((height + STRETCH - 1) // STRETCH):
        line = b"".join(bytes(page_data.palette[value]) * STRETCH
                        for value in page[page_y * PAGE_WIDTH:(page_y + 1) * PAGE_WIDTH])
        rows.extend([line[:width * 3]] * STRETCH)
    return rows[:height]


def differences(page_data, capture, page):
    """Window pixels that differ from the stretched page, as (x, y, seen, expected)."""
    found = []
    for y, (seen, wanted) in enumerate(zip(capture.rows, expected_rows(page_data, page, capture.width,
                                                                        capture.height))):
        if seen == wanted:
            continue
        for x in range(capture.width):
            if seen[3 * x:3 * x + 3] != wanted[3 * x:3 * x + 3]:
                found.append((x, y, tuple(seen[3 * x:3 * x + 3]), tuple(wanted[3 * x:3 * x + 3])))
                if len(found) >= 5:
                    return found
    return found


def page_of(page_data, capture):
    """Reads the page back from a full-screen capture; None unless every 4 x 4 block is one palette colour."""
    if capture.width < SCREEN_WIDTH - 1 or capture.height < SCREEN_HEIGHT - 1:
        return None
    page = bytearray(PAGE_WIDTH * PAGE_HEIGHT)
    for page_y in range(PAGE_HEIGHT):
        row = capture.rows[page_y * STRETCH + 1]
        for page_x in range(PAGE_WIDTH):
            colour = tuple(row[3 * (page_x * STRETCH + 1):3 * (page_x * STRETCH + 1) + 3])
            index = page_data.index_of_colour.get(colour)
            if index is None:
                return None
            page[page_y * PAGE_WIDTH + page_x] = index
    return page if not differences(page_data, capture, page) else None


# ---------------------------------------------------------------- the X server and the program

PR_SET_PDEATHSIG = 1  # from <linux/prctl.h>


def _die_with_test(parent):
    """Runs in a daemon's child before exec: SIGKILL when the test process dies.

    The tests stop their daemons in finally blocks; this covers a test that is
    itself killed, by a timeout or by hand, so nothing outlives it."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() != parent:  # the test died before the request took hold
        os._exit(1)


def dies_with_test():
    """A Popen preexec_fn: the child is killed when the test process dies, even while frozen."""
    parent = os.getpid()
    return lambda: _die_with_test(parent)


def daemon_options():
    """Popen options for a daemon: a process group of its own, dying with the test."""
    return dict(start_new_session=True, preexec_fn=dies_with_test())


def stop_daemon(process, grace=5):
    """SIGTERM to the daemon's process group, SIGKILL if it has not ended within grace seconds."""
    if process.poll() is None:
        _signal_group(process, signal.SIGTERM)
        try:
            process.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            _signal_group(process, signal.SIGKILL)
    process.wait()


def _signal_group(process, number):
    try:
        os.killpg(process.pid, number)
    except ProcessLookupError:
        pass


class XServer:
    """A private Xvfb on a display number that it picks itself, so tests never collide."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **daemon_options())
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number.isdigit():
            self.stop()
            raise Failure("Xvfb did not report its display")
        self.display = ":" + number
        return self

    def stop(self):
        """Ends the X server; a test may call it early, as a desktop that logs out does."""
        stop_daemon(self.process, grace=10)

    def __exit__(self, *exc):
        self.stop()


class WindowManager:
    """openbox on a private X server with Debian's stock configuration, as a player's desktop has it."""

    def __init__(self, xserver, directory):
        self.x = xserver
        self.home = os.path.join(directory, "openbox-home")
        os.makedirs(self.home, exist_ok=True)
        self.log = os.path.join(self.home, "openbox.log")

    def __enter__(self):
        # Its own HOME and config folder: a user's openbox configuration must not change the test.
        env = {name: value for name, value in os.environ.items()
               if not name.startswith(("XDG_", "DBUS_")) and name not in ("HOME", "SESSION_MANAGER")}
        env.update(DISPLAY=self.x.display, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log, **daemon_options())
        try:
            self._wait_until_managing(env)
        except BaseException:
            self.stop()
            raise
        return self

    def _wait_until_managing(self, env, timeout=15):
        """Waits for the window manager's check window, which openbox sets once it manages the screen."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            check(self.process.poll() is None, f"openbox ended at start-up: {self.process.returncode}; "
                                               f"{self.output()[-300:]!r}")
            root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                  capture_output=True, text=True, timeout=10).stdout
            found = re.search(r"window id # (0x[0-9a-f]+)", root)
            if found:
                name = subprocess.run(["xprop", "-id", found.group(1), "_NET_WM_NAME"], env=env,
                                      capture_output=True, text=True, timeout=10).stdout
                if '"Openbox"' in name:
                    return
            time.sleep(0.05)
        raise Failure("openbox never took over the screen")

    def output(self):
        with open(self.log, "rb") as log:
            return log.read()

    def stop(self):
        stop_daemon(self.process)

    def __exit__(self, *exc):
        self.stop()


class Game:
    """The real program in a scratch directory beside copies of the game's sounds."""

    def __init__(self, xserver, program, repo, page_data, send_close, environment=None):
        """environment: the program's environment without DISPLAY; by default OpenAL Soft's silent null device."""
        self.x, self.page_data, self.send_close_program = xserver, page_data, send_close
        self.directory = tempfile.mkdtemp(prefix="quellmarch-e2e-")
        sounds = os.path.join(repo, "sounds")
        if os.path.isdir(sounds):
            for name in os.listdir(sounds):
                if name.endswith(".ogg"):
                    shutil.copy(os.path.join(sounds, name), self.directory)
        base = dict(os.environ, ALSOFT_DRIVERS="null") if environment is None else environment
        self.env = dict(base, DISPLAY=xserver.display)
        self.stdout = open(os.path.join(self.directory, "stdout"), "wb")
        self.stderr = open(os.path.join(self.directory, "stderr"), "wb")
        self.process = subprocess.Popen([program], cwd=self.directory, env=self.env, preexec_fn=dies_with_test(),
                                        stdin=subprocess.DEVNULL, stdout=self.stdout, stderr=self.stderr)
        self.stopped = False
        self.window = self._find_window()

    def _tool(self, *arguments, timeout=10):
        return subprocess.run(arguments, env=self.env, capture_output=True, timeout=timeout)

    def _find_window(self, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            check(self.process.poll() is None, f"the program ended at start-up: {self.process.returncode}")
            found = self._tool("xdotool", "search", "--name", f"^{TITLE}$").stdout.split()
            if found:
                return found[0].decode()
            time.sleep(0.05)
        raise Failure(f"no window titled {TITLE!r}")

    def geometry(self):
        info = self._tool("xwininfo", "-id", self.window).stdout.decode()
        number = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")

    def capture(self):
        result = self._tool("xwd", "-silent", "-id", self.window)
        check(result.returncode == 0, "xwd could not capture the window")
        return Capture.from_xwd(result.stdout)

    def wait_for_full_screen(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.geometry()[2:] == (SCREEN_WIDTH, SCREEN_HEIGHT):
                self._tool("xdotool", "windowfocus", "--sync", self.window)
                return
            time.sleep(0.05)
        raise Failure(f"the window never covered the screen: {self.geometry()}")

    def wait_for_page(self, page, timeout=6):
        """Waits until the window shows exactly this page; fails with the first differences."""
        deadline = time.monotonic() + timeout
        while True:
            found = differences(self.page_data, self.capture(), page)
            if not found:
                return
            if time.monotonic() > deadline:
                raise Failure("the window does not show the expected page; window x, y, seen, expected: "
                              + "; ".join(map(str, found)))
            time.sleep(0.05)

    def keys(self, *names):
        """Key presses through XTEST, as a keyboard makes them."""
        result = self._tool("xdotool", "key", "--delay", "30", *names)
        check(result.returncode == 0, f"xdotool could not press {names}")

    def close_button(self):
        """The window manager's close request, WM_DELETE_WINDOW."""
        result = self._tool(self.send_close_program, self.window)
        check(result.returncode == 0, "send_close failed: " + result.stderr.decode())

    # Freezing the program lets a test look at a frame of play at leisure: the
    # game runs thousands of frames a second, and only in short slices here.
    def freeze(self):
        os.kill(self.process.pid, signal.SIGSTOP)
        tasks = f"/proc/{self.process.pid}/task"
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            states = []
            for task in os.listdir(tasks):
                try:
                    with open(f"{tasks}/{task}/stat") as stat:
                        states.append(stat.read().rsplit(")", 1)[1].split()[0])
                except FileNotFoundError:
                    pass
            if states and all(state in "tT" for state in states):
                self.stopped = True
                return
            time.sleep(0.001)
        raise Failure("the program did not stop")

    def thaw(self):
        os.kill(self.process.pid, signal.SIGCONT)
        self.stopped = False

    def run_slice(self, seconds):
        self.thaw()
        time.sleep(seconds)
        self.freeze()

    def wait_exit(self, timeout):
        """The exit status and how long the program took to end, from now."""
        start = time.monotonic()
        try:
            status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {timeout} s after being asked to end")
        return status, time.monotonic() - start

    def output(self):
        self.stdout.flush()
        self.stderr.flush()
        with open(self.stdout.name, "rb") as out, open(self.stderr.name, "rb") as err:
            return out.read() + err.read()

    def end(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.stdout.close()
        self.stderr.close()
        shutil.rmtree(self.directory, ignore_errors=True)
