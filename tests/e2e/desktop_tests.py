#!/usr/bin/python3
"""End-to-end tests of the real program on a desktop, and of the desktop's faults.

Usage: desktop_tests.py CASE --desktop openbox|mutter|weston --program QUELLMARCH --send-close SEND_CLOSE
                        --repo REPOSITORY
CASE is one of the names that quellmarch_tests.desktops.cases_of(DESKTOP) gives.

Each case starts a desktop of its own: openbox on a private Xvfb with a private
PulseAudio, or mutter with PipeWire, or weston, each of those on a private
session bus with the game's window on the compositor's XWayland. The window
cases are the bare-X ones under a window manager, which does full screen and
Alt+F4 itself; the fault cases take the display or the sound server away while
the game runs. The cases and the desktops that cannot run them are one table,
shared with the Windows game under Wine (tests/windows/zip_tests.py).
"""

import sys
import tempfile

from quellmarch_tests.cases import main, required_options
from quellmarch_tests.desktops import DESKTOPS, cases_of, run_on
from quellmarch_tests.game import Program
from quellmarch_tests.page import PageData


def run(arguments):
    """One run on a fresh desktop."""
    data = PageData(arguments.repo)
    with tempfile.TemporaryDirectory(prefix=f"qm_{arguments.desktop}_") as directory, \
            DESKTOPS[arguments.desktop](directory) as desktop:
        run_on(desktop, cases_of(arguments.desktop)[arguments.case], Program(arguments.program, arguments.repo), data,
               arguments.send_close)


if __name__ == "__main__":
    sys.exit(main(cases_of, run, required_options("--program", "--send-close", "--repo"),
                  select=("--desktop", sorted(DESKTOPS))))
