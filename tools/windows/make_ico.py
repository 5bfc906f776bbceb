#!/usr/bin/env python3
"""Packs the game's PNG icons into one Windows .ico file.

    make_ico.py OUTPUT.ico ICON.png...

Each PNG goes in whole: Windows reads PNG images inside an .ico (since Vista),
so the icons keep their exact pixels and their alpha. Sizes above 256 are refused.
"""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit(f"make_ico.py: {name} is not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if not (1 <= width <= 256 and 1 <= height <= 256):
        sys.exit(f"make_ico.py: {name} is {width} x {height}; an icon is at most 256 x 256")
    return width, height


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    images = []
    for name in sys.argv[2:]:
        with open(name, "rb") as file:
            data = file.read()
        images.append((png_size(data, name), data))
    images.sort(key=lambda image: image[0])

    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 = icon, count
    offset = len(header) + 16 * len(images)
    entries = b""
    for (width, height), data in images:
        # 256 is written as 0; 32 bits per pixel; planes 1.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as out:
        out.write(header + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
