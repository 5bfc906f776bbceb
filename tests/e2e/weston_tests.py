#!/usr/bin/python3
"""End-to-end tests of the real program under weston, through XWayland: the cases of wayland_desktop.py.

Usage: weston_tests.py CASE --program QUELLMARCH --send-close SEND_CLOSE --repo REPOSITORY
"""

import sys

from window_harness import GAME_OPTIONS
from harness import main
from wayland_desktop import WESTON

if __name__ == "__main__":
    sys.exit(main(WESTON.cases, WESTON.run, GAME_OPTIONS))
