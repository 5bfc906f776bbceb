#!/usr/bin/python3
"""Tests of the installed game: its files, its launcher and what the desktop reads.

Usage: install_tests.py CASE --repo REPOSITORY --build BUILD --cmake CMAKE --send-close SEND_CLOSE
       install_tests.py --list-cases
CASE is one of the names in CASES below. Each case that installs runs
`cmake --install BUILD --prefix` into a temporary prefix of its own.
"""

import os
import shutil
import subprocess
import sys
import zlib

from quellmarch_tests.cases import check
from quellmarch_tests.install import (ICON_SIZES, LAUNCHER, SOUNDS, Scratch, install, install_main,
                                      manual_page_for, play_and_close)
from quellmarch_tests.page import repository_script

GAME = "libexec/quellmarch/quellmarch"
DATA = "share/quellmarch"
MANUAL_PAGE = "share/man/man6/quellmarch.6"
NOBODY = "65534"  # nobody and nogroup on Debian


def installed_files():
    """Every file that an install puts in place, relative to the prefix."""
    files = {LAUNCHER, GAME, "share/applications/quellmarch.desktop", MANUAL_PAGE,
             "share/metainfo/org.example.quellmarch.metainfo.xml"}
    files |= {f"{DATA}/{name}" for name in SOUNDS}
    files |= {f"share/icons/hicolor/{n}x{n}/apps/quellmarch.png" for n in ICON_SIZES}
    return files


def as_unprivileged(command):
    """The command run as nobody when the tests run as root, for whom no file is unreadable."""
    if os.geteuid() != 0:
        return command
    check(shutil.which("setpriv"), "setpriv (util-linux) is needed to run as nobody")
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]


# ---------------------------------------------------------------- the cases

def case_layout(args):
    with Scratch() as prefix:
        listed = install(args, prefix)
        check(listed == installed_files(), f"the manifest lists {sorted(listed ^ installed_files())} "
              "beyond or short of the expected files")
        on_disk = {os.path.relpath(os.path.join(root, name), prefix)
                   for root, _, names in os.walk(prefix) for name in names}
        check(on_disk == installed_files(), f"files on disk differ: {sorted(on_disk ^ installed_files())}")
        for program in (LAUNCHER, GAME):
            check(os.stat(os.path.join(prefix, program)).st_mode & 0o111 == 0o111, f"{program} is not executable")
        for name in SOUNDS:
            with open(os.path.join(args.repo, "sounds", name), "rb") as a, \
                    open(os.path.join(prefix, DATA, name), "rb") as b:
                check(a.read() == b.read(), f"{DATA}/{name} differs from sounds/{name}")
        with open(os.path.join(prefix, LAUNCHER), encoding="utf-8") as launcher:
            text = launcher.read()
        check(prefix not in text and args.build not in text, "the launcher holds a fixed path: it cannot move")
        check("@" not in text, "the launcher holds an unconfigured @VARIABLE@")


def case_installed(args):
    """quellmarch typed in another folder, found through the PATH."""
    with Scratch() as prefix:
        install(args, prefix)
        play_and_close(args, ["quellmarch"], os.path.join(prefix, "bin"),
                       os.path.join(prefix, DATA), os.path.join(prefix, GAME))


def case_moved_prefix(args):
    """The whole installed tree moved elsewhere after the install still plays."""
    with Scratch() as scratch:
        first, moved = os.path.join(scratch, "first"), os.path.join(scratch, "moved", "here")
        install(args, first)
        os.makedirs(os.path.dirname(moved))
        os.rename(first, moved)
        play_and_close(args, [os.path.join(moved, LAUNCHER)], "/nonexistent",
                       os.path.join(moved, DATA), os.path.join(moved, GAME))


def case_linked_launcher(args):
    """A link to the launcher from another folder on the PATH, as in ~/bin."""
    with Scratch() as scratch:
        prefix, links = os.path.join(scratch, "prefix"), os.path.join(scratch, "links")
        install(args, prefix)
        os.makedirs(links)
        os.symlink(os.path.join(prefix, LAUNCHER), os.path.join(links, "quellmarch"))
        play_and_close(args, ["quellmarch"], links, os.path.join(prefix, DATA), os.path.join(prefix, GAME))


def case_unreadable_data(args):
    """The data folder closed to the player (chmod 000): the game starts in / and plays silently."""
    with Scratch() as prefix:
        install(args, prefix)
        data = os.path.join(prefix, DATA)
        reach = subprocess.run(as_unprivileged(["test", "-x", os.path.join(prefix, LAUNCHER)]))
        check(reach.returncode == 0, f"the player cannot reach {prefix} at all: is the temporary folder private?")
        os.chmod(data, 0)
        probe = subprocess.run(as_unprivileged(["test", "-r", os.path.join(data, "sun.ogg")]))
        check(probe.returncode != 0, "the player can still read the sounds: the case would prove nothing")
        play_and_close(args, as_unprivileged([os.path.join(prefix, LAUNCHER)]), "/nonexistent", "/",
                       os.path.join(prefix, GAME), data)


def case_missing_data(args):
    """The data folder gone: the game starts in / and plays silently."""
    with Scratch() as prefix:
        install(args, prefix)
        data = os.path.join(prefix, DATA)
        os.rename(data, data + ".away")
        play_and_close(args, [os.path.join(prefix, LAUNCHER)], "/nonexistent", "/",
                       os.path.join(prefix, GAME), data)


def case_desktop_entry(args):
    path = os.path.join(args.repo, "dist", "quellmarch.desktop")
    result = subprocess.run(["desktop-file-validate", path], capture_output=True, timeout=30)
    output = (result.stdout + result.stderr).decode(errors="replace")
    check(result.returncode == 0 and output == "", f"desktop-file-validate: status {result.returncode}: {output}")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    check(lines[0] == "[Desktop Entry]", "the entry does not start with its group")
    entries = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
    for key, value in (("Type", "Application"), ("Exec", "quellmarch"), ("Icon", "quellmarch"),
                       ("Terminal", "false")):
        check(entries.get(key) == value, f"{key} is {entries.get(key)!r}, expected {value!r}")
    categories = entries.get("Categories", "").split(";")
    check("Game" in categories and "ActionGame" in categories, f"Categories: {entries.get('Categories')!r}")


def check_manual_page(page):
    """groff and man find nothing to warn of, and the page says what a player looks for."""
    groff = subprocess.run(["groff", "-z", "-ww", "-man", page], capture_output=True, timeout=30)
    output = (groff.stdout + groff.stderr).decode(errors="replace")
    check(groff.returncode == 0 and output == "", f"groff -ww: status {groff.returncode}: {output}")
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")
    man = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, timeout=30, env=env)
    warnings = man.stderr.decode(errors="replace")
    check(man.returncode == 0 and warnings == "", f"man --warnings: status {man.returncode}: {warnings}")
    text = " ".join(man.stdout.decode(errors="replace").split())
    for needed in ("NAME quellmarch", "EXIT STATUS", "Alt+F4", "Closing the window", "current directory",
                   "Press any key to start game", "“? ”", *SOUNDS, "0 The game ended",
                   "111 No audio output", "222 No audio context", "w x a d", "q e z c", "Enter"):
        check(needed in text, f"the manual page does not say {needed!r}")
    return text


def case_manual_page(args):
    """The installed page names the folders of that very install, and reads cleanly."""
    with Scratch() as prefix:
        install(args, prefix)
        page = os.path.join(prefix, MANUAL_PAGE)
        with open(page, "rb") as f:
            written = f.read()
        wanted = manual_page_for(args.repo, os.path.join(prefix, DATA), os.path.join(prefix, GAME))
        check(written == wanted, "the installed manual page is not dist/quellmarch.6.in with this install's folders")
        text = check_manual_page(page)
        for folder in (os.path.join(prefix, DATA), os.path.join(prefix, GAME)):
            check(folder in text, f"the manual page does not name {folder}")


def read_png(path):
    """Size and rows of an 8-bit RGB PNG whose rows are all unfiltered, as make_icon writes them."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is no PNG")
    position, chunks = 8, {}
    while position < len(data):
        length = int.from_bytes(data[position:position + 4], "big")
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        crc = int.from_bytes(data[position + 8 + length:position + 12 + length], "big")
        check(zlib.crc32(kind + body) == crc, f"{path}: bad CRC in {kind!r}")
        chunks[kind] = chunks.get(kind, b"") + body
        position += 12 + length
    width, height = int.from_bytes(chunks[b"IHDR"][:4], "big"), int.from_bytes(chunks[b"IHDR"][4:8], "big")
    check(chunks[b"IHDR"][8:] == bytes([8, 2, 0, 0, 0]), f"{path}: not 8-bit RGB, plain")
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + 3 * width
    check(len(raw) == stride * height and all(raw[y * stride] == 0 for y in range(height)),
          f"{path}: rows not as make_icon.py writes them")
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


def case_icons(args):
    """The checked-in icons are what tools/make_icon.py draws, and show yellow and white on black."""
    make_icon = repository_script(args.repo, "make_icon")
    for size in ICON_SIZES:
        path = os.path.join(args.repo, "dist", "icons", f"{size}x{size}", "quellmarch.png")
        width, height, rows = read_png(path)
        check((width, height) == (size, size), f"{path} is {width} x {height}")
        check(rows == make_icon.render(size), f"{path} differs from what tools/make_icon.py draws: run it again")
        pixels = {bytes(row[3 * x:3 * x + 3]) for row in rows for x in range(size)}
        for name, colour in (("black", make_icon.BLACK), ("yellow", make_icon.YELLOW), ("white", make_icon.WHITE)):
            check(bytes(colour) in pixels, f"{path} has no {name} pixel")
        corners = {bytes(rows[y][3 * x:3 * x + 3]) for y in (0, size - 1) for x in (0, size - 1)}
        check(corners == {bytes(make_icon.BLACK)}, f"{path}: the corners are not black")


CASES = {
    "layout": case_layout,
    "installed": case_installed,
    "moved_prefix": case_moved_prefix,
    "linked_launcher": case_linked_launcher,
    "unreadable_data": case_unreadable_data,
    "missing_data": case_missing_data,
    "desktop_entry": case_desktop_entry,
    "manual_page": case_manual_page,
    "icons": case_icons,
}


if __name__ == "__main__":
    sys.exit(install_main(CASES))
