#!/usr/bin/python3
"""End-to-end tests: the window side failing under the game ends it with one line and status 1.

Usage: window_failure_tests.py CALL --program QUELLMARCH --failing-calls LIBRARY
       window_failure_tests.py --list-cases
CALL is the system call made to fail (see failing_calls.c): eventfd, when the
window sets up its wake-up, or ppoll, when the window's thread first waits.
"""

import os
import subprocess
import sys
import tempfile

from quellmarch_tests.cases import Failure, check, main, required_options
from quellmarch_tests.daemons import XServer

CASES = {
    "eventfd": b"quellmarch: the window's wake-up could not be made: Too many open files\n",
    "ppoll": b"quellmarch: waiting for the window's events failed: Cannot allocate memory\n",
}
WINDOW_FAILED_STATUS = 1
END_LIMIT = 20  # seconds; the failure comes at start-up, so the end is near at once


def run(arguments):
    with XServer() as xserver, tempfile.TemporaryDirectory(prefix="quellmarch-e2e-") as directory:
        # A build with AddressSanitizer wants its runtime first; the preloaded calls come first here.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        env = dict(os.environ, ALSOFT_DRIVERS="null", DISPLAY=xserver.display, QM_FAILING_CALL=arguments.case,
                   LD_PRELOAD=os.path.abspath(arguments.failing_calls), ASAN_OPTIONS=asan)
        try:
            result = subprocess.run([os.path.abspath(arguments.program)], cwd=directory, env=env,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=END_LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {END_LIMIT} s") from None
    check(result.returncode == WINDOW_FAILED_STATUS, f"exit status {result.returncode}")
    printed = result.stdout + result.stderr
    check(printed == CASES[arguments.case], f"printed {printed[:300]!r}")


if __name__ == "__main__":
    sys.exit(main(CASES, run, required_options("--program", "--failing-calls")))
