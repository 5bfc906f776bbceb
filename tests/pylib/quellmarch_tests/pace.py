"""The game's pace as a player sees it: frames per second read off the countdown on the screen.

The countdown in the read-out's first row drops by one unit every 600 frames,
and 300 units make a level. countdown_pace() waits for it to change, lets the
span given pass, and waits for the next change: 600 frames per unit it fell
between the two changes, over the time between them. It reads the countdown
through a function, so that the same reading serves the Linux build's window
(linux_game_in_play, read by tools/measure_pace.py and the browser benchmark)
and a browser's view.
"""

import contextlib
import os
import time

from quellmarch_tests.cases import StartAgain
from quellmarch_tests.daemons import XServer, wait_until
from quellmarch_tests.game import Game, Program, reach_pause
from quellmarch_tests.page import PAGE_WIDTH, stretch_of

FRAMES_PER_UNIT = 600
LEVEL_UNITS = 300
POLLS_PER_FRAME = 1000
POLL_COST_NS = 400  # what each of the browser game's polls owes: desktopPollCostNs, present/devices/web/web_game.h
CHOSEN_PACE = 1e9 / (POLLS_PER_FRAME * POLL_COST_NS)  # 2 500 frames/s
LEVEL_SECONDS = LEVEL_UNITS * FRAMES_PER_UNIT / CHOSEN_PACE  # 72 s at the chosen pace
PATIENCE = 30.0  # seconds to wait for a change before calling the pace too slow to see
PLAY_LIMIT = 10.0  # seconds from the key at the pause to the first frame of play
# Between two looks while a change is awaited: the change is placed to within a look and this, and a look
# that costs a capture leaves the processor to the game meanwhile.
LOOK_PAUSE = 0.02


def top_row(data, capture):
    """The text of the page's first row, read from a capture of the page stretched over its screen: a capture
    that holds the first 8 page rows is enough."""
    stretch = stretch_of(capture)
    inset = stretch // 2  # a pixel inside each block, clear of a missing last column
    page = data.blank_page()
    for y in range(8):
        row = capture.rows[y * stretch + inset]
        for x in range(PAGE_WIDTH):
            start = 3 * (x * stretch + inset)
            page[y * PAGE_WIDTH + x] = data.index_of_colour.get(tuple(row[start:start + 3]), 0)
    return data.text_row(page, 1)


def countdown_of(data, capture):
    """The countdown in the capture's first row; StartAgain when the view no longer shows play."""
    text = top_row(data, capture)
    if not text.startswith("TIME LEFT:"):
        raise StartAgain(f"play ended before its pace was read: {text.strip()!r}")
    return int(text[len("TIME LEFT:"):].split()[0])


def next_change(read, patience=PATIENCE):
    """Looks at the countdown (read() gives its value) every LOOK_PAUSE until it changes: (the new value, the
    moment of the change), or None after patience seconds. The change fell between the look before and the
    look that saw it; each look is taken as its middle, and the change as halfway between the two."""
    start = time.monotonic()
    first = read()
    last_seen = (start + time.monotonic()) / 2
    while time.monotonic() - start < patience:
        time.sleep(LOOK_PAUSE)
        before = time.monotonic()
        value = read()
        seen = (before + time.monotonic()) / 2
        if value != first:
            return value, (last_seen + seen) / 2
        last_seen = seen
    return None


class Pace:
    """What countdown_pace read: frames per second, the units the countdown fell, the span between its two
    changes in seconds, and what the function that filled the span gave."""

    def __init__(self, units, span, filled):
        self.units, self.span, self.filled = units, span, filled
        self.frames_per_second = FRAMES_PER_UNIT * units / span

    def level_seconds(self):
        """The length of a whole level at this pace, as the countdown shows it: 300 units."""
        return LEVEL_UNITS * self.span / self.units


def countdown_pace(read, seconds, fill=time.sleep, patience=PATIENCE):
    """The pace between two changes of the countdown about `seconds` apart; None when it did not change
    within patience. fill(seconds) passes the span between them, looking at nothing on the screen (each look
    costs a capture): by default a sleep, or whatever the caller measures meanwhile."""
    start = next_change(read, patience)
    if start is None:
        return None
    filled = fill(seconds)
    end = next_change(read, patience)
    if end is None:
        return None
    return Pace(start[0] - end[0], end[1] - start[1], filled)


@contextlib.contextmanager
def linux_game_in_play(build, repo, data):
    """The Linux build's game (BUILD/quellmarch, on OpenAL Soft's null device) under a private Xvfb, taken
    past the pause into play, where it is yielded; it ends with the block."""
    program = Program(os.path.join(build, "quellmarch"), repo)
    with XServer() as xserver, Game(xserver, program, data, os.path.join(build, "tests", "send_close")) as game:
        reach_pause(game, data)
        game.keys("space")  # not a steering key: the cross stays where it was placed
        wait_until(lambda: top_row(data, game.capture()).startswith("TIME LEFT:"), PLAY_LIMIT,
                   "no frame of play appeared after the pause", pause=LOOK_PAUSE)
        yield game


def window_countdown(game, data):
    """A reader of the countdown in a desktop game's window, for countdown_pace."""
    return lambda: countdown_of(data, game.capture())


def linux_pace(build, repo, data, seconds):
    """The Linux build's pace in one fresh game in play; None when the countdown did not move in PATIENCE."""
    with linux_game_in_play(build, repo, data) as game:
        return countdown_pace(window_countdown(game, data), seconds)
