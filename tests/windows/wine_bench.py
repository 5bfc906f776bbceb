#!/usr/bin/python3
"""Benchmarks of the Windows build under Wine, each beside its baseline from the same run.

Usage: wine_bench.py bench --build BUILD_WINDOWS --prefix WINE_PREFIX --linux-program QUELLMARCH
                           --probe LATENCY_PROBE --bare-loop BARE_LOOP_EXE --repo REPOSITORY [--keys N] [--figures FILE]

On one private Xvfb (1280 x 800), in this order:
  1. the Linux build under the project's latency probe (bench/latency_probe);
  2. the bare frame loop under Wine: one page copy and 1000 Sleep(0) per frame;
  3. the game from the zip under Wine, under the same probe;
  4. the bare frame loop under Wine again.
Both games play on OpenAL Soft's silent null device, as tools/bench.sh runs them.
The figures are judged against two goals, printed as met or MISSED:
  - the game's frame rate under Wine (from its countdown, in play without keys)
    is at least 90 % of the mean of the two bare-loop runs under Wine;
  - key to screen under Wine (p50 of the probe's key presses) is at most 2 ms
    above the Linux build's p50 of this run; p90 is printed beside it.
A missed goal is a figure to look at, not a failure: the script fails only when
something could not be measured. FILE gets the summary too.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from quellmarch_tests.cases import Failure, StartAgain, check, main, required_options, with_fresh_runs
from quellmarch_tests.daemons import XServer, clean_environment, dies_with_test
from quellmarch_tests.wine import WinePrefix, find_one, unpack_zip

# Fresh games allowed when the probe finds no cross to watch (status 3). The
# sun reaches the player within a probe's run in about one start in three;
# each start is a new draw, and a lost one costs under a minute.
PROBE_RUNS = 10
NOTHING_TO_WATCH = 3
BARE_SECONDS = 3
FRAME_SHARE_GOAL = 0.90
KEY_GOAL_MS = 2.0
PROBE_SECONDS = 300


def run_probe(start_game, probe, keys, display, label):
    """The probe's output against a fresh game; starts the game again when the probe asks for it."""
    def one_game():
        game = start_game()
        try:
            result = subprocess.run([probe, str(game.pid), str(keys)], env=clean_environment(DISPLAY=display),
                                    capture_output=True, text=True, timeout=PROBE_SECONDS,
                                    preexec_fn=dies_with_test())
        finally:
            if game.poll() is None:
                game.kill()
            game.wait()
        print(f"== latency probe, {label}")
        print(result.stdout + result.stderr, end="")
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
        "p50": figure(r"key to screen in play .*?: p50 ([\d.]+) ms", output, "key p50"),
        "p90": figure(r"key to screen in play .*?p90 ([\d.]+) ms", output, "key p90"),
    }


def game_folder(repo, directory):
    """A scratch folder with the game's sounds, the Linux game's current folder."""
    folder = os.path.join(directory, "linux")
    os.makedirs(folder)
    for name in os.listdir(os.path.join(repo, "sounds")):
        if name.endswith(".ogg"):
            shutil.copy(os.path.join(repo, "sounds", name), folder)
    return folder


def bare_loop(prefix, program, env):
    result = subprocess.run(["wine", program, str(BARE_SECONDS)], env=env, capture_output=True, text=True,
                            timeout=120, preexec_fn=dies_with_test())
    check(result.returncode == 0, f"the bare loop under Wine: status {result.returncode}; {result.stderr[-300:]}")
    return figure(r"bare frame loop: (\d+) frames/s", result.stdout, "bare loop figure")


def goal(text, met):
    return f"{text}: {'met' if met else 'MISSED'}"


def measure(args, directory):
    archive = find_one(os.path.join(args.build, "dist"), lambda name: name.endswith("-windows-x64.zip"),
                       "Windows zip")
    check(os.path.isfile(args.linux_program), f"no Linux build at {args.linux_program}: the normal build makes it")
    wine_folder = unpack_zip(archive, os.path.join(directory, "unpacked"))
    linux_folder = game_folder(args.repo, directory)
    prefix = WinePrefix(args.prefix)
    prefix.require()
    with XServer() as xserver:
        linux_env = clean_environment(DISPLAY=xserver.display, ALSOFT_DRIVERS="null")
        linux = probe_figures(run_probe(
            lambda: subprocess.Popen([args.linux_program], cwd=linux_folder, env=linux_env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, preexec_fn=dies_with_test()),
            args.probe, args.keys, xserver.display, "Linux"))
        wine_env = prefix.environment(DISPLAY=xserver.display, ALSOFT_DRIVERS="null")
        with prefix.session():
            bare_before = bare_loop(prefix, args.bare_loop, wine_env)
            wine = probe_figures(run_probe(
                lambda: subprocess.Popen(["wine", os.path.join(wine_folder, "quellmarch.exe")], cwd=wine_folder,
                                         env=wine_env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, preexec_fn=dies_with_test()),
                args.probe, args.keys, xserver.display, "Windows under Wine"))
            bare_after = bare_loop(prefix, args.bare_loop, wine_env)
    bare = (bare_before + bare_after) / 2
    share = wine["frames"] / bare
    lines = [
        "== Windows build under Wine: figures of this run",
        f"bare frame loop under Wine (a page copy and 1000 Sleep(0) per frame): {bare_before:.0f} frames/s before, "
        f"{bare_after:.0f} after",
        f"frame rate under Wine, play without keys: {wine['frames']:.0f} frames/s, {100 * share:.1f} % of the bare "
        f"loop (Linux build: {linux['frames']:.0f} frames/s)",
        f"key to screen: Wine p50 {wine['p50']:.2f} ms, p90 {wine['p90']:.2f} ms; Linux p50 {linux['p50']:.2f} ms, "
        f"p90 {linux['p90']:.2f} ms; Wine minus Linux: p50 {wine['p50'] - linux['p50']:+.2f} ms, "
        f"p90 {wine['p90'] - linux['p90']:+.2f} ms",
        goal(f"frame rate under Wine >= {100 * FRAME_SHARE_GOAL:.0f} % of the bare loop under Wine",
             share >= FRAME_SHARE_GOAL),
        goal(f"key to screen p50 under Wine <= the Linux build's + {KEY_GOAL_MS:.0f} ms",
             wine["p50"] - linux["p50"] <= KEY_GOAL_MS),
    ]
    return lines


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
    parser.add_argument("--keys", type=int, default=60)
    parser.add_argument("--figures")


if __name__ == "__main__":
    sys.exit(main({"bench": bench}, bench, options, runs=1))
