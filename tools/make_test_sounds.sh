#!/usr/bin/env bash
# Makes the small sound files the device and end-to-end tests decode and play,
# into tests/device/fixtures/, or OUTPUT_DIRECTORY. Run from anywhere:
#   tools/make_test_sounds.sh [OUTPUT_DIRECTORY]
set -euo pipefail
out=${1:-"$(cd "$(dirname "$0")/.." && pwd)/tests/device/fixtures"}
mkdir -p "$out"
cd "$out"
out=$PWD  # a relative OUTPUT_DIRECTORY, made absolute
# -D -R: no dither and a fixed random seed, so every run makes the same files.
tone() { sox -D -R -n "$@"; }

# Lengths are whole frames at every rate, so the expected length after the
# conversion to 44 100 Hz is exact: 0.2 s is 4410, 8820 or 9600 frames.
tone -r 22050 -c 1 -C 0 tone_22050_mono.ogg synth 0.2 sine 440 vol 0.5
tone -r 48000 -c 2 -C 0 tone_48000_stereo.ogg synth 0.2 sine 440 sine 660 vol 0.5
# Left channel sounding for the first 0.2 s, right channel for the next 0.2 s:
# the halves are made apart and merged into the two channels.
tone -r 44100 -c 1 left.wav synth 0.2 sine 440 vol 0.5 pad 0 0.2
tone -r 44100 -c 1 right.wav synth 0.2 sine 440 vol 0.5 pad 0.2 0
sox -D -R -M left.wav right.wav -C 0 sides_44100_stereo.ogg
rm -f left.wav right.wav
# Long enough to watch the play position move: 1 s at 22 050 Hz.
tone -r 22050 -c 1 -C 0 long_22050_mono.ogg synth 1 sine 330 vol 0.5
# A short cue for playing thousands of times: 30 ms.
tone -r 44100 -c 1 -C 0 blip_44100_mono.ogg synth 0.03 sine 880 vol 0.5
# Rates far outside the usual: 12 frames at 1 Hz (a 0.25 Hz sine, 12 s), which
# libvorbis still encodes; and a 44 100 Hz tone whose identification header is
# made to say 882 000 Hz, as libvorbis encodes nothing above 192 000 Hz: 8820
# frames then last 0.01 s and the 440 Hz sine sounds at 8800 Hz.
tone -r 1 -c 1 -C 0 slow_1_mono.ogg synth 12 sine 0.25 vol 0.5
tone -r 44100 -c 1 -C 0 tone_882000_mono.ogg synth 0.2 sine 440 vol 0.5
python3 - tone_882000_mono.ogg 882000 <<'PY'
import struct, sys
path, rate = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, "rb").read())
# The first page holds only the identification header: 27 bytes of page
# header, one lacing value, then 0x01 "vorbis", version, channels and the rate.
assert data[:4] == b"OggS" and data[26] == 1 and data[28:35] == b"\x01vorbis"
struct.pack_into("<I", data, 40, rate)
# The page's checksum: CRC-32 with polynomial 0x04c11db7, not reflected, over
# the page with its checksum field as zeros.
length = 28 + data[27]
struct.pack_into("<I", data, 22, 0)
crc = 0
for byte in data[:length]:
    crc ^= byte << 24
    for _ in range(8):
        crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
struct.pack_into("<I", data, 22, crc)
open(path, "wb").write(data)
PY
# 81 s of silence at 8000 Hz: 648 000 frames in a few KB, for the length limit.
tone -r 8000 -c 1 -C -1 silence_8000_81s.ogg synth 81 sine 100 vol 0
tone -r 44100 -c 3 -C 0 three_channels.ogg synth 0.1 sine 300 sine 400 sine 500 vol 0.3
: > empty.ogg
# Cut inside a page, part-way through the audio.
head -c "$(( $(stat -c %s tone_48000_stereo.ogg) / 2 ))" tone_48000_stereo.ogg > truncated.ogg
python3 - <<'PY'
import random
random.seed(6)
open("random.bin", "wb").write(bytes(random.randrange(256) for _ in range(4096)))
# Passes the "Ogg" check and ends in the page parser.
open("random_after_oggs.ogg", "wb").write(b"OggS" + bytes(random.randrange(256) for _ in range(4096)))
PY
ls -l "$out"
