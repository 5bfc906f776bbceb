#!/usr/bin/python3
"""End-to-end tests: the window side failing under the game ends it with one line and status 1.

Usage: window_failure_tests.py CALL --program QUELLMARCH --failing-calls LIBRARY
CALL is the system call made to fail (see failing_calls.c): eventfd, when the
window sets up its wake-up, or ppoll, when the window's thread first waits.
"""

import argparse
import os
import subprocess
import sys
import tempfile

from window_harness import XServer

EXPECTED = {
    "eventfd": b"quellmarch: the window's wake-up could not be made: Too many open files\n",
    "ppoll": b"quellmarch: waiting for the window's events failed: Cannot allocate memory\n",
}
WINDOW_FAILED_STATUS = 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("call", choices=sorted(EXPECTED))
    parser.add_argument("--program", required=True)
    parser.add_argument("--failing-calls", required=True)
    arguments = parser.parse_args()
    with XServer() as xserver, tempfile.TemporaryDirectory(prefix="quellmarch-e2e-") as directory:
        # A build with AddressSanitizer wants its runtime first; the preloaded calls come first here.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        env = dict(os.environ, ALSOFT_DRIVERS="null", DISPLAY=xserver.display, QM_FAILING_CALL=arguments.call,
                   LD_PRELOAD=os.path.abspath(arguments.failing_calls), ASAN_OPTIONS=asan)
        try:
            result = subprocess.run([os.path.abspath(arguments.program)], cwd=directory, env=env,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=20)
        except subprocess.TimeoutExpired:
            print(f"{arguments.call}: FAILED: the program did not end within 20 s")
            return 1
    problems = []
    if result.returncode != WINDOW_FAILED_STATUS:
        problems.append(f"exit status {result.returncode}")
    if result.stdout + result.stderr != EXPECTED[arguments.call]:
        problems.append(f"printed {(result.stdout + result.stderr)[:300]!r}")
    if problems:
        print(f"{arguments.call}: FAILED: " + "; ".join(problems))
        return 1
    print(f"{arguments.call}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
