"""Runs a command that measures one run of the game, again while the run could show nothing.

Usage: python3 -m quellmarch_tests.fresh_runs COMMAND [ARGUMENT...]
The command exits with status 3 when the random placement left nothing to
measure (the player on a wormhole mouth, or taken by the sun): a fresh game
places everything anew. Exits with the command's status, or 3 when no run of
those allowed could show anything.
"""

import subprocess
import sys

from quellmarch_tests.cases import Failure, StartAgain, with_fresh_runs

NOTHING_TO_SHOW = 3


def one_run(command):
    status = subprocess.run(command).returncode
    if status == NOTHING_TO_SHOW:
        raise StartAgain("nothing to measure in this run")
    return status


if __name__ == "__main__":
    try:
        sys.exit(with_fresh_runs(lambda: one_run(sys.argv[1:])))
    except Failure as failure:
        print(failure, file=sys.stderr)
        sys.exit(NOTHING_TO_SHOW)
