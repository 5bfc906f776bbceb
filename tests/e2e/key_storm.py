#!/usr/bin/python3
"""A storm of random keys on the real program under Xvfb, then the close button.

Usage: key_storm.py CASE --program QUELLMARCH --send-close SEND_CLOSE --repo REPOSITORY [--seed N]
       key_storm.py --list-cases
CASE is where the storm begins: from_title, from_pause, from_play or at_prompt.
The test command gives a fixed seed; without one a new seed is drawn. Either way it is printed,
and the same seed sends the same keys again.

A thousand keys arrive: steering letters, their capitals, arrows, Shift alone,
Enter, Backspace, Tab, commas and double quotes, at a typist's pace, with a
flood of a hundred at once among them. Any key ends the title's wait and the
banner pause, so a storm that begins there runs on into play. Afterwards the
window is closed: the program must end with status 0 within a second, having
printed nothing, and leave no process behind.

The prompt storm first walks the player into the sun (quellmarch_tests.sun_hunt),
which ends the level at a prompt in seconds; should the walk miss, the level
ends at its own prompt after some minutes of play.
"""

import os
import random
import sys

from quellmarch_tests.cases import Failure, check, main, required_options
from quellmarch_tests.daemons import XServer, wait_until
from quellmarch_tests.game import Game, Program, check_quiet, end_by_close_button, reach_pause, reach_title
from quellmarch_tests.page import PROMPT_SCREENS, PageData, page_of
from quellmarch_tests.sun_hunt import meet_the_sun

KEYS = (["w", "x", "a", "d", "q", "e", "z", "c"]            # steering
        + ["W", "X", "A", "D", "Q", "E", "Z", "C"]          # capitals, typed with Shift
        + ["Up", "Down", "Left", "Right", "Shift_L", "Return", "BackSpace", "Tab", "comma", "quotedbl"])
STORM_KEYS = 1000
FLOOD_KEYS = 100
BATCH_KEYS = 25           # keys per xdotool call outside the flood
BATCH_DELAY_MS = "3"      # between keys of a batch; the flood has none
LEVEL_LIMIT = 1500        # seconds for a level to end at a prompt, sanitizer builds included


def shown_row(game, data, row):
    page = page_of(data, game.capture())
    return data.text_row(page, row).rstrip() if page is not None else None


def wait_for_row(game, data, row, wanted, timeout=15):
    def showing():
        text = shown_row(game, data, row)
        return text if text is not None and wanted(text) else None
    return wait_until(showing, timeout, f"text row {row} never showed what was awaited")


def is_play_or_prompt(text):
    return text.startswith("TIME LEFT:") or text.startswith(PROMPT_SCREENS)


def reach_prompt(game, data):
    reach_running_play(game, data)
    print(f"a prompt after {meet_the_sun(game, data, LEVEL_LIMIT):.0f} s of play", flush=True)


def reach_running_play(game, data):
    reach_pause(game, data)
    game.keys("space")
    wait_for_row(game, data, 1, is_play_or_prompt)


# Where each storm begins, and whether its flood comes first: at the title and
# in the pause a hundred keys land on the wait at once; in play the flood comes
# in the middle of the steering.
STARTS = {
    "from_title": (reach_title, True),
    "from_pause": (reach_pause, True),
    "from_play": (reach_running_play, False),
    "at_prompt": (reach_prompt, False),
}


def storm(game, generator, flood_at):
    """A thousand random keys, a flood of a hundred of them at once after the first `flood_at`."""
    sent = 0
    while sent < STORM_KEYS and game.process.poll() is None:  # Enter at a killed prompt ends the game
        if sent == flood_at:
            count, delay = FLOOD_KEYS, "0"
        else:
            count, delay = min(BATCH_KEYS, (flood_at if sent < flood_at else STORM_KEYS) - sent), BATCH_DELAY_MS
        game.keys(*[generator.choice(KEYS) for _ in range(count)], delay_ms=delay, timeout=60)
        sent += count


def processes_in(directory):
    """Processes whose working directory is this one: only the game ever runs there."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/cwd") == directory:
                found.append(int(pid))
        except OSError:
            pass
    return found


def end_storm(game):
    """Closes the window, unless Enter at a killed prompt ended the game: status 0 either way, no process left."""
    if game.process.poll() is None:
        end_by_close_button(game)
    else:
        check(game.process.returncode == 0, f"exit status {game.process.returncode}")
    left = processes_in(game.directory)
    check(not left, f"processes left behind: {left}")


def storm_case(arguments, seed):
    reach, flood_first = STARTS[arguments.case]
    data = PageData(arguments.repo)
    with XServer() as xserver, Game(xserver, Program(arguments.program, arguments.repo), data,
                                    arguments.send_close) as game:
        reach(game, data)
        storm(game, random.Random(seed), flood_at=0 if flood_first else STORM_KEYS // 2)
        if game.process.poll() is None:
            wait_for_row(game, data, 1, is_play_or_prompt)
        end_storm(game)
        check_quiet(game)


def run(arguments):
    seed = arguments.seed if arguments.seed is not None else random.SystemRandom().randrange(1 << 32)
    # Printed first, so that a storm which hangs until its time-out still names it.
    print(f"storm {arguments.case}: seed {seed}", flush=True)
    try:
        storm_case(arguments, seed)
    except Failure as failure:
        raise Failure(f"{failure} (seed {seed})") from failure


def options(parser):
    required_options("--program", "--send-close", "--repo")(parser)
    parser.add_argument("--seed", type=int, default=None)


if __name__ == "__main__":
    sys.exit(main(STARTS, run, options))
