#!/usr/bin/env bash
# Builds the Windows game on Debian 12, in one command:
#   tools/build-windows.sh
# 1. installs what is missing (tools/install-deps.sh windows);
# 2. builds the libraries with the superbuild in cmake/superbuild and
#    cmake/mingw-w64.cmake: FreeGLUT, GLEW, speexdsp and OpenAL Soft from the
#    upstream tarballs of Debian's source packages, fetched from the archives
#    this machine's apt uses and checked against the SHA-256 pinned in
#    tools/windows/sources.txt; GoogleTest from Debian's own source in
#    /usr/src/googletest; Debian's stb_vorbis header. They go into
#    ${XDG_CACHE_HOME:-~/.cache}/quellmarch-windows/KEY; the key changes with
#    the pins, the superbuild, the toolchain file and the Debian compilers,
#    and while it matches a complete build is reused as it is. A step that
#    fails stops this script with the end of its log, and the next run starts
#    again at that step;
# 3. builds the game with cmake/mingw-w64.cmake into build-windows/:
#    quellmarch.exe, the test programs the Windows test stage runs under Wine
#    (tests/unit_tests.exe, device_tests.exe, wave_capture.exe), and the packages
#    build-windows/dist/quellmarch-VERSION-windows-x64.zip and -setup.exe.
# Prints the library folder and the packages' paths at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-windows

"$top/tools/install-deps.sh" windows

package_versions() {
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
    binutils-mingw-w64-x86-64 googletest libstb-dev cmake make
}
# Everything the libraries are built from, each file under its own name.
recipe() {
  local file
  for file in tools/windows/sources.txt cmake/mingw-w64.cmake $(cd "$top" && find cmake/superbuild -type f | LC_ALL=C sort); do
    echo "== $file"
    cat "$top/$file"
  done
  package_versions
}
key=libs-$(recipe | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quellmarch-windows
prefix=$cache/$key
mkdir -p "$cache"

# Prints the end of each step log that the superbuild's output names as failed
# (the logs of steps that succeeded are named with a '*').
show_failed_steps() {
  local log=$1 step_log
  for step_log in $(grep -oE "[^ ']+-stamp/[^ ']+\.log" "$log" | grep -v '\*' | sort -u); do
    echo "---- the end of $step_log" >&2
    tail -n 40 "$step_log" >&2
  done
  echo "build-windows.sh: building the libraries failed; the superbuild's output is $log" >&2
}

# Builds the libraries into the prefix. The superbuild's tree stays beside
# the prefix until the whole build has succeeded, so that a run after a
# failure goes on from the step that failed.
build_libraries() {
  local work=$prefix.build log=$prefix.build.log
  if ! cmake -S "$top/cmake/superbuild" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
    -DQM_WINDOWS_PREFIX="$prefix" -DQM_PREFIX="$prefix" -DQM_DOWNLOADS="$cache/downloads" \
    -DQM_PINS="$top/tools/windows/sources.txt" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "build-windows.sh: configuring the superbuild failed; its output is $log" >&2
    return 1
  fi
  # One line a step on the console; the rest is in the log.
  if ! cmake --build "$work" -j "${QM_JOBS:-2}" 2>&1 | tee -a "$log" |
    { grep --line-buffered -E '^\[ *[0-9]+%\] (Performing|Installing|Writing)' || true; }; then
    show_failed_steps "$log"
    return 1
  fi
  touch "$prefix/.complete"
  mv "$log" "$prefix/build.log"
  rm -rf "$work"
}

# One build of a key at a time, should two work trees build at once.
exec 9>"$cache/$key.lock"
flock 9
if [ -e "$prefix/.complete" ]; then
  echo "== libraries: reusing $prefix"
else
  echo "== libraries: building into $prefix"
  started=$SECONDS
  build_libraries
  echo "   libraries built in $((SECONDS - started)) s"
fi
flock -u 9

echo "== the game"
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
  -DQM_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2

echo "libraries: $prefix"
echo "packages:"
ls -1 "$build"/dist/*.zip "$build"/dist/*-setup.exe
