#!/usr/bin/python3
"""A storm of random keys on the real program under Xvfb, then the close button.

Usage: key_storm.py STATE --program QUELLMARCH --send-close SEND_CLOSE --repo REPOSITORY [--seed N]
STATE is where the storm begins: title, pause, play or prompt. The test command
gives a fixed seed; without one a new seed is drawn. Either way it is printed,
and the same seed sends the same keys again.

A thousand keys arrive: steering letters, their capitals, arrows, Shift alone,
Enter, Backspace, Tab, commas and double quotes, at a typist's pace, with a
flood of a hundred at once among them. Any key ends the title's wait and the
banner pause, so a storm that begins there runs on into play. Afterwards the
window is closed: the program must end with status 0 within a second, having
printed nothing, and leave no process behind.

The prompt storm first lets a level run out with the player idle: every level
ends at a prompt, killed or completed, after some minutes of play.
"""

import argparse
import os
import random
import sys
import time

from window_harness import Failure, Game, PageData, XServer, check, page_of

KEYS = (["w", "x", "a", "d", "q", "e", "z", "c"]            # steering
        + ["W", "X", "A", "D", "Q", "E", "Z", "C"]          # capitals, typed with Shift
        + ["Up", "Down", "Left", "Right", "Shift_L", "Return", "BackSpace", "Tab", "comma", "quotedbl"])
STORM_KEYS = 1000
FLOOD_KEYS = 100
BATCH_KEYS = 25           # keys per xdotool call outside the flood
BATCH_DELAY_MS = "3"      # between keys of a batch; the flood has none
CLOSE_LIMIT = 1.0         # seconds from the close request to the end of the process
TITLE_LINE = "Quellmarch"
BANNER_LINE = "      LEVEL 1"
PROMPT_SCREENS = ("SUN HAS KILLED YOU", "TIME OUT! LEVEL COMPLETED!")
LEVEL_LIMIT = 1500        # seconds for an idle level to end at a prompt, sanitizer builds included


def shown_row(game, data, row):
    page = page_of(data, game.capture())
    return data.text_row(page, row).rstrip() if page is not None else None


def wait_for_row(game, data, row, wanted, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        text = shown_row(game, data, row)
        if text is not None and wanted(text):
            return text
        time.sleep(0.05)
    raise Failure(f"text row {row} never showed what was awaited; it reads {shown_row(game, data, row)!r}")


def is_play_or_prompt(text):
    return text.startswith("TIME LEFT:") or text.startswith(PROMPT_SCREENS)


def reach(game, data, state):
    """Brings the program to the state where the storm begins, with single keys."""
    game.wait_for_full_screen()
    wait_for_row(game, data, 1, lambda text: text == TITLE_LINE)
    if state == "title":
        return
    game.keys("space")
    wait_for_row(game, data, 7, lambda text: text == BANNER_LINE)
    if state == "pause":
        return
    game.keys("space")
    wait_for_row(game, data, 1, is_play_or_prompt)
    if state == "play":
        return
    # One step left: a player placed on a wormhole mouth would otherwise jump
    # back and forth, two cues a frame, and slow the level down many times over.
    game.keys("a")
    wait_for_row(game, data, 1, lambda text: text.startswith(PROMPT_SCREENS), timeout=LEVEL_LIMIT)


def press(game, keys, delay_ms):
    result = game._tool("xdotool", "key", "--delay", delay_ms, *keys, timeout=60)
    check(result.returncode == 0, f"xdotool could not press {keys[:5]}...: {result.stderr[:200]!r}")


def storm(game, generator, flood_at):
    """A thousand random keys, a flood of a hundred of them at once after the first `flood_at`."""
    sent = 0
    while sent < STORM_KEYS and game.process.poll() is None:  # Enter at a killed prompt ends the game
        if sent == flood_at:
            count, delay = FLOOD_KEYS, "0"
        else:
            count, delay = min(BATCH_KEYS, (flood_at if sent < flood_at else STORM_KEYS) - sent), BATCH_DELAY_MS
        press(game, [generator.choice(KEYS) for _ in range(count)], delay)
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


def end_by_close_button(game):
    if game.process.poll() is None:
        start = time.monotonic()
        game.close_button()
        status, _ = game.wait_exit(timeout=5)
        took = time.monotonic() - start
        check(took <= CLOSE_LIMIT, f"the program took {took:.2f} s to end after the close request")
    else:
        status = game.process.returncode
    check(status == 0, f"exit status {status}")
    left = processes_in(game.directory)
    check(not left, f"processes left behind: {left}")


def run(game, data, state, generator):
    reach(game, data, state)
    # At the title and in the pause the flood comes first, so a hundred keys land
    # on the wait at once; in play it comes in the middle of the steering.
    storm(game, generator, flood_at=0 if state in ("title", "pause") else STORM_KEYS // 2)
    if game.process.poll() is None:
        wait_for_row(game, data, 1, is_play_or_prompt)
    end_by_close_button(game)
    output = game.output()
    check(output == b"", f"the program printed: {output[:300]!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("state", choices=["title", "pause", "play", "prompt"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--send-close", required=True)
    parser.add_argument("--repo", required=True)
    parser.add_argument("--seed", type=int, default=None)
    arguments = parser.parse_args()
    seed = arguments.seed if arguments.seed is not None else random.SystemRandom().randrange(1 << 32)
    # Printed first, so that a storm which hangs until its time-out still names it.
    print(f"storm from {arguments.state}: seed {seed}", flush=True)
    data = PageData(arguments.repo)
    program, send_close = os.path.abspath(arguments.program), os.path.abspath(arguments.send_close)

    with XServer() as xserver:
        game = Game(xserver, program, arguments.repo, data, send_close)
        try:
            run(game, data, arguments.state, random.Random(seed))
            print(f"storm from {arguments.state}: passed (seed {seed})")
            return 0
        except Failure as failure:
            print(f"storm from {arguments.state}: FAILED with seed {seed}: {failure}")
            print(f"program output: {game.output()[:300]!r}")
            return 1
        finally:
            game.end()


if __name__ == "__main__":
    sys.exit(main())
