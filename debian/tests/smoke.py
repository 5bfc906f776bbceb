#!/usr/bin/python3
"""The installed package played once, from the source tree's end-to-end harness.

Usage (from the top of the source tree): smoke.py --send-close SEND_CLOSE
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.getcwd(), "tests", "e2e"))
from harness import XServer, check, run_case  # noqa: E402  (found through the path above)
from install_tests import InstalledGame  # noqa: E402
from launcher_tests import STATUS_MESSAGES  # noqa: E402
from window_harness import PageData, end_by_close_button, reach_pause  # noqa: E402

COMMAND_FOLDER = "/usr/games"
GAME = "/usr/libexec/quellmarch/quellmarch"
DATA = "/usr/share/games/quellmarch"
NO_AUDIO_DEVICE = 111


def played(send_close):
    """quellmarch typed in an empty folder: the title pixel for pixel, a key to LEVEL 1, the close button's 0."""
    data = PageData(os.getcwd())
    with XServer() as xserver, InstalledGame(xserver, ["quellmarch"], data, send_close, COMMAND_FOLDER) as game:
        check(game.executable() == GAME, f"the running program is {game.executable()}, not {GAME}")
        check(game.working_directory() == DATA, f"the game runs in {game.working_directory()}, not {DATA}")
        reach_pause(game, data)  # the title page exactly, then a space and the banner page exactly
        end_by_close_button(game)  # status 0 within a second
        check(game.output() == b"", f"the launcher and game printed {game.output()[:300]!r}")
    print("title and LEVEL 1 shown pixel for pixel; the close button ended the game with status 0")


def no_audio_device():
    """With no audio device to open, the game ends at once with 111, and the launcher says why."""
    env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "ALSOFT_CONF")}
    env["ALSOFT_DRIVERS"] = "nosuch"
    with tempfile.TemporaryDirectory() as folder:
        result = subprocess.run([os.path.join(COMMAND_FOLDER, "quellmarch")], cwd=folder, env=env,
                                capture_output=True, timeout=60)
    ours = [line + b"\n" for line in result.stderr.splitlines() if line.startswith(b"quellmarch:")]
    check(result.returncode == NO_AUDIO_DEVICE, f"status {result.returncode}, not {NO_AUDIO_DEVICE}; "
                                                f"stderr: {result.stderr[-300:]!r}")
    check(len(ours) == 1 and STATUS_MESSAGES[NO_AUDIO_DEVICE].fullmatch(ours[0]),
          f"the launcher said {result.stderr[-300:]!r}")
    print(f"no audio device: status {NO_AUDIO_DEVICE}, explained in one line")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--send-close", required=True)
    send_close = os.path.abspath(parser.parse_args().send_close)
    failed = run_case("played", lambda: played(send_close))
    failed |= run_case("no_audio_device", no_audio_device)
    return failed


if __name__ == "__main__":
    sys.exit(main())
