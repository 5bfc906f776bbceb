"""Runs a command on a private Xvfb of its own, for a tool outside the tests that needs a display.

Usage: python3 -m quellmarch_tests.with_x_server COMMAND [ARGUMENT...]
The X server is the harness's one, daemons.XServer (1280 x 800, a free display
number); the command gets DISPLAY naming it and the rest of the caller's
environment. The server stops when the command ends. Exits with the command's
status (128 + N when a signal N ended it), or 2 when the server did not start.
tools/bench.sh runs its benchmarks and probes this way.
"""

import subprocess
import sys

from quellmarch_tests.cases import Failure
from quellmarch_tests.daemons import XServer

COULD_NOT_RUN = 2


def run_on_x_server(command):
    with XServer() as xserver:
        status = subprocess.run(command, env=xserver.client_environment()).returncode
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    try:
        sys.exit(run_on_x_server(sys.argv[1:]))
    except Failure as failure:
        print(f"with_x_server: {failure}", file=sys.stderr)
        sys.exit(COULD_NOT_RUN)
