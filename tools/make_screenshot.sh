#!/usr/bin/env bash
# Makes docs/screenshot.png: a frame of play with the read-out on, the sun's
# circle and a wormhole mouth in view. tools/screenshot_frame.cpp places a
# level by hand (the scanner taken, the sun and mouth A in the player's room)
# and runs nine of the game's own frames on the real presentation layer over
# the tests' scripted devices, so no window, clock or random draw is involved
# and every run makes the same picture; the page it shows goes through the
# game's palette, and here each page pixel becomes 4 x 4 picture pixels.
# Usage: tools/make_screenshot.sh [BUILD_DIRECTORY [OUTPUT]]
#   (defaults: build-screenshot, docs/screenshot.png)
# A build folder already configured is built as it is, in its own build type:
# the tools' test hands over the build it belongs to.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-screenshot}
output=${2:-$top/docs/screenshot.png}
"$top/tools/install-deps.sh" test
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target screenshot_frame >/dev/null
mkdir -p "$(dirname "$output")"

"$build/tests/screenshot_frame" | /usr/bin/python3 -B -c '
import struct, sys, zlib

STRETCH = 4
header = sys.stdin.buffer.readline()
width, height = map(int, sys.stdin.buffer.readline().split())
assert header == b"P6\n" and sys.stdin.buffer.readline() == b"255\n"
pixels = sys.stdin.buffer.read()
assert len(pixels) == 3 * width * height
rows = []
for y in range(height):
    line = b"".join(pixels[3 * (y * width + x):3 * (y * width + x) + 3] * STRETCH for x in range(width))
    rows.extend([b"\0" + line] * STRETCH)
chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
with open(sys.argv[1], "wb") as png:
    png.write(b"\x89PNG\r\n\x1a\n")
    png.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width * STRETCH, height * STRETCH, 8, 2, 0, 0, 0)))
    png.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
    png.write(chunk(b"IEND", b""))
print("wrote", sys.argv[1])
' "$output"
