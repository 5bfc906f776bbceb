#!/usr/bin/python3
"""End-to-end tests of the real program in its window under Xvfb.

Usage: window_tests.py CASE --program QUELLMARCH --send-close SEND_CLOSE --repo REPOSITORY
CASE is one of the names in CASES below.
"""

import argparse
import os
import re
import shlex
import sys
import tempfile
import time

from window_harness import (PAGE_HEIGHT, PAGE_WIDTH, Failure, Game, PageData, XServer, check,
                            page_of)

READOUT_ROWS = 4          # text rows 1 to 4, pixel rows 0 to 31
START = (100, 100)        # where every level puts the player
CROSS_ARM = 5
WHITE, MAGENTA = 15, 5
SLICE_SECONDS = 0.003     # how long the frozen program runs between two looks
MAX_SLICES = 400
CAPS_LOCK_PAUSE_LIMIT = 4.0

# The game takes no options. These are FreeGLUT's own, each of which would change
# the window if it reached FreeGLUT: another display, a small window, an icon.
ARGUMENTS = {
    "title_despite_options": ["-display", ":4242", "-geometry", "100x100+5+5", "-iconic", "-sync"],
}


# ---------------------------------------------------------------- expected pages

def title_page(data):
    page = data.blank_page()
    data.print_at(page, 1, 1, "Quellmarch")
    return data.print_at(page, 2, 1, "Press any key to start game")


def banner_page(data):
    return data.print_at(data.blank_page(), 7, 7, "LEVEL 1")


def cross_pixels(centre):
    x, y = centre
    return {(x + d, y + d) for d in range(-CROSS_ARM, CROSS_ARM + 1)} | \
           {(x + d, y - d) for d in range(-CROSS_ARM, CROSS_ARM + 1)}


# ---------------------------------------------------------------- reading a frame of play

def readout_rows(data, page):
    rows = [data.text_row(page, row) for row in range(1, READOUT_ROWS + 1)]
    check(all("?" not in row for row in rows), f"read-out cells that are no glyph: {rows}")
    return [row.rstrip() for row in rows]


def is_play(data, page):
    return page is not None and data.text_row(page, 1).startswith("TIME LEFT:")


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


# ---------------------------------------------------------------- reaching each state

class WormholeStart(Exception):
    """The level put the player on a wormhole mouth: any sideways step carries it away."""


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


def end_by_close_button(game):
    game.close_button()
    if game.stopped:
        game.thaw()
    status, _ = game.wait_exit(timeout=5)
    check(status == 0, f"exit status {status}")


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


def steer_right(game, data, page, steps=5):
    """Presses d steps times on the frozen program, which shows this page: the cross goes straight right."""
    start = cross_centre(page)
    if MAGENTA in page:
        raise WormholeStart()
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


def case_caps_lock(game, data):
    """Caps Lock alone ends the title's wait and then the banner pause, as the other modifiers do."""
    reach_title(game, data)
    game.keys("Caps_Lock")
    game.wait_for_page(banner_page(data))
    pause_start = time.monotonic()
    game.keys("Caps_Lock")
    # Unended, the pause would last 8 s; a page of play well before then shows the key ended it.
    while time.monotonic() - pause_start < CAPS_LOCK_PAUSE_LIMIT:
        page = page_of(data, game.capture())
        if is_play(data, page):
            break
        time.sleep(0.02)
    else:
        raise Failure(f"no frame of play {CAPS_LOCK_PAUSE_LIMIT} s after Caps Lock at the banner")
    end_by_close_button(game)


def ending_case(reach, how):
    def run(game, data):
        reach(game, data)
        start = time.monotonic()
        if how == "close":
            game.close_button()
        else:
            game.keys("alt+F4")
        if game.stopped:
            start = time.monotonic()
            game.thaw()
        status, _ = game.wait_exit(timeout=5)
        took = time.monotonic() - start
        check(status == 0, f"exit status {status}")
        check(took <= 1.0, f"the program took {took:.2f} s to end")
        print(f"ended with status 0 in {took:.2f} s")
    return run


CASES = {
    "title": case_title,
    "title_despite_options": case_title,
    "caps_lock": case_caps_lock,
    "banner": case_banner,
    "first_frame": case_first_frame,
    "steering": case_steering,
}
for state_name, reach in [("title", reach_title), ("pause", reach_pause), ("play", reach_play)]:
    for how in ["close", "alt_f4"]:
        CASES[f"{how}_at_{state_name}"] = ending_case(reach, how)

ATTEMPTS = 4  # fresh runs allowed when the random placement starts the player on a wormhole mouth


def with_arguments(program, arguments, directory):
    """A launcher that starts the program with these arguments in the same process."""
    launcher = os.path.join(directory, "launch")
    with open(launcher, "w") as script:
        script.write("#!/bin/sh\nexec " + " ".join(shlex.quote(word) for word in [program] + arguments) + "\n")
    os.chmod(launcher, 0o755)
    return launcher


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--send-close", required=True)
    parser.add_argument("--repo", required=True)
    arguments = parser.parse_args()
    program, send_close = os.path.abspath(arguments.program), os.path.abspath(arguments.send_close)
    data = PageData(arguments.repo)
    scratch = tempfile.TemporaryDirectory(prefix="quellmarch-e2e-launch-")  # removed as the test ends
    if arguments.case in ARGUMENTS:
        program = with_arguments(program, ARGUMENTS[arguments.case], scratch.name)

    for attempt in range(1, ATTEMPTS + 1):
        with XServer() as xserver:
            game = Game(xserver, program, arguments.repo, data, send_close)
            try:
                CASES[arguments.case](game, data)
                output = game.output()
                check(output == b"", f"the program printed: {output[:300]!r}")
                print(f"{arguments.case}: passed")
                return 0
            except WormholeStart:
                print(f"attempt {attempt}: the player started on a wormhole mouth; running again")
            except Failure as failure:
                print(f"{arguments.case}: FAILED: {failure}")
                print(f"program output: {game.output()[:300]!r}")
                return 1
            finally:
                game.end()
    print(f"{arguments.case}: FAILED: every attempt started on a wormhole mouth")
    return 1


if __name__ == "__main__":
    sys.exit(main())
