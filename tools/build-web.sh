#!/usr/bin/env bash
# Builds the browser game on Debian 12, in one command:
#   tools/build-web.sh
# 1. installs what is missing (tools/install-deps.sh web);
# 2. builds the libraries for WebAssembly with the superbuild in
#    cmake/superbuild and emscripten's toolchain: speexdsp from the upstream
#    tarball of Debian's source package, fetched from the archives this
#    machine's apt uses and checked against the SHA-256 pinned in
#    tools/windows/sources.txt; GoogleTest from Debian's /usr/src/googletest;
#    Debian's stb_vorbis header. They go into
#    ${XDG_CACHE_HOME:-~/.cache}/quellmarch-web/KEY; the key changes with the
#    pins, the superbuild and the Debian packages it builds with, and while it
#    matches a complete build is reused as it is. QM_WEB_PREFIX=FOLDER uses a
#    folder built some other way instead;
# 3. builds the game with emcmake into build-web/: quellmarch.js with its
#    .wasm and worker, the unit tests for node (build-web/tests/unit_tests.js),
#    and build-web/dist/quellmarch-VERSION-web.zip, whose root holds
#    index.html. Serve that with tools/play-web.sh.
# Prints the library folder, then the zip's path last.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-web

"$top/tools/install-deps.sh" web

# Debian's emcc runs its JavaScript tools on the system's node, whose own
# modules (acorn) live here; a node installed elsewhere does not look there.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

package_versions() {
  dpkg-query -W -f='${Package} ${Version}\n' emscripten clang-14 googletest libstb-dev cmake make
}
# Everything the libraries are built from, each file under its own name.
recipe() {
  local file
  for file in tools/windows/sources.txt $(cd "$top" && find cmake/superbuild -type f | LC_ALL=C sort); do
    echo "== $file"
    cat "$top/$file"
  done
  echo "== flags -pthread"
  package_versions
}

# Builds the libraries into the prefix, as tools/build-windows.sh does for
# Windows. Every object of the page shares one memory between its workers, so
# the libraries are compiled with -pthread too (autotools and CMake both take
# it from CFLAGS and CXXFLAGS).
build_libraries() {
  local prefix=$1 cache=$2 work=$1.build log=$1.build.log
  if ! CFLAGS=-pthread CXXFLAGS=-pthread emcmake cmake -S "$top/cmake/superbuild" -B "$work" \
    -DQM_PREFIX="$prefix" -DQM_DOWNLOADS="$cache/downloads" -DQM_PINS="$top/tools/windows/sources.txt" \
    "-DQM_LIBRARIES=speexdsp;googletest;stb_vorbis" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "build-web.sh: configuring the superbuild failed; its output is $log" >&2
    return 1
  fi
  if ! CFLAGS=-pthread CXXFLAGS=-pthread cmake --build "$work" -j "${QM_JOBS:-2}" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "build-web.sh: building the libraries failed; the superbuild's output is $log" >&2
    return 1
  fi
  touch "$prefix/.complete"
  mv "$log" "$prefix/build.log"
  rm -rf "$work"
}

if [ -n "${QM_WEB_PREFIX:-}" ]; then
  prefix=$QM_WEB_PREFIX
  echo "== libraries: using QM_WEB_PREFIX=$prefix"
elif [ ! -d "$top/cmake/superbuild" ]; then
  echo "build-web.sh: this tree has no cmake/superbuild to build speexdsp with;" \
    "set QM_WEB_PREFIX to a folder holding speexdsp and stb/stb_vorbis.h built for WebAssembly" >&2
  exit 1
else
  key=libs-$(recipe | sha256sum | cut -c1-16)
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/quellmarch-web
  prefix=$cache/$key
  mkdir -p "$cache"
  # One build of a key at a time, should two work trees build at once.
  exec 9>"$cache/$key.lock"
  flock 9
  if [ -e "$prefix/.complete" ]; then
    echo "== libraries: reusing $prefix"
  else
    echo "== libraries: building into $prefix"
    started=$SECONDS
    build_libraries "$prefix" "$cache"
    echo "   libraries built in $((SECONDS - started)) s"
  fi
  flock -u 9
fi

echo "== the game"
emcmake cmake -S "$top" -B "$build" -DQM_WEB_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2

echo "libraries: $prefix"
ls -1 "$build"/dist/quellmarch-*-web.zip
