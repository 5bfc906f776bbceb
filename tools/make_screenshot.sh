#!/usr/bin/env bash
# Makes docs/screenshot.png: the real game in play, read back from its window
# under a private Xvfb (1280 x 800, so the page is stretched exactly 4 times).
# Usage: tools/make_screenshot.sh [BUILD_DIRECTORY]   (default: build-screenshot)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-screenshot}
"$top/tools/install-deps.sh" test
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target quellmarch >/dev/null
mkdir -p "$top/docs"

/usr/bin/python3 -B - "$top" "$build/quellmarch" "$top/docs/screenshot.png" <<'EOF'
import struct, sys, zlib

top, program, output = sys.argv[1:4]
sys.path.insert(0, f"{top}/tests/e2e")
from window_harness import PAGE_HEIGHT, PAGE_WIDTH, STRETCH, Game, PageData, XServer
import window_tests as play


def write_png(path, page, palette):
    width, height = PAGE_WIDTH * STRETCH, PAGE_HEIGHT * STRETCH
    rows = []
    for y in range(PAGE_HEIGHT):
        line = b"".join(bytes(palette[v]) * STRETCH for v in page[y * PAGE_WIDTH:(y + 1) * PAGE_WIDTH])
        rows.extend([b"\0" + line] * STRETCH)
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data
                                + struct.pack(">I", zlib.crc32(kind + data)))
    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n")
        png.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        png.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
        png.write(chunk(b"IEND", b""))


def picture_of_play(game, data):
    """A frame with the cross a few steps off the start; None when a wormhole carried it away."""
    play.reach_play(game, data)
    game.keys(*["c"] * 12)  # down and to the right, away from the start
    for _ in range(play.MAX_SLICES):
        game.run_slice(play.SLICE_SECONDS)
        page = play.page_of(data, game.capture())
        if play.is_play(data, page) and play.cross_centre(page) == (112, 112):
            return page
    return None


data = PageData(top)
for attempt in range(4):  # the level is placed at random and may start the player on a wormhole
    with XServer() as xserver:
        game = Game(xserver, program, top, data, send_close="/bin/false")
        try:
            page = picture_of_play(game, data)
        finally:
            game.end()
    if page is not None:
        write_png(output, page, data.palette)
        print(f"wrote {output}")
        break
else:
    sys.exit("the cross never reached its place for the picture")
EOF
