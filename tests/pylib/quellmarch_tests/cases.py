"""What every test script shares: its failure, its fresh runs and its command line.

A script names its cases in one table and hands it to main(): `SCRIPT CASE
OPTIONS` runs one case, `SCRIPT --list-cases` names them all, which is how
CMake registers one test per case (tests/e2e/cases.cmake).
"""

import argparse

# Runs of a case allowed when the random placement leaves nothing to test. The
# sun takes the player within a minute of play in about one start in three, and
# a level may put the player on a wormhole mouth: each start is a new draw.
FRESH_RUNS = 4


class Failure(Exception):
    """A check of the program or of its surroundings failed."""


class StartAgain(Exception):
    """The run cannot show what the case is about, through no fault of the program:
    the level put the player on a wormhole mouth, which carries it away at the
    first sideways step, or the sun took the player before it was measured.
    A fresh run of the program places everything anew."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def with_fresh_runs(action, runs=FRESH_RUNS, reasons=None):
    """action()'s result, running it again while it raises StartAgain, up to runs times in all; each
    StartAgain's text goes into the list reasons, when one is given.

    This is the one place a case is run again: only a run that could not show
    the case starts again, never one that failed."""
    for run in range(1, runs + 1):
        try:
            return action()
        except StartAgain as reason:
            if reasons is not None:
                reasons.append(str(reason))
            print(f"run {run} of {runs}: {reason or 'nothing to test'}; starting again", flush=True)
    raise Failure(f"none of {runs} runs could show the case: each had to start again")


def run_case(name, action, runs=FRESH_RUNS):
    """Runs one case and reports it: 0 when it passes, 1 with the failure printed."""
    try:
        with_fresh_runs(action, runs)
    except Failure as failure:
        print(f"{name}: FAILED: {failure}")
        return 1
    print(f"{name}: passed")
    return 0


def required_options(*names):
    """An add_options for main(): each of these options must be given, with a value."""
    def add_options(parser):
        for name in names:
            parser.add_argument(name, required=True)
    return add_options


def main(cases, run, add_options=lambda parser: None, select=None, runs=FRESH_RUNS):
    """The command line of a test script; run(arguments) runs arguments.case.

    cases is the table of cases, or with select=(OPTION, CHOICES) a function of
    that option's value giving the table: the one script then serves several
    tables, as the desktop cases serve each desktop. `--list-cases [OPTION
    VALUE]` prints the table's names, one a line, and nothing else."""
    chooser = argparse.ArgumentParser(add_help=False)
    chooser.add_argument("--list-cases", action="store_true")
    if select:
        chooser.add_argument(select[0], choices=select[1], required=True)
    chosen, _ = chooser.parse_known_args()
    table = cases(getattr(chosen, select[0].lstrip("-").replace("-", "_"))) if select else cases
    if chosen.list_cases:
        print("\n".join(table))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(table))
    if select:
        parser.add_argument(select[0], choices=select[1], required=True)
    add_options(parser)
    arguments = parser.parse_args()
    return run_case(arguments.case, lambda: run(arguments), runs)

