#!/usr/bin/python3
"""The installed package played once, on a private Xvfb, with nothing but the standard library.

Usage (from the top of the source tree): smoke.py --send-close SEND_CLOSE

Self-contained on purpose: the end-to-end harness in tests/ may change shape
without breaking the package's own test. The pictures the window must show
are drawn from present/tables/ by the source tree's tools/make_font_palette.py.
"""

import argparse
import importlib.util
import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time

COMMAND_FOLDER = "/usr/games"
GAME = "/usr/libexec/quellmarch/quellmarch"
DATA = "/usr/share/games/quellmarch"
WIDTH, HEIGHT, STRETCH = 1280, 800, 4
NO_AUDIO_DEVICE = 111
NO_AUDIO_MESSAGE = re.compile(rb"quellmarch: exit status 111: no audio output device could be opened; check [^\n]*\n")
CLOSE_LIMIT = 1.0


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(ready, timeout, what):
    deadline = time.monotonic() + timeout
    while not (found := ready()):
        check(time.monotonic() < deadline, what)
        time.sleep(0.05)
    return found


def expected_page(lines):
    """The stretched rows of a page holding these (row, column, text), white on black, as the game prints."""
    path = os.path.join(os.getcwd(), "tools", "make_font_palette.py")
    spec = importlib.util.spec_from_file_location("make_font_palette", path)
    tables = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(tables)
    font = tables.read_table(tables.DEFAULT_FONT, 8, lambda field: int(field, 16))
    palette = [bytes(tables.widen(c) for c in entry) for entry in tables.read_table(tables.DEFAULT_PALETTE, 3, int)]
    page = bytearray(320 * 200)
    for row, column, text in lines:
        for offset, character in enumerate(text.encode("ascii")):
            left, top = 8 * (column - 1 + offset), 8 * (row - 1)
            for y, bits in enumerate(font[character]):
                for x in range(8):
                    page[(top + y) * 320 + left + x] = 15 if bits & (0x80 >> x) else 0
    rows = []
    for y in range(200):
        line = b"".join(palette[value] * STRETCH for value in page[y * 320:(y + 1) * 320])
        rows += [line] * STRETCH
    return rows


def captured_rows(env, window):
    """The window's pixels as rows of red, green, blue bytes (xwd's 32-bit TrueColor format)."""
    data = subprocess.run(["xwd", "-silent", "-id", window], env=env, capture_output=True, timeout=10).stdout
    fields = struct.unpack(">25I", data[:100])
    header, width, height, order, bytes_per_line = fields[0], fields[4], fields[5], fields[7], fields[12]
    depth, bits_per_pixel = fields[3], fields[11]
    check(fields[2] == 2 and depth == 24 and bits_per_pixel == 32,
          f"unexpected capture format: depth {depth}, {bits_per_pixel} bits per pixel")
    shifts = [(mask & -mask).bit_length() - 1 for mask in fields[14:17]]
    offsets = [shift // 8 if order == 0 else 3 - shift // 8 for shift in shifts]
    start = header + fields[19] * 12
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        rgb = bytearray(width * 3)
        for plane, offset in enumerate(offsets):
            rgb[plane::3] = line[offset::4]
        rows.append(bytes(rgb))
    return rows


def shows(env, window, wanted):
    """Whether the window shows exactly the page: each captured row the start of the stretched one."""
    rows = captured_rows(env, window)
    return rows and all(row == wanted[y][:len(row)] for y, row in enumerate(rows))


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                             "-nolisten", "tcp"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    said = b""
    while not said.endswith(b"\n"):
        check(select.select([read_end], [], [], 15)[0], "Xvfb did not report its display")
        piece = os.read(read_end, 64)
        check(piece, "Xvfb ended at start-up")
        said += piece
    os.close(read_end)
    return xvfb, ":" + said.strip().decode()


def played(send_close):
    """quellmarch typed in an empty folder: the title pixel for pixel, a key to LEVEL 1, the close button's 0."""
    xvfb, display = start_xvfb()
    folder = tempfile.mkdtemp()
    os.chmod(folder, 0o755)
    env = dict(os.environ, DISPLAY=display, ALSOFT_DRIVERS="null",
               PATH=COMMAND_FOLDER + os.pathsep + os.environ["PATH"])
    output = os.path.join(folder, "output")
    launcher = None
    try:
        with open(output, "wb") as out:
            launcher = subprocess.Popen(["quellmarch"], cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                        stderr=out)
        tool = lambda *words: subprocess.run(words, env=env, capture_output=True, timeout=10).stdout.decode()
        window = wait_until(lambda: tool("xdotool", "search", "--name", "^Untitled$").split(), 15, "no window")[0]
        with open(f"/proc/{launcher.pid}/task/{launcher.pid}/children") as f:
            game = f.read().split()
        check(len(game) == 1, f"the launcher has children {game}, not just the game")
        check(os.readlink(f"/proc/{game[0]}/exe") == GAME, f"the running program is not {GAME}")
        check(os.readlink(f"/proc/{game[0]}/cwd") == DATA, f"the game does not run in {DATA}")
        wait_until(lambda: re.search(rf"Width: +{WIDTH}\n.*Height: +{HEIGHT}\n", tool("xwininfo", "-id", window), re.S),
                   10, "the window never covered the screen")
        tool("xdotool", "windowfocus", "--sync", window)
        title = expected_page([(1, 1, "Quellmarch"), (2, 1, "Press any key to start game")])
        wait_until(lambda: shows(env, window, title), 6, "the window does not show the title page")
        tool("xdotool", "key", "space")
        wait_until(lambda: shows(env, window, expected_page([(7, 7, "LEVEL 1")])), 6,
                   "the window does not show the banner of level 1")
        start = time.monotonic()
        check(subprocess.run([send_close, window], env=env).returncode == 0, "send_close failed")
        status = launcher.wait(timeout=5)
        took = time.monotonic() - start
        check(status == 0 and took <= CLOSE_LIMIT, f"the close button ended the game with {status} in {took:.2f} s")
        with open(output, "rb") as out:
            said = out.read()
        check(said == b"", f"the launcher and game printed {said[:300]!r}")
    finally:
        if launcher is not None and launcher.poll() is None:
            launcher.kill()
            launcher.wait()
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait(timeout=10)
    print("title and LEVEL 1 shown pixel for pixel; the close button ended the game with status 0")


def no_audio_device():
    """With no audio device to open, the game ends at once with 111, and the launcher says why in one line."""
    env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "ALSOFT_CONF")}
    env["ALSOFT_DRIVERS"] = "nosuch"
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run([os.path.join(COMMAND_FOLDER, "quellmarch")], cwd=folder, env=env,
                                capture_output=True, timeout=60)
    ours = [line + b"\n" for line in result.stderr.splitlines() if line.startswith(b"quellmarch:")]
    check(result.returncode == NO_AUDIO_DEVICE, f"status {result.returncode}, not {NO_AUDIO_DEVICE}; "
                                                f"stderr: {result.stderr[-300:]!r}")
    check(len(ours) == 1 and NO_AUDIO_MESSAGE.fullmatch(ours[0]), f"the launcher said {result.stderr[-300:]!r}")
    print(f"no audio device: status {NO_AUDIO_DEVICE}, explained in one line")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--send-close", required=True)
    send_close = os.path.abspath(parser.parse_args().send_close)
    failed = 0
    for name, case in (("played", lambda: played(send_close)), ("no_audio_device", no_audio_device)):
        try:
            case()
            print(f"{name}: passed")
        except (Failure, subprocess.TimeoutExpired) as failure:
            print(f"{name}: FAILED: {failure}")
            failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main())
