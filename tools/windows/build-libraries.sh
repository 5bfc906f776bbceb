#!/usr/bin/env bash
# Cross-builds the game's libraries for 64-bit Windows into PREFIX:
#   tools/windows/build-libraries.sh PREFIX DOWNLOADS
# FreeGLUT, GLEW and speexdsp as static libraries, OpenAL Soft as OpenAL32.dll
# (it is LGPL, so players may replace it), GoogleTest from Debian's own source
# in /usr/src/googletest for the unit tests, and Debian's stb_vorbis header,
# which the game compiles in. The tarballs listed in sources.txt are kept in
# DOWNLOADS and used only when their SHA-256 matches. Each library leaves a
# stamp in PREFIX, so a run that was cut short goes on where it stopped.
set -euo pipefail

prefix=$1
downloads=$2
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$(cd "$here/../../cmake" && pwd)/mingw-w64.cmake
pool=http://deb.debian.org/debian/pool/main
host=x86_64-w64-mingw32
jobs=${QM_JOBS:-2}

mkdir -p "$prefix/licenses" "$downloads"
work=$(mktemp -d "$prefix/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

declare -A tarball_path tarball_sha
while read -r name _version path sha _; do
  tarball_path[$name]=$path
  tarball_sha[$name]=$sha
done < <(grep -v '^#' "$here/sources.txt")

# Downloads a tarball unless a copy with the pinned checksum is there already,
# and unpacks it into the work folder; prints the unpacked folder.
unpack() {
  local name=$1 file
  file=$downloads/$(basename "${tarball_path[$name]}")
  if ! echo "${tarball_sha[$name]}  $file" | sha256sum --check --status 2>/dev/null; then
    echo "  fetching $pool/${tarball_path[$name]}" >&2
    curl --fail --silent --show-error --location --retry 3 -o "$file.part" "$pool/${tarball_path[$name]}"
    if ! echo "${tarball_sha[$name]}  $file.part" | sha256sum --check --status; then
      echo "build-libraries.sh: $(basename "$file") does not have the pinned SHA-256" >&2
      rm -f "$file.part"
      exit 1
    fi
    mv "$file.part" "$file"
  fi
  mkdir -p "$work/src/$name"
  tar -xf "$file" -C "$work/src/$name" --strip-components=1
  echo "$work/src/$name"
}

cmake_build() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQM_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  cmake --build "$build" -j "$jobs"
  cmake --install "$build"
}

licence() {
  local name=$1
  shift
  mkdir -p "$prefix/licenses/$name"
  cp "$@" "$prefix/licenses/$name/"
}

build_freeglut() {
  local source
  source=$(unpack freeglut)
  cmake_build "$source" "$work/build/freeglut" -DFREEGLUT_BUILD_DEMOS=OFF \
    -DFREEGLUT_BUILD_SHARED_LIBS=OFF -DFREEGLUT_BUILD_STATIC_LIBS=ON
  licence freeglut "$source/COPYING"
}

build_glew() {
  local source
  source=$(unpack glew)
  cmake_build "$source/build/cmake" "$work/build/glew" -DBUILD_UTILS=OFF
  licence glew "$source/LICENSE.txt"
}

build_speexdsp() {
  local source
  source=$(unpack speexdsp)
  mkdir -p "$work/build/speexdsp"
  (cd "$work/build/speexdsp" &&
    "$source/configure" --host="$host" CC="$host-gcc-posix" --prefix="$prefix" \
      --disable-shared --enable-static --disable-examples &&
    make -j "$jobs" && make install)
  licence speexdsp "$source/COPYING"
}

build_openal_soft() {
  local source
  source=$(unpack openal-soft)
  # The DLL carries its own C++ and thread runtime, so that it needs nothing beside it.
  cmake_build "$source" "$work/build/openal-soft" -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF \
    -DALSOFT_TESTS=OFF -DALSOFT_UPDATE_BUILD_VERSION=OFF -DALSOFT_INSTALL_CONFIG=OFF \
    -DALSOFT_INSTALL_HRTF_DATA=OFF -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF \
    -DALSOFT_STATIC_LIBGCC=ON -DALSOFT_STATIC_STDCXX=ON -DALSOFT_STATIC_WINPTHREAD=ON
  licence openal-soft "$source/COPYING" "$source/BSD-3Clause" "$source/LICENSE-pffft"
  cp "$source/fmt-11.1.1/LICENSE" "$prefix/licenses/openal-soft/LICENSE-fmt"
}

build_googletest() {
  # GoogleTest on its Windows threads and locks, the port it is written and tested for there.
  cmake_build /usr/src/googletest "$work/build/googletest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=ON
}

install_stb_vorbis() {
  mkdir -p "$prefix/include/stb"
  cp /usr/include/stb/stb_vorbis.h "$prefix/include/stb/"
  licence stb_vorbis /usr/share/doc/libstb-dev/copyright
}

# The C and C++ runtime that mingw-w64 links into the game and into
# OpenAL32.dll, and where every library's source came from.
install_notices() {
  licence mingw-w64-runtime /usr/share/doc/mingw-w64-x86-64-dev/copyright
  licence gcc-runtime /usr/share/doc/gcc-mingw-w64-base/copyright
  {
    echo "The libraries in this game were built from these sources, unchanged:"
    echo
    grep -v '^#' "$here/sources.txt" | while read -r name version path sha package; do
      echo "$name $version: $pool/$path"
      echo "  SHA-256 $sha, the upstream tarball of Debian's source package $package"
    done
    echo "stb_vorbis: the header stb/stb_vorbis.h of Debian 12's libstb-dev $(package_version libstb-dev)"
    echo "GCC runtime: Debian 12's gcc-mingw-w64 $(package_version gcc-mingw-w64-base)"
    echo "mingw-w64 runtime: Debian 12's mingw-w64 $(package_version mingw-w64-x86-64-dev)"
  } >"$prefix/licenses/SOURCES.txt"
}

package_version() { dpkg-query -W -f='${Version}' "$1"; }

for step in freeglut glew speexdsp openal_soft googletest stb_vorbis notices; do
  stamp=$prefix/.built-$step
  [ -e "$stamp" ] && continue
  echo "== $step" >&2
  started=$SECONDS
  log=$prefix/build-$step.log
  case $step in
    stb_vorbis) install_stb_vorbis ;;
    notices) install_notices ;;
    *) if ! "build_$step" >"$log" 2>&1; then
         tail -n 40 "$log" >&2
         echo "build-libraries.sh: $step failed; the whole log is $log" >&2
         exit 1
       fi ;;
  esac
  touch "$stamp"
  echo "   $step: $((SECONDS - started)) s" >&2
done
