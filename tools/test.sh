#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; fails on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/tools/install-deps.sh" test

build_and_test() {  # build directory, then extra CMake arguments
  local dir=$1; shift
  cmake -S "$top" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure --timeout 900
}

build_and_test "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
