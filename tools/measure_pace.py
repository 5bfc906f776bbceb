#!/usr/bin/python3
"""Measures the game's pace as a player sees it: frames per second of play,
read off the countdown in the window, with the machine idle and with one or
more other programs keeping cores busy.

Usage: PYTHONPATH=tests/pylib tools/measure_pace.py [--build BUILD] [--seconds S] [--busy 0,1,2]
BUILD is a build directory holding quellmarch and tests/send_close (default:
build); S the length of each measurement (default 20); --busy the numbers of
busy programs (`yes` writing to /dev/null) to measure under, each in a fresh
game (default 0,1,2).

The game runs under a private Xvfb with OpenAL Soft's null backend, as the
end-to-end tests run it. The countdown drops by one every 600 frames, so the
measurement waits for it to change, lets S seconds pass without looking, and
waits for the next change: 600 frames per unit it fell between two changes,
over the time between them. Only while it waits for a change does it look at
the window, a few times a second (each look costs an X capture). When the
countdown does not change within the patience limit, the pace is reported as
below one unit in that time. Each run ends with the close button, whose time
to the game's end is reported too. Other work on the machine changes the
figures: the load average is printed before and after.
"""

import argparse
import os
import subprocess
import sys
import time

from quellmarch_tests.cases import Failure, StartAgain, with_fresh_runs
from quellmarch_tests.daemons import XServer
from quellmarch_tests.game import Game, Program, reach_pause
from quellmarch_tests.page import PAGE_WIDTH, STRETCH, PageData

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

FRAMES_PER_UNIT = 600
LOOK_EVERY = 0.1   # seconds between two looks at the window while waiting for a change
PATIENCE = 30.0    # seconds to wait for a change before calling the pace too slow to see


def top_row(game, data):
    """The window's first text row, read from a capture."""
    capture = game.capture()
    page = data.blank_page()
    for y in range(8):
        row = capture.rows[y * STRETCH + 1]
        for x in range(PAGE_WIDTH):
            colour = tuple(row[3 * (x * STRETCH + 1):3 * (x * STRETCH + 1) + 3])
            page[y * PAGE_WIDTH + x] = data.index_of_colour.get(colour, 0)
    return data.text_row(page, 1)


def countdown(game, data):
    """The countdown in the read-out's first row."""
    text = top_row(game, data)
    if not text.startswith("TIME LEFT:"):
        raise StartAgain(f"play ended early: {text.strip()!r}")
    return int(text[len("TIME LEFT:"):].split()[0])


def wait_for_play(game, data, timeout=10):
    deadline = time.monotonic() + timeout
    while not top_row(game, data).startswith("TIME LEFT:"):
        if time.monotonic() > deadline:
            raise Failure("no frame of play appeared after the pause")
        time.sleep(LOOK_EVERY)


def next_change(game, data, patience):
    """Waits for the countdown to change: (its new value, the time it was seen), or None after patience."""
    first = countdown(game, data)
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        time.sleep(LOOK_EVERY)
        before = time.monotonic()
        value = countdown(game, data)
        if value != first:
            # The change happened between the last two looks; take the middle of this look.
            return value, (before + time.monotonic()) / 2
    return None


def measure(game, data, seconds):
    """Frames per second over about `seconds`, or None when the countdown did not move within PATIENCE."""
    start = next_change(game, data, PATIENCE)
    if start is None:
        return None
    time.sleep(seconds)
    end = next_change(game, data, PATIENCE)
    if end is None:
        return None
    return FRAMES_PER_UNIT * (start[0] - end[0]) / (end[1] - start[1])


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def one_run(args, data, busy):
    """A fresh game taken into play, measured with `busy` busy programs beside it."""
    with XServer() as xserver, Game(xserver, Program(os.path.join(args.build, "quellmarch"), TOP), data,
                                    os.path.join(args.build, "tests", "send_close")) as game:
        hogs = []
        try:
            reach_pause(game, data)
            game.keys("space")  # not a steering key: the cross stays where it was placed
            wait_for_play(game, data)
            hogs = [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(busy)]
            pace = measure(game, data, args.seconds)
            game.close_button()
            status, took = game.wait_exit(timeout=30)
            return pace, status, took
        finally:
            for hog in hogs:
                hog.kill()
                hog.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--busy", default="0,1,2")
    args = parser.parse_args()
    data = PageData(TOP)
    print(f"{os.cpu_count()} cores; load average before: {load()}")
    for busy in (int(n) for n in args.busy.split(",")):
        try:
            pace, status, took = with_fresh_runs(lambda: one_run(args, data, busy))
        except Failure as failure:
            print(f"{busy} busy: {failure}")
            continue
        seen = f"{pace:.0f} frames/s" if pace is not None else f"the countdown did not move in {PATIENCE:.0f} s"
        print(f"{busy} busy program(s): {seen}; close button to exit {took:.2f} s (status {status});"
              f" load average {load()}")
    print(f"load average after: {load()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
