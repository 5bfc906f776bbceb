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
# 3. builds the game with emcmake and Ninja into build-web/: quellmarch.js with its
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
if [ -n "${QM_WEB_PREFIX:-}" ]; then
  prefix=$QM_WEB_PREFIX
  echo "== libraries: using QM_WEB_PREFIX=$prefix"
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/quellmarch-web
  recipe_files=()
  recipe_note="flags -pthread"
  # Every object of the page shares one memory between its workers, so the
  # libraries are compiled with -pthread too (autotools and CMake both take it
  # from CFLAGS and CXXFLAGS).
  superbuild_env=(CFLAGS=-pthread CXXFLAGS=-pthread)
  superbuild_launcher=emcmake
  superbuild_args=("-DQM_LIBRARIES=speexdsp;googletest;stb_vorbis")
  source "$top/tools/superbuild.sh"
  pinned_libraries
fi

echo "== the game"
# Each emcc call costs about 0.6 s before it compiles a line, and each test
# file parses GoogleTest again: compiled eight files at a time, the build takes
# half as long. The desktop builds still compile every file alone, so each
# keeps standing on its own includes.
# Ninja keeps both cores busy across targets, where make's per-target passes
# left one idle for about a fifth of the build. A folder configured for
# another generator is configured again.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
emcmake cmake -G Ninja -S "$top" -B "$build" -DQM_WEB_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 >/dev/null
cmake --build "$build" -j2

echo "libraries: $prefix"
ls -1 "$build"/dist/quellmarch-*-web.zip
