#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs them: the frame, the
# poll window, the cues and the display side, each beside its baseline, then
# their ratios. The texture upload is timed under a private Xvfb.
# Then, on the same Xvfb (1280 x 800), the latency probe runs against the real
# game: key to screen beside the cost of one upload-stretch-swap, the game's
# frame rate beside a bare frame loop, and its window's thread's processor time;
# and window_chase times the window's thread with a new page in every frame.
# Exits non-zero when a check fails (a frame that allocates, or a display side
# that converts an unchanged page) or the probe cannot measure. Extra arguments
# go to the benchmark program:
#   tools/bench.sh --benchmark_filter=frame
# QM_PROBE_RUNS=3 runs the probe three times in a row; QM_PROBE_ONLY=1 skips
# the benchmark program; QM_BENCH_BRIEF=1 runs everything briefly (below).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
"$top/tools/install-deps.sh" test

cmake -S "$top" -B "$build" -DQM_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target benchmarks latency_probe window_chase quellmarch

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of the probe against a fresh game in a scratch folder with the
# sounds, on the null sound device. A level that starts the player on a
# wormhole mouth, or a sun that finds the player during the run, leaves no
# cross to watch: the probe then exits with status 3, and quellmarch_tests.fresh_runs
# starts the game again.
probe_run() {
  local status game
  rm -rf "$work/play"
  mkdir -p "$work/play"
  cp "$top"/sounds/*.ogg "$work/play/"
  (cd "$work/play" && exec env ALSOFT_DRIVERS=null "$build/quellmarch") &
  game=$!
  status=0
  # shellcheck disable=SC2086
  "$build/bench/latency_probe" $probe_options "$game" "$probe_keys" || status=$?
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  return "$status"
}
export -f probe_run
export top build work

# QM_BENCH_BRIEF=1 only shows that everything runs and every check holds, as
# the test command does: each benchmark once for 10 ms, and the probe with no
# time at the title, 2 s of play without keys, 1 s bare loops and 10 keys.
# Its figures mean nothing. The options are words without spaces.
benchmark_options="--benchmark_repetitions=10 --benchmark_min_time=0.2"
probe_options=""
probe_keys=60
if [ "${QM_BENCH_BRIEF:-0}" = 1 ]; then
  benchmark_options="--benchmark_repetitions=1 --benchmark_min_time=0.01"
  probe_options="-t 0 -s 2 -b 1"
  probe_keys=10
fi
export benchmark_options probe_options probe_keys

# Repetitions run in random interleaving order, so that a burst of load from
# elsewhere falls on a benchmark and its baseline alike; the ratios compare
# the fastest repetitions.
measure() {
  local status=0
  if [ "${QM_PROBE_ONLY:-0}" != 1 ]; then
    # shellcheck disable=SC2086
    "$build/bench/benchmarks" $benchmark_options --benchmark_enable_random_interleaving=true \
      --benchmark_display_aggregates_only=true "$@" || status=$?
  fi
  for run in $(seq "${QM_PROBE_RUNS:-1}"); do
    echo
    echo "== key to screen, run $run"
    PYTHONPATH="$top/tests/pylib" python3 -B -m quellmarch_tests.fresh_runs bash -c probe_run || status=$?
    # The window with the page changing in every frame, as while the sun chases.
    "$build/bench/window_chase" || status=$?
  done
  return "$status"
}
export -f measure

# Everything runs on one private Xvfb (1280 x 800): the harness's, the tests' own.
PYTHONPATH="$top/tests/pylib" python3 -B -m quellmarch_tests.with_x_server bash -c 'measure "$@"' measure "$@"
