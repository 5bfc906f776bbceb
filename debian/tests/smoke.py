#!/usr/bin/python3
"""The installed package played once, on a private Xvfb, by the source tree's own end-to-end harness.

Usage (from the top of the source tree): smoke.py --send-close SEND_CLOSE

The installed command starts the installed game in its data folder: the title
pixel for pixel, a key to the first banner, the close button's status 0, and
status 111, explained in one line, when there is no audio device. The pictures
the window must show come from the tree's present/tables/, as in every window
test (tests/pylib/quellmarch_tests).
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.getcwd(), "tests", "pylib"))

from quellmarch_tests.cases import Failure, check  # noqa: E402
from quellmarch_tests.install import STATUS_MESSAGES, play_and_close  # noqa: E402

COMMAND_FOLDER = "/usr/games"
GAME = "/usr/libexec/quellmarch/quellmarch"
DATA = "/usr/share/games/quellmarch"
NO_AUDIO_DEVICE = 111


def played(send_close):
    """quellmarch typed in an empty folder runs the installed game in its data folder, to the first banner."""
    play_and_close(argparse.Namespace(repo=os.getcwd(), send_close=send_close), ["quellmarch"], COMMAND_FOLDER,
                   DATA, GAME)
    print("title and LEVEL 1 shown pixel for pixel; the close button ended the game with status 0")


def no_audio_device():
    """With no audio device to open, the game ends at once with 111, and the launcher says why in one line."""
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
    failed = 0
    for name, case in (("played", lambda: played(send_close)), ("no_audio_device", no_audio_device)):
        try:
            case()
            print(f"{name}: passed")
        except (Failure, subprocess.TimeoutExpired) as failure:
            print(f"{name}: FAILED: {failure}")
            failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main())
