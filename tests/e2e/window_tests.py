#!/usr/bin/python3
"""End-to-end tests of the real program in its window under Xvfb.

Usage: window_tests.py CASE --program QUELLMARCH --send-close SEND_CLOSE --repo REPOSITORY
       window_tests.py --list-cases
"""

import os
import re
import shlex
import sys
import tempfile

from quellmarch_tests.cases import check, main, required_options
from quellmarch_tests.daemons import XServer
from quellmarch_tests.desktops import START
from quellmarch_tests.game import (ENDINGS, STATES, Game, Program, check_quiet, end_by_close_button, reach_pause,
                                   reach_play, reach_title, steer_right)
from quellmarch_tests.page import PageData, check_cross_box, cross_centre, readout_rows


# The game takes no options. These are FreeGLUT's own, each of which would change
# the window if it reached FreeGLUT: another display, a small window, an icon.
FREEGLUT_OPTIONS = ["-display", ":4242", "-geometry", "100x100+5+5", "-iconic", "-sync"]


def check_readout(rows, time_left):
    scan = f"TIME LEFT: {time_left} SCAN:SUN: X: 1  Y: 1"
    if rows[0] == f"TIME LEFT: {time_left}":
        check(rows[1:] == ["", "", ""], f"rows 2 to 4 hold text before the scanner is taken: {rows}")
        return
    # A level may put the player on the scanner, which its first frame picks up.
    check(rows[0] == scan, f"row 1 reads {rows[0]!r}")
    number = r"[ -]\d{1,2}"
    for label, row in zip(["YOU: X:", "WORMHOLE PA: X:", "WORMHOLE PB: X:"], rows[1:]):
        check(re.fullmatch(re.escape(label) + number + "  Y:" + number, row), f"read-out row reads {row!r}")


# ---------------------------------------------------------------- the cases

def case_title(game, data):
    reach_title(game, data)
    end_by_close_button(game)


def case_banner(game, data):
    reach_pause(game, data)
    end_by_close_button(game)


def case_first_frame(game, data):
    page = reach_play(game, data)
    check_readout(readout_rows(data, page), 300)
    check(cross_centre(page) == START, f"the cross stands at {cross_centre(page)}, not at {START}")
    check_cross_box(page, START)
    end_by_close_button(game)


def case_steering(game, data):
    page = reach_play(game, data)
    check(cross_centre(page) == START, f"the cross starts at {cross_centre(page)}")
    steer_right(game, data, page)
    end_by_close_button(game)


def ending_case(reach, end):
    def run_case(game, data):
        reach(game, data)
        end(game)
    return run_case


CASES = {
    "title": case_title,
    "title_despite_options": case_title,
    "banner": case_banner,
    "first_frame": case_first_frame,
    "steering": case_steering,
}
for state_name, reach in STATES.items():
    for how, end in ENDINGS.items():
        CASES[f"{how}_at_{state_name}"] = ending_case(reach, end)


def with_options(program, options, directory):
    """A script that starts the program with these options in the same process."""
    script = os.path.join(directory, "launch")
    with open(script, "w") as f:
        f.write("#!/bin/sh\nexec " + " ".join(shlex.quote(word) for word in [program] + options) + "\n")
    os.chmod(script, 0o755)
    return script


def run(arguments):
    program = os.path.abspath(arguments.program)
    data = PageData(arguments.repo)
    with tempfile.TemporaryDirectory(prefix="quellmarch-e2e-launch-") as scratch, XServer() as xserver:
        if arguments.case == "title_despite_options":
            program = with_options(program, FREEGLUT_OPTIONS, scratch)
        with Game(xserver, Program(program, arguments.repo), data, arguments.send_close) as game:
            CASES[arguments.case](game, data)
            check_quiet(game)


if __name__ == "__main__":
    sys.exit(main(CASES, run, required_options("--program", "--send-close", "--repo")))
