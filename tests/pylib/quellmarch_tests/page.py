"""The page a window must show, and the page read back from the window.

The expected pictures come from the repository's own font and palette tables
(present/tables/), read by the script that generates the game's copies of them,
so a test compares the window with what the page must hold, colour for colour.
"""

import importlib.util
import os
import re
import struct

from quellmarch_tests.cases import check
from quellmarch_tests.daemons import SCREEN_HEIGHT, SCREEN_WIDTH

PAGE_WIDTH, PAGE_HEIGHT = 320, 200
READOUT_ROWS = 4          # text rows 1 to 4, pixel rows 0 to 31
CROSS_ARM = 5
WHITE, MAGENTA = 15, 5
SLICE_SECONDS = 0.003     # how long the frozen program runs between two looks
MAX_SLICES = 400


def repository_script(repo, name):
    """One of the repository's tools/ scripts as a module, for the tables and pictures it computes."""
    path = os.path.join(repo, "tools", name + ".py")
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


class PageData:
    """The font and palette that the game was built with, read from the tables it is generated from."""

    def __init__(self, repo):
        tables = repository_script(repo, "make_font_palette")
        self.font = tables.read_table(tables.DEFAULT_FONT, 8, lambda field: int(field, 16))
        self.palette = [tuple(tables.widen(component) for component in entry)
                        for entry in tables.read_table(tables.DEFAULT_PALETTE, 3, int)]
        self.index_of_colour = {}
        for index, colour in enumerate(self.palette):
            self.index_of_colour.setdefault(colour, index)  # the lowest index of a repeated colour
        self.code_of_glyph = {}
        for code in list(range(32, 127)) + list(range(256)):  # printable codes win a shared glyph
            self.code_of_glyph.setdefault(bytes(self.font[code]), code)

    def blank_page(self):
        return bytearray(PAGE_WIDTH * PAGE_HEIGHT)

    def print_at(self, page, row, column, text):
        """Draws text as printText does, white on black, from a 1-based text row and column."""
        for offset, character in enumerate(text.encode("ascii")):
            left, top = 8 * (column - 1 + offset), 8 * (row - 1)
            for y, bits in enumerate(self.font[character]):
                for x in range(8):
                    page[(top + y) * PAGE_WIDTH + left + x] = 15 if bits & (0x80 >> x) else 0
        return page

    def text_row(self, page, row):
        """The characters of a text row, each cell matched against the font; '?' for no glyph."""
        characters = []
        for column in range(40):
            left, top = 8 * column, 8 * (row - 1)
            rows = []
            for y in range(8):
                start = (top + y) * PAGE_WIDTH + left
                cell = page[start:start + 8]
                if any(value not in (0, 15) for value in cell):
                    rows = None
                    break
                rows.append(sum(0x80 >> x for x in range(8) if cell[x] == 15))
            code = self.code_of_glyph.get(bytes(rows)) if rows is not None else None
            characters.append(chr(code) if code is not None and 32 <= code < 127 else "?")
        return "".join(characters)


# ---------------------------------------------------------------- captures

class Capture:
    """The window's pixels as rows of red, green, blue bytes, in window coordinates, and the size of the screen
    (or the browser's view) that the page is stretched over."""

    def __init__(self, width, height, rows, screen=(SCREEN_WIDTH, SCREEN_HEIGHT)):
        self.width, self.height, self.rows, self.screen = width, height, rows, screen

    @classmethod
    def from_xwd(cls, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, depth, width, height = fields[0], fields[3], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        masks, colours = fields[14:17], fields[19]
        check(fields[2] == 2 and depth == 24 and bits_per_pixel == 32,
              f"unexpected capture format: depth {depth}, {bits_per_pixel} bits per pixel")
        shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
        offsets = [shift // 8 if byte_order == 0 else 3 - shift // 8 for shift in shifts]
        start = header_size + colours * 12
        rows = []
        for y in range(height):
            line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
            rgb = bytearray(width * 3)
            for plane, offset in enumerate(offsets):
                rgb[plane::3] = line[offset::4]
            rows.append(bytes(rgb))
        return cls(width, height, rows)



def stretch_of(capture):
    """Window pixels per page pixel on each axis: 4 on the 1280 x 800 screen, 2 in a 640 x 400 view."""
    return capture.screen[0] // PAGE_WIDTH


def expected_rows(page_data, page, width, height, stretch):
    """The window rows that a page stretched the given times over the screen must give."""
    rows = []
    for page_y in range((height + stretch - 1) // stretch):
        line = b"".join(bytes(page_data.palette[value]) * stretch
                        for value in page[page_y * PAGE_WIDTH:(page_y + 1) * PAGE_WIDTH])
        rows.extend([line[:width * 3]] * stretch)
    return rows[:height]


def differences(page_data, capture, page):
    """Window pixels that differ from the stretched page, as (x, y, seen, expected)."""
    found = []
    for y, (seen, wanted) in enumerate(zip(capture.rows, expected_rows(page_data, page, capture.width,
                                                                        capture.height, stretch_of(capture)))):
        if seen == wanted:
            continue
        for x in range(capture.width):
            if seen[3 * x:3 * x + 3] != wanted[3 * x:3 * x + 3]:
                found.append((x, y, tuple(seen[3 * x:3 * x + 3]), tuple(wanted[3 * x:3 * x + 3])))
                if len(found) >= 5:
                    return found
    return found


def page_of(page_data, capture):
    """Reads the page back from a full-screen capture; None unless every block of a page pixel is one palette
    colour."""
    if capture.width < capture.screen[0] - 1 or capture.height < capture.screen[1] - 1:
        return None
    stretch = stretch_of(capture)
    inset = stretch // 2  # a pixel inside the block, clear of a missing last column and row
    page = bytearray(PAGE_WIDTH * PAGE_HEIGHT)
    for page_y in range(PAGE_HEIGHT):
        row = capture.rows[page_y * stretch + inset]
        for page_x in range(PAGE_WIDTH):
            colour = tuple(row[3 * (page_x * stretch + inset):3 * (page_x * stretch + inset) + 3])
            index = page_data.index_of_colour.get(colour)
            if index is None:
                return None
            page[page_y * PAGE_WIDTH + page_x] = index
    return page if not differences(page_data, capture, page) else None


# ---------------------------------------------------------------- the pages of the game

def title_page(data):
    page = data.blank_page()
    data.print_at(page, 1, 1, "Quellmarch")
    return data.print_at(page, 2, 1, "Press any key to start game")


BANNER_ROW, BANNER_COLUMN = 7, 7  # where a level's banner prints "LEVEL N"


def banner_page(data):
    return data.print_at(data.blank_page(), BANNER_ROW, BANNER_COLUMN, "LEVEL 1")


def shows_banner(data, page):
    """Whether the page is a level's banner, whichever the level."""
    return page is not None and data.text_row(page, BANNER_ROW)[BANNER_COLUMN - 1:].startswith("LEVEL ")


LEVEL_COMPLETE = "TIME OUT! LEVEL COMPLETED!"
# The first rows of the screens that end in a prompt: killed, level complete, victory.
PROMPT_SCREENS = ("SUN HAS KILLED YOU", LEVEL_COMPLETE, "YOU HAVE WON THE SUN GAMES!!")


def is_play(data, page):
    return page is not None and data.text_row(page, 1).startswith("TIME LEFT:")


def shows_prompt_screen(data, page):
    """Whether the page is one of the screens that only play leads to: killed, level complete, victory."""
    return page is not None and data.text_row(page, 1).startswith(PROMPT_SCREENS)


def readout_rows(data, page):
    rows = [data.text_row(page, row) for row in range(1, READOUT_ROWS + 1)]
    check(all("?" not in row for row in rows), f"read-out cells that are no glyph: {rows}")
    return [row.rstrip() for row in rows]


def cross_pixels(centre):
    x, y = centre
    return {(x + d, y + d) for d in range(-CROSS_ARM, CROSS_ARM + 1)} | \
           {(x + d, y - d) for d in range(-CROSS_ARM, CROSS_ARM + 1)}


def cross_centre(page):
    """The centre of the one cross below the read-out; fails unless its white pixels form exactly a cross."""
    white = {(x, y) for y in range(8 * READOUT_ROWS, PAGE_HEIGHT) for x in range(PAGE_WIDTH)
             if page[y * PAGE_WIDTH + x] == WHITE}
    check(white, "no white pixel below the read-out")
    xs, ys = sorted(x for x, _ in white), sorted(y for _, y in white)
    centre = ((xs[0] + xs[-1]) // 2, (ys[0] + ys[-1]) // 2)
    check(white == cross_pixels(centre), f"the white pixels below the read-out are no single cross: "
          f"{len(white)} pixels from {(xs[0], ys[0])} to {(xs[-1], ys[-1])}")
    return centre


def check_cross_box(page, centre):
    """The 11 x 11 box of the cross holds its two diagonals in white and black elsewhere."""
    cx, cy = centre
    for y in range(cy - CROSS_ARM, cy + CROSS_ARM + 1):
        for x in range(cx - CROSS_ARM, cx + CROSS_ARM + 1):
            wanted = WHITE if (x, y) in cross_pixels(centre) else 0
            check(page[y * PAGE_WIDTH + x] == wanted, f"cross box pixel {(x, y)} is "
                  f"{page[y * PAGE_WIDTH + x]}, expected {wanted}")



def time_left(data, page):
    found = re.match(r"TIME LEFT: (\d+)", data.text_row(page, 1))
    check(found, f"row 1 reads {data.text_row(page, 1)!r}")
    return int(found.group(1))
