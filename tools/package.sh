#!/usr/bin/env bash
# Builds the Debian package of the game, and its source package, and checks
# both with lintian.
#   tools/package.sh [OUTPUT_FOLDER]      (default: ${TMPDIR:-/tmp}/quellmarch-package)
#
# The package is built from the files git tracks, as they are in the working
# tree, edits not yet committed included: a developer packages what they see.
# Files git does not know (build folders, scratch files) stay out. They are
# copied into OUTPUT_FOLDER/quellmarch-VERSION, which dpkg-buildpackage builds
# in, so the source tree is left as it was. What an earlier run left in
# OUTPUT_FOLDER goes first; the folder must lie outside the source tree, or in
# a part of it that git ignores (build/package, say). Fails on any lintian
# error or warning; the last line printed is the path of the built package.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd -P)
out=${1:-${TMPDIR:-/tmp}/quellmarch-package}

fail() {
  echo "package.sh: $*" >&2
  exit 1
}

"$top/tools/install-deps.sh" package

mkdir -p "$out"
out=$(cd "$out" && pwd -P)
git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1 || fail "$top is not a git working tree"
case $out/ in
  "$top"/*) git -C "$top" check-ignore -q "$out/" ||
    fail "the output folder $out lies in the source tree, where git does not ignore it" ;;
esac

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
source=$out/quellmarch-$version
# Only what this script made before: the source copy and the build's results.
rm -rf "$source"
rm -f "$out"/quellmarch_* "$out"/quellmarch-dbgsym_*

copy_tracked_files() {  # into the folder given
  mkdir -p "$1"
  # Tracked files deleted in the working tree are left out, as a build of the
  # tree would not see them either.
  (cd "$top" && git ls-files -z --cached | while IFS= read -r -d '' path; do
      if [ -e "$path" ] || [ -L "$path" ]; then printf '%s\0' "$path"; fi
    done) | tar -C "$top" --null -T - -cf - | tar -C "$1" -xf -
}
copy_tracked_files "$source"

echo "== building the source package in $out"
# Built from the fresh copy, before the build leaves anything in it. lintian
# checks debian/ itself only in a source package: the copyright file's form
# and the licences it gives against those the files declare.
(cd "$out" && dpkg-source -b "$(basename "$source")")

echo "== building the package in $out"
# -jauto: as many jobs as cores; the package leaves its tests to the test command.
(cd "$source" && dpkg-buildpackage -b -us -uc -jauto)

deb=$out/quellmarch_${version}_${arch}.deb
changes=$out/quellmarch_${version}_${arch}.changes
[ -f "$deb" ] || fail "dpkg-buildpackage made no $deb"

echo "== lintian"
# --fail-on error,warning: a warning fails the build as an error does; what is
# left (information, pedantic notes) is printed for the reader.
lintian --fail-on error,warning --info --display-info "$changes" "$out/quellmarch_${version}.dsc"

echo "$deb"
