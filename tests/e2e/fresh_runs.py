#!/usr/bin/python3
"""tools/bench.sh's way to quellmarch_tests.fresh_runs, which it runs outside CTest: the same
command line, with the harness's package on the path of the Python it starts."""

import os
import sys

PACKAGE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pylib")

if __name__ == "__main__":
    env = dict(os.environ, PYTHONPATH=os.path.normpath(PACKAGE_ROOT))
    os.execve(sys.executable, [sys.executable, "-B", "-m", "quellmarch_tests.fresh_runs", *sys.argv[1:]], env)
