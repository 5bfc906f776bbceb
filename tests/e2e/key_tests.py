#!/usr/bin/python3
"""End-to-end tests: every key pressed alone ends the title's wait and the banner pause.

Usage: key_tests.py KEY --program QUELLMARCH --send-close SEND_CLOSE --repo REPOSITORY
       key_tests.py --list-cases
KEY is an X key name, as xdotool takes it (Pause, Scroll_Lock, ISO_Level3_Shift...).
"""

import os
import sys
import time

from harness import Failure, XServer, check, main
from window_harness import GAME_OPTIONS, Game, PageData, banner_page, end_by_close_button, is_play, page_of, reach_title

# Lock, system and modifier keys among ordinary ones: FreeGLUT reports only some
# of them, yet every one of them must end the waits.
KEYS = ["Pause", "Scroll_Lock", "Print", "Menu", "ISO_Level3_Shift", "Caps_Lock", "Num_Lock", "Super_L",
        "Shift_L", "Control_R", "Alt_L", "Escape", "F5", "Up", "a"]
CASES = dict.fromkeys(KEYS)

# Unended, the banner pause lasts 8 s; a page of play well before then shows the key ended it.
PAUSE_LIMIT = 4.0
# The page shows before its wait begins only when the game's thread is kept
# from the processor between the two; a key pressed in that gap rightly ends
# nothing. This much later the wait has begun even on a busy machine.
SETTLE = 0.5


def wait_for_play(game, data, since):
    while time.monotonic() - since < PAUSE_LIMIT:
        if is_play(data, page_of(data, game.capture())):
            return
        time.sleep(0.02)
    raise Failure(f"no frame of play {PAUSE_LIMIT} s after the key at the banner")


def key_alone_ends_both_waits(game, data, key):
    reach_title(game, data)
    time.sleep(SETTLE)
    game.keys(key)
    game.wait_for_page(banner_page(data))
    time.sleep(SETTLE)
    pressed = time.monotonic()
    game.keys(key)
    wait_for_play(game, data, pressed)
    end_by_close_button(game)


def run(arguments):
    data = PageData(arguments.repo)
    with XServer() as xserver, Game(xserver, os.path.abspath(arguments.program), arguments.repo, data,
                                    os.path.abspath(arguments.send_close)) as game:
        key_alone_ends_both_waits(game, data, arguments.case)
        output = game.output()
        check(output == b"", f"the program printed: {output[:300]!r}")


if __name__ == "__main__":
    sys.exit(main(CASES, run, GAME_OPTIONS))
