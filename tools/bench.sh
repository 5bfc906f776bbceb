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
# the benchmark program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
"$top/tools/install-deps.sh" test

cmake -S "$top" -B "$build" -DQM_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target benchmarks latency_probe window_chase quellmarch

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it is ready.
display=""
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  display=$(head -n 1 "$work/display" 2>/dev/null || true)
fi
if [ -n "$display" ]; then
  export DISPLAY=":$display"
else
  echo "Xvfb did not start: the texture upload and key to screen are not timed" >&2
  unset DISPLAY
fi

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
  "$build/bench/latency_probe" "$game" 60 || status=$?
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  return "$status"
}
export -f probe_run
export top build work

# Repetitions run in random interleaving order, so that a burst of load from
# elsewhere falls on a benchmark and its baseline alike; the ratios compare
# the fastest repetitions.
status=0
if [ "${QM_PROBE_ONLY:-0}" != 1 ]; then
  "$build/bench/benchmarks" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.2 --benchmark_display_aggregates_only=true "$@" || status=$?
fi
if [ -n "$display" ]; then
  for run in $(seq "${QM_PROBE_RUNS:-1}"); do
    echo
    echo "== key to screen, run $run"
    PYTHONPATH="$top/tests/pylib" python3 -B -m quellmarch_tests.fresh_runs bash -c probe_run || status=$?
    # The window with the page changing in every frame, as while the sun chases.
    "$build/bench/window_chase" || status=$?
  done
fi
exit "$status"
