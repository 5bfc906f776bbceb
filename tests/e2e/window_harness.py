"""The window side of the end-to-end tests: the real game in its window on an
X server of the test's own, read back as a page, brought to each of its
states and asked to end.

The expected pictures come from the repository's own font and palette tables
(present/tables/), read by the script that generates the game's copies of them,
so a test compares the window with what the page must hold, colour for colour.
"""

import importlib.util
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time

from harness import SCREEN_HEIGHT, SCREEN_WIDTH, Failure, StartAgain, check, dies_with_test, required_options

PAGE_WIDTH, PAGE_HEIGHT = 320, 200
STRETCH = SCREEN_WIDTH // PAGE_WIDTH  # 4 on both axes at 1280 x 800
TITLE = "Untitled"
# The command line of a script that plays the game in its window.
GAME_OPTIONS = required_options("--program", "--send-close", "--repo")
CLOSE_LIMIT = 1.0  # seconds from a request to close (button or Alt+F4) to the end of the program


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


# ---------------------------------------------------------------- the program

class Game:
    """The real program in a scratch directory beside copies of the game's sounds.

    As a context manager it ends the program and removes its folder, printing
    what the program said when a check failed."""

    def __init__(self, xserver, program, repo, page_data, send_close, environment=None):
        """environment: the program's environment without DISPLAY; by default OpenAL Soft's silent null device."""
        self.directory = tempfile.mkdtemp(prefix="quellmarch-e2e-")
        sounds = os.path.join(repo, "sounds")
        if os.path.isdir(sounds):
            for name in os.listdir(sounds):
                if name.endswith(".ogg"):
                    shutil.copy(os.path.join(sounds, name), self.directory)
        base = dict(os.environ, ALSOFT_DRIVERS="null") if environment is None else environment
        self.launch(xserver, [program], page_data, send_close, xserver.client_environment(base),
                    preexec_fn=dies_with_test())

    def launch(self, xserver, command, page_data, send_close, env, **options):
        """Starts the command in self.directory and finds its window; if it cannot start or no
        window appears, the program is stopped and its folder removed before the failure goes on."""
        self.x, self.page_data, self.send_close_program, self.env = xserver, page_data, send_close, env
        self.stdout = open(os.path.join(self.directory, "stdout"), "wb")
        self.stderr = open(os.path.join(self.directory, "stderr"), "wb")
        self.stopped = False
        self.process = None
        try:
            self.process = subprocess.Popen(command, cwd=self.directory, env=env, stdin=subprocess.DEVNULL,
                                            stdout=self.stdout, stderr=self.stderr, **options)
            self.window = self._find_window()
        except BaseException:
            self.end()
            raise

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

    def _find_window(self, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            check(self.process.poll() is None, f"the program ended at start-up: {self.process.returncode}; "
                                               f"it printed {self.output()[-600:]!r}")
            found = self.tool("xdotool", "search", "--name", f"^{TITLE}$").stdout.split()
            if found:
                return found[0].decode()
            time.sleep(0.05)
        raise Failure(f"no window titled {TITLE!r}")

    def geometry(self):
        info = self.tool("xwininfo", "-id", self.window).stdout.decode()
        number = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")

    def capture(self):
        result = self.tool("xwd", "-silent", "-id", self.window)
        check(result.returncode == 0, "xwd could not capture the window")
        return Capture.from_xwd(result.stdout)

    def wait_for_full_screen(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.geometry()[2:] == (SCREEN_WIDTH, SCREEN_HEIGHT):
                self.tool("xdotool", "windowfocus", "--sync", self.window)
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
        result = self.tool("xdotool", "key", "--delay", "30", *names)
        check(result.returncode == 0, f"xdotool could not press {names}")

    def close_button(self):
        """The window manager's close request, WM_DELETE_WINDOW."""
        result = self.tool(self.send_close_program, self.window)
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
        """What the program printed, standard output then standard error; nothing when they were not kept."""
        if self.stdout is None:
            return b""
        self.stdout.flush()
        self.stderr.flush()
        with open(self.stdout.name, "rb") as out, open(self.stderr.name, "rb") as err:
            return out.read() + err.read()

    def end(self):
        if self.process is not None and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.stdout.close()
        self.stderr.close()
        shutil.rmtree(self.directory, ignore_errors=True)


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
    check(status == 0, f"the program ended with status {status} after being asked to close")
    check(took <= CLOSE_LIMIT, f"the program took {took:.2f} s to end after being asked to close")
    print(f"ended with status 0 in {took:.2f} s")
    return took


def end_by_close_button(game):
    return end_by(game, game.close_button)


def end_by_alt_f4(game):
    return end_by(game, lambda: game.keys("alt+F4"))


# ---------------------------------------------------------------- the states of the game

READOUT_ROWS = 4          # text rows 1 to 4, pixel rows 0 to 31
CROSS_ARM = 5
WHITE, MAGENTA = 15, 5
SLICE_SECONDS = 0.003     # how long the frozen program runs between two looks
MAX_SLICES = 400


def title_page(data):
    page = data.blank_page()
    data.print_at(page, 1, 1, "Quellmarch")
    return data.print_at(page, 2, 1, "Press any key to start game")


def banner_page(data):
    return data.print_at(data.blank_page(), 7, 7, "LEVEL 1")


def reach_title(game, data):
    game.wait_for_full_screen()
    game.wait_for_page(title_page(data))


def reach_pause(game, data):
    reach_title(game, data)
    game.keys("space")
    game.wait_for_page(banner_page(data))


def reach_play(game, data):
    """Ends the pause with a key and returns the first page of play, the program left frozen."""
    reach_pause(game, data)
    game.freeze()
    game.keys("space")  # not a steering key: it reaches the first poll window and moves nothing
    for _ in range(MAX_SLICES):
        game.run_slice(SLICE_SECONDS)
        page = page_of(data, game.capture())
        if is_play(data, page):
            return page
    raise Failure("no frame of play appeared after the pause")


# The states at which a test may ask the program to end, and the ways to ask.
STATES = {"title": reach_title, "pause": reach_pause, "play": reach_play}
ENDINGS = {"close": end_by_close_button, "alt_f4": end_by_alt_f4}


def is_play(data, page):
    return page is not None and data.text_row(page, 1).startswith("TIME LEFT:")


def readout_rows(data, page):
    rows = [data.text_row(page, row) for row in range(1, READOUT_ROWS + 1)]
    check(all("?" not in row for row in rows), f"read-out cells that are no glyph: {rows}")
    return [row.rstrip() for row in rows]


def cross_pixels(centre):
    x, y = centre
    return {(x + d, y + d) for d in range(-CROSS_ARM, CROSS_ARM + 1)} | \
           {(x + d, y - d) for d in range(-CROSS_ARM, CROSS_ARM + 1)}


def cross_centre(page):
    """The centre of the one cross below the read-out; fails unless its white pixels form exactly a cross."""
    white = {(x, y) for y in range(8 * READOUT_ROWS, PAGE_HEIGHT) for x in range(PAGE_WIDTH)
             if page[y * PAGE_WIDTH + x] == WHITE}
    check(white, "no white pixel below the read-out")
    xs, ys = sorted(x for x, _ in white), sorted(y for _, y in white)
    centre = ((xs[0] + xs[-1]) // 2, (ys[0] + ys[-1]) // 2)
    check(white == cross_pixels(centre), f"the white pixels below the read-out are no single cross: "
          f"{len(white)} pixels from {(xs[0], ys[0])} to {(xs[-1], ys[-1])}")
    return centre


def check_cross_box(page, centre):
    """The 11 x 11 box of the cross holds its two diagonals in white and black elsewhere."""
    cx, cy = centre
    for y in range(cy - CROSS_ARM, cy + CROSS_ARM + 1):
        for x in range(cx - CROSS_ARM, cx + CROSS_ARM + 1):
            wanted = WHITE if (x, y) in cross_pixels(centre) else 0
            check(page[y * PAGE_WIDTH + x] == wanted, f"cross box pixel {(x, y)} is "
                  f"{page[y * PAGE_WIDTH + x]}, expected {wanted}")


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
