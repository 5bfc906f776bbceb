#!/usr/bin/python3
"""End-to-end tests: every key pressed alone ends the title's wait and the banner pause.

Usage: key_tests.py KEY --program QUELLMARCH --send-close SEND_CLOSE --repo REPOSITORY
       key_tests.py --list-cases
KEY is an X key name, as xdotool takes it (Pause, Scroll_Lock, ISO_Level3_Shift...).
"""

import sys

from quellmarch_tests.cases import main, required_options
from quellmarch_tests.daemons import XServer
from quellmarch_tests.desktops import key_alone_ends_both_waits
from quellmarch_tests.game import Game, Program, check_quiet, end_by_close_button
from quellmarch_tests.page import PageData

# Lock, system and modifier keys among ordinary ones: FreeGLUT reports only some
# of them, yet every one of them must end the waits.
KEYS = ["Pause", "Scroll_Lock", "Print", "Menu", "ISO_Level3_Shift", "Caps_Lock", "Num_Lock", "Super_L",
        "Shift_L", "Control_R", "Alt_L", "Escape", "F5", "Up", "a"]
CASES = dict.fromkeys(KEYS)

def run(arguments):
    data = PageData(arguments.repo)
    with XServer() as xserver, Game(xserver, Program(arguments.program, arguments.repo), data,
                                    arguments.send_close) as game:
        key_alone_ends_both_waits(game, data, arguments.case)
        end_by_close_button(game)
        check_quiet(game)


if __name__ == "__main__":
    sys.exit(main(CASES, run, required_options("--program", "--send-close", "--repo")))
