#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs them: the frame, the
# poll window, the cues and the display side, each beside its baseline, then
# their ratios. The texture upload is timed under a private Xvfb.
# Exits non-zero when a check fails (a frame that allocates, or a display side
# that converts an unchanged page). Extra arguments go to the benchmark program:
#   tools/bench.sh --benchmark_filter=frame
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
"$top/tools/install-deps.sh" test

cmake -S "$top" -B "$build" -DQM_BENCHMARKS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target benchmarks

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
  Xvfb -displayfd 3 -nolisten tcp -screen 0 640x480x24 3>"$work/display" 2>"$work/xvfb.log" &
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
  echo "Xvfb did not start: the texture upload is not timed" >&2
  unset DISPLAY
fi

# Repetitions run in random interleaving order, so that a burst of load from
# elsewhere falls on a benchmark and its baseline alike; the ratios compare
# the fastest repetitions.
"$build/bench/benchmarks" --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_display_aggregates_only=true "$@"
