#!/usr/bin/env bash
# Fuzzes the sound file decoder with libFuzzer for a bounded time and fails on
# any crash, leak, timeout or sanitizer report.
#
# Usage: tools/fuzz.sh [SECONDS] [shared|source]
#   SECONDS  how long to fuzz (default 120)
#   shared   link Debian's libstb as the game does (default)
#   source   compile stb_vorbis from Debian's own header into the fuzzer, so that
#            libFuzzer sees its branches and AddressSanitizer checks its memory
# Builds into build-fuzz/; the corpus grows in build-fuzz/corpus across runs and
# findings land in build-fuzz/artifacts/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
stb_mode=${2:-shared}
build="$top/build-fuzz"
mkdir -p "$build/corpus" "$build/artifacts"

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -I"$top")
sources=("$top/tests/fuzz/decode_fuzzer.cpp" "$top/present/devices/ogg_decode.cpp"
         "$top/present/ogg_checks.cpp" "$top/present/decoded_sound.cpp")
case $stb_mode in
  shared) libs=($(pkg-config --libs stb speexdsp) -lm) ;;
  source)
    # Built here with the fuzzer's instrumentation.
    clang -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all \
      -w -c "$top/present/devices/stb_vorbis_from_header.c" -o "$build/stb_vorbis_source.o"
    sources+=("$build/stb_vorbis_source.o")
    libs=($(pkg-config --libs speexdsp) -lm) ;;
  *) echo "usage: $0 [SECONDS] [shared|source]" >&2; exit 2 ;;
esac
fuzzer="$build/decode_fuzzer_$stb_mode"
clang++ "${flags[@]}" "${sources[@]}" "${libs[@]}" -o "$fuzzer"

# Seeds: the game's own sounds, the decoder's fixtures and every kept finding.
seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds"
cp "$top"/sounds/*.ogg "$seeds"/
for file in "$top"/tests/device/fixtures/*.ogg "$top"/tests/fuzz/regressions/*; do
  [ -f "$file" ] && cp "$file" "$seeds/fixture_$(basename "$file")"
done

# QM_FUZZ_RUNS makes a run repeatable: that many inputs from a fixed seed and a
# fresh corpus, the same on every machine whatever its speed.
repeatable=()
if [ -n "${QM_FUZZ_RUNS:-}" ]; then
  rm -rf "$build/corpus" && mkdir -p "$build/corpus"
  repeatable=(-runs="$QM_FUZZ_RUNS" -seed="${QM_FUZZ_SEED:-1}")
fi

# The timeout is wall-clock time: the longest sound the decoder accepts takes a
# few seconds under the sanitizers, and a machine busy with other work stretches that.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$fuzzer" "$build/corpus" "$seeds" \
  -max_len=65536 -timeout=30 -rss_limit_mb=2048 -max_total_time="$seconds" "${repeatable[@]}" \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1
