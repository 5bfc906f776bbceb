# The pinned libraries for one target system, built once with the superbuild in
# cmake/superbuild and reused while nothing they are built from changes.
# Sourced by tools/build-windows.sh and tools/build-web.sh, which set, before
# calling pinned_libraries:
#   top                the repository
#   cache              the folder holding the builds (…/quellmarch-SYSTEM) and downloads/
#   recipe_files       files beside tools/windows/sources.txt and cmake/superbuild that
#                      the build depends on (the toolchain file), relative to $top
#   recipe_note        a line for the key that no file holds (flags), or empty
#   superbuild_env     NAME=VALUE settings for configuring and building
#   superbuild_launcher  a command that configures with the toolchain (emcmake), or empty
#   superbuild_args    the superbuild's CMake arguments beyond its prefix, downloads and
#                      pins; @PREFIX@ in them stands for the prefix
# and define package_versions, which prints the Debian packages the build uses.
# pinned_libraries sets prefix to the folder of a complete build.

# Everything the libraries are built from, each file under its own name.
superbuild_recipe() {
  local file
  for file in tools/windows/sources.txt "${recipe_files[@]}" \
    $(cd "$top" && find cmake/superbuild -type f | LC_ALL=C sort); do
    echo "== $file"
    cat "$top/$file"
  done
  if [ -n "$recipe_note" ]; then echo "== $recipe_note"; fi
  package_versions
}

# Prints the end of each step log that the superbuild's output names as failed
# (the logs of steps that succeeded are named with a '*').
show_failed_steps() {
  local log=$1 step_log
  for step_log in $(grep -oE "[^ ']+-stamp/[^ ']+\.log" "$log" | grep -v '\*' | sort -u); do
    echo "---- the end of $step_log" >&2
    tail -n 40 "$step_log" >&2
  done
  echo "$(basename "$0"): building the libraries failed; the superbuild's output is $log" >&2
}

# Builds the libraries into $prefix. The superbuild's tree stays beside the
# prefix until the whole build has succeeded, so that a run after a failure
# goes on from the step that failed.
build_pinned_libraries() {
  local work=$prefix.build log=$prefix.build.log
  if ! env "${superbuild_env[@]}" ${superbuild_launcher} cmake -S "$top/cmake/superbuild" -B "$work" \
    -DQM_PREFIX="$prefix" -DQM_DOWNLOADS="$cache/downloads" -DQM_PINS="$top/tools/windows/sources.txt" \
    "${superbuild_args[@]//@PREFIX@/$prefix}" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "$(basename "$0"): configuring the superbuild failed; its output is $log" >&2
    return 1
  fi
  # One line a step on the console; the rest is in the log.
  if ! env "${superbuild_env[@]}" cmake --build "$work" -j "${QM_JOBS:-2}" 2>&1 | tee -a "$log" |
    { grep --line-buffered -E '^\[ *[0-9]+%\] (Performing|Installing|Writing)' || true; }; then
    show_failed_steps "$log"
    return 1
  fi
  touch "$prefix/.complete"
  mv "$log" "$prefix/build.log"
  rm -rf "$work"
}

pinned_libraries() {
  local key started
  key=libs-$(superbuild_recipe | sha256sum | cut -c1-16)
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
    build_pinned_libraries
    echo "   libraries built in $((SECONDS - started)) s"
  fi
  flock -u 9
}
