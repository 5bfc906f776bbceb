#!/usr/bin/python3
"""The Windows stage's Wine prefix and the cross-built unit tests.

Usage: wine_stage.py boot PREFIX          boots a fresh prefix for the stage's tests
       wine_stage.py remove PREFIX        ends whatever still runs in it and removes it
       wine_stage.py unit_tests --build BUILD_WINDOWS --prefix PREFIX --repo REPOSITORY
       wine_stage.py device_tests --build BUILD_WINDOWS --prefix PREFIX --repo REPOSITORY
                                          runs the cross-built test program under Wine, as ctest runs
                                          the Linux build's; its status is the test's
"""

import argparse
import os
import subprocess
import sys
import time

from wine_harness import Failure, WinePrefix, check, end_session, find_one

TEST_PROGRAM_SECONDS = 600


def boot(args):
    start = time.monotonic()
    WinePrefix(args.prefix).boot()
    print(f"booted a fresh Wine prefix at {args.prefix} in {time.monotonic() - start:.1f} s")


def remove(args):
    end_session(os.path.abspath(args.prefix))
    WinePrefix(args.prefix).remove()
    check(not os.path.exists(args.prefix), f"{args.prefix} is still there")


def run_test_program(args, name, folder, **settings):
    program = find_one(args.build, lambda found: found == name, name)
    prefix = WinePrefix(args.prefix)
    prefix.require()
    with prefix.session():
        result = subprocess.run(["wine", program, "--gtest_brief=1"], cwd=folder,
                                env=prefix.environment(**settings), stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=TEST_PROGRAM_SECONDS)
    output = (result.stdout + result.stderr).decode(errors="replace")
    print(output[-3000:])
    check(result.returncode == 0, f"{name} under Wine: status {result.returncode}")
    check("[  PASSED  ]" in output, f"{name} printed no passing summary")


def unit_tests(args):
    # The font and palette tests read the tables by the source folder's Linux
    # path, which Wine's Z: drive serves as the root of the current drive.
    run_test_program(args, "unit_tests.exe", os.path.join(args.repo, "tests"))


def device_tests(args):
    # Beside the fixtures, on OpenAL Soft's silent device, as on Linux.
    run_test_program(args, "device_tests.exe", os.path.join(args.repo, "tests", "device"), ALSOFT_DRIVERS="null")


COMMANDS = {"boot": boot, "remove": remove, "unit_tests": unit_tests, "device_tests": device_tests}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=sorted(COMMANDS))
    parser.add_argument("prefix_path", nargs="?")
    parser.add_argument("--prefix")
    parser.add_argument("--build")
    parser.add_argument("--repo")
    args = parser.parse_args()
    args.prefix = os.path.abspath(args.prefix or args.prefix_path)
    try:
        COMMANDS[args.command](args)
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"{args.command}: FAILED: {failure}")
        return 1
    print(f"{args.command}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
