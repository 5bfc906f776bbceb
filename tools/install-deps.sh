#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing for each group named, in
# one apt run (play when none is named): for playing ("play"), for
# building the Debian package ("package"), for building and running every
# test ("test", which builds the package too) or for cross-building the
# Windows game and running its tests under Wine ("windows", used by
# tools/build-windows.sh) or for building the browser game and running its
# tests ("web", used by tools/build-web.sh). Installs nothing when
# all are there.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)

# The packages that building the game needs are the package's Build-Depends:
# debian/control holds the one list. Version bounds and alternatives after the
# first are dropped; debhelper-compat is the package group's debhelper.
build_depends() {
  awk '/^Build-Depends:/ { field = 1; sub(/^Build-Depends:/, ""); print; next }
       field && /^[ \t]/ { print; next }
       { field = 0 }' "$top/debian/control" |
    tr ',' '\n' | sed -e 's/|.*//' -e 's/([^)]*)//g' -e 's/\[[^]]*\]//g' -e 's/<[^>]*>//g' -e 's/[[:space:]]//g' |
    grep -v -e '^$' -e '^debhelper-compat$'
}
mapfile -t build_packages < <(build_depends)
[ ${#build_packages[@]} -gt 0 ] || { echo "install-deps.sh: no Build-Depends in debian/control" >&2; exit 1; }

play_packages=(g++ make "${build_packages[@]}")
package_packages=(debhelper dpkg-dev lintian appstream fakeroot)
test_packages=(libgtest-dev libbenchmark-dev xvfb xdotool x11-apps x11-utils imagemagick sox libsox-fmt-all
  libxtst-dev libxdamage-dev python3 clang libclang-rt-14-dev desktop-file-utils groff-base man-db
  openbox pulseaudio pulseaudio-utils mutter weston xwayland dbus-daemon pipewire pipewire-pulse wireplumber
  diffoscope-minimal faketime locales autopkgtest "${package_packages[@]}")
# The -posix compilers have std::thread; googletest is the source the unit
# tests' GoogleTest is cross-built from; libstb-dev gives the stb_vorbis header.
# The Wine tests (tests/windows) run the game on Xvfb under openbox and a
# PulseAudio null sink, drive it with xdotool, look at it with xwd, xwininfo
# and xprop, decode the sounds with sox, and build their X probes with the
# host's C compiler; their benchmarks compare with the Linux game, built
# from the play group.
windows_packages=(cmake make python3 ca-certificates g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 googletest libstb-dev nsis wine64 wine
  xvfb openbox xdotool x11-apps x11-utils pulseaudio pulseaudio-utils sox libsox-fmt-all
  gcc libc6-dev libxtst-dev libxdamage-dev libopengl-dev libglx-dev "${play_packages[@]}")
# emscripten brings its clang, lld, binaryen and node; googletest and libstb-dev
# are the sources of the unit tests' GoogleTest and of the stb_vorbis header;
# the browser tests drive Chromium and Firefox, on a private Xvfb and PulseAudio.
web_packages=(emscripten cmake make ninja-build python3 ca-certificates googletest libstb-dev
  chromium firefox-esr python3-websockets xvfb pulseaudio pulseaudio-utils sox libsox-fmt-all)

groups=("${@:-play}")
wanted=()
for group in "${groups[@]}"; do
  case $group in
    play) wanted+=("${play_packages[@]}") ;;
    package) wanted+=("${play_packages[@]}" "${package_packages[@]}") ;;
    test) wanted+=("${play_packages[@]}" "${test_packages[@]}") ;;  # holds the package's tools too
    windows) wanted+=("${windows_packages[@]}") ;;  # the play group too
    web) wanted+=("${web_packages[@]}") ;;
    *) echo "install-deps.sh: play, package, test, windows or web, not $group" >&2; exit 2 ;;
  esac
done

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive

# The package tests ask apt whether the built package's dependencies resolve,
# which needs the archive's package lists even when nothing is missing here.
if [[ " ${groups[*]} " == *" test "* ]] && ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
  "${as_root[@]}" apt-get update -q
  lists_fresh=yes
fi

missing=()
for package in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
[ -n "${lists_fresh:-}" ] || "${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
