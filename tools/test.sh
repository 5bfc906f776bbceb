#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; fails on any failure.
#   1. the normal build: unit, device and end-to-end tests, and the tools that
#      no test uses, each run briefly (label "tools", tests/e2e/tools.cmake);
#   2. the Debian package, built with tools/package.sh and checked (label "package"),
#      built a second time under another clock, folder, umask, locale and time
#      zone to check it is reproducible, and its autopkgtest run against it;
#   3. the Windows build, cross-built with tools/build-windows.sh and run
#      under Wine: its unit tests, the zip's game, the installer and benchmarks;
#   4. the browser build, made with tools/build-web.sh: its unit tests under
#      node, and the zip's game in Chromium and Firefox (label "web"), then
#      tools/play-web.sh serving it;
#   5. AddressSanitizer with UndefinedBehaviorSanitizer over every test, with
#      stb_vorbis built in;
#   6. ThreadSanitizer over the tests that run threads (label "threads");
#   7. a bounded, repeatable fuzzing run of the sound decoder, with stb_vorbis
#      built in so that the fuzzer sees its branches (QM_FUZZ_RUNS, default 6000).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# Each stage prints its time when it ends, and the whole command its total.
command_started=$SECONDS
stage_name=""
stage_started=$SECONDS
stage() {
  end_stage
  stage_name=$1
  stage_started=$SECONDS
  echo "== $stage_name"
}
end_stage() {
  if [ -n "$stage_name" ]; then echo "   ($stage_name: $((SECONDS - stage_started)) s)"; fi
  stage_name=""
}

stage "installing what is missing"
# Every stage's packages in one apt run; the Windows and browser builds find them there.
"$top/tools/install-deps.sh" test windows web

configure() {  # build directory, then extra CMake arguments
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
configure_and_build() {  # build directory, then extra CMake arguments
  configure "$@"
  cmake --build "$1" -j"$jobs"
}

stage "normal build: every test"
configure_and_build "$top/build"
# The unit and device tests share nothing and run side by side; the end-to-end
# tests measure the real program's timing, so they run one at a time, and the
# tools' brief runs with them (tools/bench.sh's probe measures timing too).
ctest --test-dir "$top/build" --output-on-failure --timeout 900 -j"$jobs" -L 'unit|device'
ctest --test-dir "$top/build" --output-on-failure --timeout 900 -LE 'unit|device|package'

stage "the Debian package"
# Once, never under the sanitizers: tools/package.sh builds it into
# build/package with Debian's release flags and without the tests, and these
# checks run on what it built.
ctest --test-dir "$top/build" --output-on-failure --timeout 900 -L package

stage "Windows: cross-built, run under Wine"
# The benchmarks compare with the Linux game that the normal build made.
"$top/tools/build-windows.sh"
cmake -S "$top/tests/windows" -B "$top/build-wine" >/dev/null
cmake --build "$top/build-wine" -j"$jobs"
ctest --test-dir "$top/build-wine" --output-on-failure --timeout 900
cat "$top/build-wine/wine-bench-figures.txt"

stage "the browser: Chromium and Firefox"
"$top/tools/build-web.sh"
cmake -S "$top/tests/web" -B "$top/build-webtests" -DQM_WEB_BUILD="$top/build-web" >/dev/null
# Each case has a browser of its own; two at a time keep both cores busy.
ctest --test-dir "$top/build-webtests" --output-on-failure --timeout 900 -j"$jobs"
cat "$top"/build-webtests/web-bench-figures-*.txt
# tools/play-web.sh serves the zip until Ctrl+C: its page fetched once, then stopped.
PYTHONPATH="$top/tests/pylib" /usr/bin/python3 -B "$top/tests/e2e/tools_tests.py" play_web --stage web --repo "$top"

stage "AddressSanitizer and UndefinedBehaviorSanitizer"
# stb_vorbis is built in from its header here, so that the sanitizers check
# what it does with every sound file the tests decode.
configure_and_build "$top/build-asan" -DQM_SANITIZE=address,undefined -DQM_STB_FROM_HEADER=ON
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure --timeout 1800 -j"$jobs" -L 'unit|device'
# The real program under the sanitizers, end to end. Leaks are checked by the
# tests above: the GL and sound drivers that the program loads and unloads leave
# allocations that LeakSanitizer can no longer name.
# The Wayland desktops and PipeWire run the same program code as openbox and
# PulseAudio (X through XWayland, OpenAL Soft's pulse backend): once is enough.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  ctest --test-dir "$top/build-asan" --output-on-failure --timeout 900 -L e2e -LE 'wayland|pipewire'
unset UBSAN_OPTIONS

stage "ThreadSanitizer"
# Only the tests that run threads, by their label (tests/CMakeLists.txt says
# which those are), so only their two programs are built; they share nothing
# and run side by side.
configure "$top/build-tsan" -DQM_SANITIZE=thread
cmake --build "$top/build-tsan" -j"$jobs" --target unit_tests device_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$top/build-tsan" --output-on-failure --timeout 900 -j"$jobs" -L threads

stage "fuzzing the sound decoder"
# A repeatable run, so that CI is not at the mercy of where a random walk
# happens to go; run tools/fuzz.sh without QM_FUZZ_RUNS to explore further.
QM_FUZZ_RUNS=${QM_FUZZ_RUNS:-6000} "$top/tools/fuzz.sh" "${QM_FUZZ_SECONDS:-600}" source
end_stage
echo "== all tests passed in $((SECONDS - command_started)) s"
