#!/usr/bin/env bash
# Builds the Windows game on Debian 12, in one command:
#   tools/build-windows.sh
# 1. installs what is missing (tools/install-deps.sh windows);
# 2. cross-builds FreeGLUT, GLEW, speexdsp, OpenAL Soft and GoogleTest with
#    mingw-w64 from the upstream tarballs of Debian's source packages, each
#    checked against the SHA-256 pinned in tools/windows/sources.txt, into
#    ${XDG_CACHE_HOME:-~/.cache}/quellmarch-windows/KEY; the key changes with
#    the pinned tarballs, the build recipe and the Debian compilers, and while
#    it matches the libraries are reused as they are;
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
    binutils-mingw-w64-x86-64 googletest libstb-dev cmake
}
key=libs-$( (cat "$top/tools/windows/sources.txt" "$top/tools/windows/build-libraries.sh" \
  "$top/cmake/mingw-w64.cmake"; package_versions) | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quellmarch-windows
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
  "$top/tools/windows/build-libraries.sh" "$prefix" "$cache/downloads"
  touch "$prefix/.complete"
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
