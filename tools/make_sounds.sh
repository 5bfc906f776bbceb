#!/usr/bin/env bash
# Synthesises the game's four cues into sounds/ with sox (libsox-fmt-all writes OGG Vorbis).
# Run from anywhere: tools/make_sounds.sh [OUTPUT_DIRECTORY]   (default: the repository's sounds/)
set -euo pipefail
out=${1:-"$(cd "$(dirname "$0")/.." && pwd)/sounds"}
mkdir -p "$out"
cd "$out"
out=$PWD  # a relative OUTPUT_DIRECTORY, made absolute
# Each voice is synthesised on a channel of its own and mixed down with remix,
# because several generators in one synth effect fill several channels.
# -D -R: no dither and a fixed random seed, so every run makes the same files.
# -C 3: Vorbis quality 3.
# Every note rises from silence and falls back to it, so no cue clicks;
# tests/device/game_sounds_test.cpp checks the files for steps and edges.
mixed() {  # file, voices, sample rate, then the synth and its effects
    local name=$1 voices=$2 rate=$3
    shift 3
    sox -D -R -r "$rate" -c "$voices" -n -c 1 -C 3 "$name" "$@"
}

# The sun: a low hum whose partials come in beating pairs, 55/59, 110/118 and
# 165/177 Hz, throbbing 4, 8 and 12 times a second, and swelling once a second.
# The swell fades the hum to silence at both ends, so the loop point is silent
# whatever the encoder does to a stream's last block: no click. One second
# decodes in well under a millisecond.
mixed sun.ogg 6 44100 synth 1 \
    sine 55 sine 59 0 50 sine 110 sine 118 0 50 sine 165 sine 177 0 50 \
    remix 1v0.3,2v0.3,3v0.15,4v0.15,5v0.08,6v0.08 fade h 0.2 1 0.2 norm -4

# The scanner pick-up: three chiming notes rising a fifth and a fourth, E6, B6
# and E7, 60 ms apart, each rising from silence in 4 ms and dying away to
# silence by the end of the cue; a sine that starts or stops at full height
# clicks. The cue begins and ends with 5 ms of silence, where the encoder's
# smearing around the first and last notes' edges fades out.
note() {  # file, pitch, onset in seconds
    local file=$1 pitch=$2 onset=$3 length
    length=$(awk -v onset="$onset" 'BEGIN { printf "%.3f", 0.445 - onset }')
    sox -D -R -r 44100 -c 1 -n -e float "$file" synth "$length" sine "$pitch" \
        fade h 0.004 fade h 0 "$length" "$length" pad "$onset" 0.005
}
notes=$(mktemp -d)
trap 'rm -rf "$notes"' EXIT
note "$notes/1.wav" E6 0.005
note "$notes/2.wav" B6 0.065
note "$notes/3.wav" E7 0.125
sox -D -R -m -v 0.4 "$notes/1.wav" -v 0.35 "$notes/2.wav" -v 0.3 "$notes/3.wav" -C 3 incl.ogg norm -3

# A wormhole jump: pink noise through a slowly sweeping flanger, swelling up
# and cut off quickly.
mixed wh.ogg 1 44100 synth 0.6 pinknoise sinc 200-5000 flanger 0 6 -50 50 1.6 sine 25 lin \
    fade h 0.4 0.6 0.2 norm -3

# The wormhole exit: the same whoosh played backwards, a sharp start that fades away.
sox -D -R wh.ogg -C 3 ewh.ogg reverse

ls -l "$out"/*.ogg
