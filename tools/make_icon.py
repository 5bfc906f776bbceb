#!/usr/bin/python3
"""Draws the game's icon: the sun's yellow outline and the player's white cross on black.

Usage: tools/make_icon.py [OUTPUT_DIRECTORY]
Writes OUTPUT_DIRECTORY/SIZExSIZE/quellmarch.png for every size in SIZES; the
directory defaults to dist/icons in the repository. Standard library only.
"""

import os
import struct
import sys
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIZES = (16, 32, 48, 64, 128, 256)
BLACK = (0, 0, 0)
YELLOW = (255, 255, 85)   # the sun's palette colour in the game
WHITE = (255, 255, 255)   # the cross's

# The picture in units of the icon's width: the sun closing in from the upper
# right on the cross at the lower left, as it does in play.
SUN_CENTRE = (0.62, 0.38)
SUN_RADIUS = 0.30
CROSS_CENTRE = (0.22, 0.78)
CROSS_ARM = 0.12
SAMPLES = 4  # per axis and pixel: edges are coverage-blended over black
CRISP_UP_TO = 32


def stroke(size):
    """Line width in icon units: one pixel at 16, growing with the size."""
    return max(1.0, size / 16) / size


def pixel_centre(point, size):
    """The point moved to the centre of its pixel, so that small icons come out symmetric."""
    return tuple((int(value * size) + 0.5) / size for value in point)


def on_sun(x, y, centre, width):
    distance = ((x - centre[0]) ** 2 + (y - centre[1]) ** 2) ** 0.5
    return abs(distance - SUN_RADIUS) <= width / 2


def on_cross(x, y, centre, width):
    dx, dy = x - centre[0], y - centre[1]
    if max(abs(dx), abs(dy)) > CROSS_ARM + width / 2:
        return False
    # Distance to either diagonal, measured across the line.
    return min(abs(dx - dy), abs(dx + dy)) / 2 ** 0.5 <= width / 2


def render(size):
    """The icon's rows as bytes of red, green, blue; the cross is drawn over the sun."""
    width = stroke(size)
    sun_centre, cross_centre = pixel_centre(SUN_CENTRE, size), pixel_centre(CROSS_CENTRE, size)
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            sun = cross = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if on_cross(x, y, cross_centre, width):
                        cross += 1
                    elif on_sun(x, y, sun_centre, width):
                        sun += 1
            total = SAMPLES * SAMPLES
            if size <= CRISP_UP_TO:
                # Small icons are drawn like the game's page: each pixel one colour, no blend.
                cross, sun = (total, 0) if 2 * cross >= total else (0, total if 2 * sun >= total else 0)
            row.extend(round((cross * w + sun * s) / total) for w, s in zip(WHITE, YELLOW))
        rows.append(bytes(row))
    return rows


def png(rows):
    """An 8-bit RGB PNG of these rows, every row unfiltered."""
    height, width = len(rows), len(rows[0]) // 3

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    pixels = zlib.compress(b"".join(b"\0" + row for row in rows), 9)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b"")


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "dist", "icons")
    for size in SIZES:
        directory = os.path.join(output, f"{size}x{size}")
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, "quellmarch.png"), "wb") as out:
            out.write(png(render(size)))


if __name__ == "__main__":
    main()
