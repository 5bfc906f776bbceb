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
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quellmarch-windows
recipe_files=(cmake/mingw-w64.cmake)
recipe_note=""
superbuild_env=()
superbuild_launcher=""
superbuild_args=(-DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DQM_WINDOWS_PREFIX=@PREFIX@)
source "$top/tools/superbuild.sh"
pinned_libraries

echo "== the game"
cmake -S "$top" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" \
  -DQM_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2

echo "libraries: $prefix"
echo "packages:"
ls -1 "$build"/dist/*.zip "$build"/dist/*-setup.exe
