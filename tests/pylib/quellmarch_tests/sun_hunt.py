"""Brings a level to its end at a prompt within seconds, by walking the player into the sun.

A level with the player idle ends when the sun happens upon the player or
after its 180 000 frames: minutes at the desktop's pace of a few hundred to a
few thousand frames a second, and how many depends on where the sun roams. A
test that only needs some prompt walks instead. Rows of rooms are swept at the
height where the scanner lies until the player takes it; the read-out then
shows the sun's room and the player's, and the player walks there and waits
for the sun's chase. Should that fail, the level still ends on its own.

The player moves one pixel for each steering key, and xdotool sends about two
thousand keys a second, so a room is crossed in about a fifth of a second.
"""

import re
import time

from quellmarch_tests.cases import Failure
from quellmarch_tests.page import cross_centre, is_play, page_of, shows_prompt_screen

# Keys from a spot to the same spot in the next room. An edge is crossed one pixel past its limit: right and
# down past 354 and 204 into -12 (355 + 12, 205 + 12), left and up past -14 into 350 and 200 (15 + 350, 15 + 200).
ROOM_KEYS = {"d": 367, "a": 365, "x": 217, "w": 215}
SWEEP_ROOMS = 20      # rooms swept along a row before the sweep moves a row down; the world has 21 columns
SWEEP_BATCH = 4       # rooms walked between two looks at the window while sweeping
# Where the player stands between walks, and how far from it: sweeps go along the scanner's height, within its
# touch distance of 5; once the scanner is taken, the player walks below the read-out. Either way it stays
# clear of the wormhole mouths' squares (85 to 115 on both axes) on the axis it walks across.
SWEEP_SPOT, SWEEP_SLACK = (200, 100), (40, 3)
WALK_SPOT, WALK_SLACK = (200, 60), (40, 20)
# The program keeps 15 keys that it has not yet polled and drops the rest, which keys sent at full speed can
# outrun: every walk is checked on the window, and a short one overshoots rather than stopping short.
SPARE_KEYS = 30
ONTO_PAGE_KEYS = 50   # diagonal steps that bring a cross standing just beyond the page's edges back onto it
COLUMNS, ROWS = 21, 11
LOOK_PAUSE = 0.2      # seconds between two looks at the window
SCAN_ROW = re.compile(r"TIME LEFT: *\d+ SCAN:SUN: X: ?(-?\d+) +Y: ?(-?\d+)")
YOU_ROW = re.compile(r"YOU: X: ?(-?\d+) +Y: ?(-?\d+)")


def rooms(data, page):
    """The sun's room and the player's, once the read-out shows them, else None."""
    sun, you = SCAN_ROW.match(data.text_row(page, 1)), YOU_ROW.match(data.text_row(page, 2))
    if not sun or not you:
        return None
    return tuple(map(int, sun.groups())), tuple(map(int, you.groups()))


def way(there, here, count):
    """+1 or -1, the shorter way round from here to there on a ring of count rooms, or 0 when they are equal."""
    if there == here:
        return 0
    return 1 if (there - here) % count <= count // 2 else -1


def cross_at(page):
    """The cross's centre; None on the frame of a room crossing, whose star field is white too, or while the
    cross stands partly or wholly beyond the page's edges."""
    try:
        return cross_centre(page)
    except Failure:
        return None


def press(game, key, count):
    game.keys(*[key] * count, delay_ms="0", timeout=60)


def to_spot(game, centre, spot, slack):
    """Brings the cross near the spot, straight on each axis; False when it stood there already."""
    moves = [(spot[axis] - centre[axis], keys) for axis, keys in ((0, "ad"), (1, "wx"))
             if abs(spot[axis] - centre[axis]) > slack[axis]]
    for offset, keys in moves:
        press(game, keys[offset > 0], abs(offset))
    return bool(moves)


def step(game, data, page, centre, swept):
    """One move of the hunt from what this page shows; returns the rooms swept along the current row."""
    seen = rooms(data, page)
    if seen is None:
        if to_spot(game, centre, SWEEP_SPOT, SWEEP_SLACK):
            return swept
        if swept < SWEEP_ROOMS:
            press(game, "d", ROOM_KEYS["d"] * SWEEP_BATCH)
            return swept + SWEEP_BATCH
        press(game, "x", ROOM_KEYS["x"] + SPARE_KEYS)
        return 0
    (sun_x, sun_y), (you_x, you_y) = seen
    if to_spot(game, centre, WALK_SPOT, WALK_SLACK):
        return swept
    if (across := way(sun_x, you_x, COLUMNS)) != 0:
        key = "d" if across > 0 else "a"
    elif (down := way(sun_y, you_y, ROWS)) != 0:
        key = "x" if down > 0 else "w"
    else:
        return swept  # in the sun's room: it chases, and the player waits
    press(game, key, ROOM_KEYS[key] + SPARE_KEYS)
    return swept


def meet_the_sun(game, data, limit):
    """Steers the player from play to a prompt, killed or at the level's end; returns the time it took.
    Fails when no prompt showed within the limit in seconds."""
    began = time.monotonic()
    swept, last, unseen = 0, None, 0
    while time.monotonic() - began < limit:
        page = page_of(data, game.capture())
        if shows_prompt_screen(data, page):
            return time.monotonic() - began
        playing = is_play(data, page)
        centre = cross_at(page) if playing else None
        # A star field hides the cross for one frame; a cross that stays unseen stands beyond an edge.
        unseen = unseen + 1 if playing and centre is None else 0
        if unseen == 2:
            press(game, "c", ONTO_PAGE_KEYS)
            unseen = 0
        # Keys sent reach the game over some tenths of a second: the next move waits until the cross stands
        # still from one look to the next, or it would answer a position already left.
        if centre is not None and centre == last:
            swept = step(game, data, page, centre, swept)
            centre = None
        last = centre
        # The game's polls give the processor away to anyone who wants it: looks without a pause would
        # starve it of frames, keys and the countdown alike.
        time.sleep(LOOK_PAUSE)
    raise Failure(f"no prompt within {limit} s of play")
