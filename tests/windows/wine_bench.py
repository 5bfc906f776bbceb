#!/usr/bin/python3
"""Benchmarks of the Windows build under Wine beside their baselines, taken in turns in one run.

Usage: wine_bench.py bench --build BUILD_WINDOWS --prefix WINE_PREFIX --linux-program QUELLMARCH
                           --probe LATENCY_PROBE --bare-loop BARE_LOOP_EXE --repo REPOSITORY [--keys N] [--figures FILE]

On one private Xvfb (1280 x 800), ROUNDS rounds, each of:
  1. the Linux build under the project's latency probe (bench/latency_probe);
  2. the game from the zip under Wine, under the same probe, which runs the
     bare frame loop under Wine (one page copy and 1000 Sleep(0) per frame)
     just before and just after the game's play without keys, the game stopped.
So the bare loop and the game take turns (bare, game, bare, bare, game, bare,
...), and so do the Linux and the Wine key presses: a burst of load from
elsewhere falls on one run of one side, and the medians leave it out.
Both games play on OpenAL Soft's silent null device, as tools/bench.sh runs them.
Every game, probe and bare loop runs with the same LLVMPIPE setting, printed
beside the figures: llvmpipe's rasterizer threads share the cores with the game
and with the probe's own drawing, and a figure is only compared with another
taken under the same setting.
The figures are judged against two goals, printed as met or MISSED:
  - the game's frame rate under Wine (from its countdown, in play without keys)
    is at least 90 % of the bare loop under Wine: the median of the rounds, each
    round's game against the mean of its own two bare-loop runs;
  - key to screen under Wine is at most 2 ms above the Linux build's: the
    median of the Wine runs' p50 against the median of the Linux runs' p50.
Medians are printed with their spread (min-max) and the machine's load average.
A missed goal is a figure to look at, not a failure: the script fails only when
something could not be measured. FILE gets the summary too.
"""

import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

from quellmarch_tests.cases import Failure, StartAgain, check, main, required_options, with_fresh_runs
from quellmarch_tests.daemons import XServer, clean_environment, dies_with_test
from quellmarch_tests.figures import LLVMPIPE, goal_lines, load_average, spread
from quellmarch_tests.wine import WinePrefix, find_one, unpack_zip

# Fresh games allowed for one probe run when the probe finds no cross to watch
# (status 3). The sun reaches the player within a probe's run in about one
# start in four; each start is a new draw, and a lost one costs under half a minute.
PROBE_RUNS = 10
NOTHING_TO_WATCH = 3
ROUNDS = 3
# Each probe run is short, so that three rounds of both sides take about what
# one long run of each did: 2 s at the title, 2 s of bare loop on either side
# of 5 s of play without keys (a countdown step is 600 frames, about a dozen
# steps a second here), then the key presses.
PROBE_OPTIONS = ["-t", "2", "-s", "5", "-b", "2"]
PROBE_SECONDS = 300


def run_probe(start_game, probe, options, keys, env, label):
    """The probe's output against a fresh game; starts the game again when the probe asks for it."""
    def one_game():
        game = start_game()
        try:
            result = subprocess.run([probe, *options, str(game.pid), str(keys)], env=env,
                                    capture_output=True, text=True, timeout=PROBE_SECONDS,
                                    preexec_fn=dies_with_test())
        finally:
            if game.poll() is None:
                game.kill()
            game.wait()
        print(f"== latency probe, {label}")
        print(result.stdout + result.stderr, end="", flush=True)
        if result.returncode == NOTHING_TO_WATCH:
            raise StartAgain(f"the {label} game had no cross alone in its room")
        check(result.returncode == 0, f"the probe could not measure the {label} game: {result.returncode}")
        return result.stdout
    return with_fresh_runs(one_game, PROBE_RUNS)


def figure(pattern, text, what):
    found = re.search(pattern, text)
    check(found, f"the probe printed no {what}")
    return float(found.group(1))


def probe_figures(output):
    return {
        "frames": figure(r"play without keys, [\d.]+ s: (\d+) frames/s", output, "frame rate"),
        "bare before": figure(r"game stopped: (\d+) frames/s before", output, "bare loop figure"),
        "bare after": figure(r"game stopped: \d+ frames/s before, (\d+) after", output, "bare loop figure"),
        "floor": figure(r"upload, stretch and swap .*?: p50 +([\d.]+) ms", output, "screen's floor"),
        "p50": figure(r"key to screen in play .*?: p50 ([\d.]+) ms", output, "key p50"),
        "p90": figure(r"key to screen in play .*?p90 ([\d.]+) ms", output, "key p90"),
    }


def share_of_bare(run):
    """The game's frame rate against the mean of the bare-loop runs just before and just after it."""
    return run["frames"] / ((run["bare before"] + run["bare after"]) / 2)

def game_folder(repo, directory):
    """A scratch folder with the game's sounds, the Linux game's current folder."""
    folder = os.path.join(directory, "linux")
    os.makedirs(folder)
    for name in os.listdir(os.path.join(repo, "sounds")):
        if name.endswith(".ogg"):
            shutil.copy(os.path.join(repo, "sounds", name), folder)
    return folder
def summary(linux, wine, setting, loads):
    """The lines of figures and goals from the rounds of both sides."""
    def values(runs, key):
        return [run[key] for run in runs]

    def ms(runs, key):
        return spread(values(runs, key), "{:.2f}")

    bare = values(wine, "bare before") + values(wine, "bare after")
    shares = [share_of_bare(run) for run in wine]
    share = statistics.median(shares)
    p50_gap = statistics.median(values(wine, "p50")) - statistics.median(values(linux, "p50"))
    p90_gap = statistics.median(values(wine, "p90")) - statistics.median(values(linux, "p90"))
    round_gaps = ", ".join(f"{wine_run['p50'] - linux_run['p50']:+.2f}" for linux_run, wine_run in zip(linux, wine))
    medians_share = statistics.median(values(wine, "frames")) / statistics.median(bare)
    return [
        f"== Windows build under Wine: figures of this run, {len(wine)} rounds of each side in turn",
        f"every game, probe and bare loop with {setting}; load average (1 min) {loads[0]} at the start, "
        f"{loads[1]} at the end",
        f"bare frame loop under Wine (a page copy and 1000 Sleep(0) per frame), game stopped, frames/s: "
        f"{spread(bare)}",
        f"frame rate under Wine, play without keys, frames/s: {spread(values(wine, 'frames'))}",
        f"game against the bare loop under Wine, %, each round against its own two bare runs: "
        f"{spread([100 * value for value in shares], '{:.1f}')}; medians against medians: {100 * medians_share:.1f}",
        f"Linux build, play without keys, frames/s: {spread(values(linux, 'frames'))}; %, against the probe's "
        f"sched_yield loop: {spread([100 * share_of_bare(run) for run in linux], '{:.1f}')}",
        f"screen's floor (the probe's own upload, stretch and swap), p50, ms: beside Linux {ms(linux, 'floor')}; "
        f"beside Wine {ms(wine, 'floor')}",
        f"key to screen under Wine, ms: p50 {ms(wine, 'p50')}; p90 {ms(wine, 'p90')}",
        f"key to screen, Linux build, ms: p50 {ms(linux, 'p50')}; p90 {ms(linux, 'p90')}",
        f"Wine minus Linux, medians: p50 {p50_gap:+.2f} ms, p90 {p90_gap:+.2f} ms; p50 round by round: {round_gaps} ms",
    ] + goal_lines("frame rate under Wine", "the bare loop under Wine", share, "under Wine", "the Linux build's",
                   p50_gap)


def measure(args, directory):
    archive = find_one(os.path.join(args.build, "dist"), lambda name: name.endswith("-windows-x64.zip"),
                       "Windows zip")
    check(os.path.isfile(args.linux_program), f"no Linux build at {args.linux_program}: the normal build makes it")
    wine_folder = unpack_zip(archive, os.path.join(directory, "unpacked"))
    linux_folder = game_folder(args.repo, directory)
    prefix = WinePrefix(args.prefix)
    prefix.require()
    setting = " ".join(f"{name}={value}" for name, value in LLVMPIPE.items())
    loads = [load_average()]
    linux, wine = [], []
    with XServer() as xserver:
        linux_env = clean_environment(DISPLAY=xserver.display, ALSOFT_DRIVERS="null", **LLVMPIPE)
        wine_env = prefix.environment(DISPLAY=xserver.display, ALSOFT_DRIVERS="null", **LLVMPIPE)
        wine_probe_options = PROBE_OPTIONS + ["-B", shlex.join(["wine", args.bare_loop])]

        def start(command, folder, env):
            return lambda: subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            preexec_fn=dies_with_test())
        with prefix.session():
            for round_number in range(1, ROUNDS + 1):
                linux.append(probe_figures(run_probe(
                    start([args.linux_program], linux_folder, linux_env), args.probe, PROBE_OPTIONS, args.keys,
                    linux_env, f"Linux, round {round_number}, {setting}")))
                wine.append(probe_figures(run_probe(
                    start(["wine", os.path.join(wine_folder, "quellmarch.exe")], wine_folder, wine_env),
                    args.probe, wine_probe_options, args.keys, wine_env,
                    f"Windows under Wine, round {round_number}, {setting}")))
    loads.append(load_average())
    return summary(linux, wine, setting, loads)


def bench(args):
    """Measures; a missed goal is printed, and only a figure that could not be measured fails."""
    args.build, args.linux_program, args.probe, args.bare_loop = map(
        os.path.abspath, (args.build, args.linux_program, args.probe, args.bare_loop))
    lines = ["== Windows build under Wine: no figures"]
    with tempfile.TemporaryDirectory(prefix="qm_wine_bench_") as directory:
        try:
            lines = measure(args, directory)
        except (Failure, subprocess.TimeoutExpired) as failure:
            lines = [f"== Windows build under Wine: no figures: {failure}"]
            raise Failure(str(failure)) from failure
        finally:
            print("\n".join(lines))
            if args.figures:
                with open(args.figures, "w") as figures:
                    figures.write("\n".join(lines) + "\n")


def options(parser):
    required_options("--build", "--prefix", "--linux-program", "--probe", "--bare-loop", "--repo")(parser)
    parser.add_argument("--keys", type=int, default=40)
    parser.add_argument("--figures")


if __name__ == "__main__":
    sys.exit(main({"bench": bench}, bench, options, runs=1))
