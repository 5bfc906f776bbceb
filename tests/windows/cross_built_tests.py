#!/usr/bin/python3
"""The cross-built test programs under Wine, as ctest runs the Linux build's.

Usage: cross_built_tests.py PROGRAM --build BUILD_WINDOWS --prefix PREFIX --repo REPOSITORY
PROGRAM is unit_tests or device_tests; its status is the test's. The stage's
prefix is booted and removed by `python3 -m quellmarch_tests.wine boot|remove`.
"""

import os
import subprocess
import sys

from quellmarch_tests.cases import check, main, required_options
from quellmarch_tests.wine import WinePrefix, find_one

TEST_PROGRAM_SECONDS = 600

# Each program, the folder it runs in, and its settings. The font and palette
# tests read the tables by the source folder's Linux path, which Wine's Z:
# drive serves as the root of the current drive; the device tests run beside
# their fixtures, on OpenAL Soft's silent device, as on Linux.
PROGRAMS = {
    "unit_tests": ("tests", {}),
    "device_tests": (os.path.join("tests", "device"), {"ALSOFT_DRIVERS": "null"}),
}


def run(args):
    folder, settings = PROGRAMS[args.case]
    name = args.case + ".exe"
    program = find_one(os.path.abspath(args.build), lambda found: found == name, name)
    prefix = WinePrefix(args.prefix)
    prefix.require()
    with prefix.session():
        result = subprocess.run(["wine", program, "--gtest_brief=1"], cwd=os.path.join(args.repo, folder),
                                env=prefix.environment(**settings), stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=TEST_PROGRAM_SECONDS)
    output = (result.stdout + result.stderr).decode(errors="replace")
    print(output[-3000:])
    check(result.returncode == 0, f"{name} under Wine: status {result.returncode}")
    check("[  PASSED  ]" in output, f"{name} printed no passing summary")


if __name__ == "__main__":
    sys.exit(main(PROGRAMS, run, required_options("--build", "--prefix", "--repo")))
