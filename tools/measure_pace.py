#!/usr/bin/python3
"""Measures the game's pace as a player sees it: frames per second of play,
read off the countdown in the window, with the machine idle and with one or
more other programs keeping cores busy.

Usage: tools/measure_pace.py [--build BUILD] [--seconds S] [--busy 0,1,2]
BUILD is a build directory holding quellmarch and tests/send_close (default:
build); S the span of each measurement (default 20; any span above 0, so that
`--seconds 1 --busy 0` is a brief run); --busy the numbers of busy programs
(`yes` writing to /dev/null) to measure under, each in a fresh game (default
0,1,2).

The game runs under a private Xvfb with OpenAL Soft's null backend, as the
end-to-end tests run it, and the pace is read as the browser benchmark reads
the Linux build's (quellmarch_tests.pace): the countdown drops by one every
600 frames, so the measurement waits for it to change, lets S seconds pass
without looking, and waits for the next change. When the countdown does not
change within the patience limit, the pace is reported as below one unit in
that time. Each run ends with the close button, whose time to the game's end
is reported too. Other work on the machine changes the figures: the load
average is printed before and after. Exits 1 when a run could not be measured.
"""

import argparse
import os
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "tests", "pylib"))

from quellmarch_tests.cases import Failure, with_fresh_runs  # noqa: E402
from quellmarch_tests.page import PageData  # noqa: E402
from quellmarch_tests.pace import (CHOSEN_PACE, PATIENCE, countdown_pace, linux_game_in_play,  # noqa: E402
                                   window_countdown)


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def one_run(args, data, busy):
    """A fresh game taken into play, measured with `busy` busy programs beside it: (pace, status, close time)."""
    with linux_game_in_play(args.build, TOP, data) as game:
        hogs = [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(busy)]
        try:
            pace = countdown_pace(window_countdown(game, data), args.seconds)
        finally:
            for hog in hogs:
                hog.kill()
                hog.wait()
        game.close_button()
        status, took = game.wait_exit(timeout=30)
        return pace, status, took


def positive_seconds(text):
    value = float(text)
    if value <= 0:
        raise argparse.ArgumentTypeError("the span must be above 0 s")
    return value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(TOP, "build"))
    parser.add_argument("--seconds", type=positive_seconds, default=20.0)
    parser.add_argument("--busy", default="0,1,2")
    args = parser.parse_args()
    data = PageData(TOP)
    print(f"{len(os.sched_getaffinity(0))} of the machine's {os.cpu_count()} cores usable; load average before: {load()}; the browser game's chosen pace "
          f"{CHOSEN_PACE:.0f} frames/s")
    failed = False
    for busy in (int(n) for n in args.busy.split(",")):
        try:
            pace, status, took = with_fresh_runs(lambda: one_run(args, data, busy))
        except Failure as failure:
            print(f"{busy} busy: {failure}")
            failed = True
            continue
        seen = (f"{pace.frames_per_second:.0f} frames/s ({pace.units} units in {pace.span:.2f} s; a level "
                f"{pace.level_seconds():.0f} s)" if pace is not None
                else f"the countdown did not move in {PATIENCE:.0f} s")
        print(f"{busy} busy program(s): {seen}; close button to exit {took:.2f} s (status {status});"
              f" load average {load()}")
    print(f"load average after: {load()}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
