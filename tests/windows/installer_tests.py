#!/usr/bin/python3
"""The Windows installer under Wine: a silent install, the game from its Start-menu shortcut, a silent uninstall.

Usage: installer_tests.py --build BUILD_WINDOWS --prefix WINE_PREFIX --send-close SEND_CLOSE --repo REPOSITORY

The installer runs in a fresh prefix of its own (the stage's freshly booted one,
copied before anything ran in it), on a private Xvfb and PulseAudio. The prefix's
files and registry are compared before and after, the registry as the
wineserver saves it as the session ends once the prefix is idle.
"""

import ntpath
import os
import re
import sys
import tempfile

from quellmarch_tests import shell_link
from quellmarch_tests.cases import Failure, check, main, required_options
from quellmarch_tests.game import end_by_close_button, reach_title
from quellmarch_tests.page import PageData
from quellmarch_tests.wine import GAME, Shortcut, WineDesktop, WinePrefix, find_one

UNINSTALL_KEY = r"[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
GAME_NAME = re.compile(r"quellmarch", re.IGNORECASE)


# ---------------------------------------------------------------- the prefix's state

def files_of(prefix):
    found = set()
    for root, folders, names in os.walk(os.path.join(prefix.path, "drive_c")):
        found.update(os.path.relpath(os.path.join(root, name), prefix.path) for name in folders + names)
    return found


def registry_lines(prefix, name):
    """The saved registry file's lines that name the game, keys and values alike."""
    with open(os.path.join(prefix.path, name), encoding="utf-8", errors="replace") as registry:
        return [line.rstrip("\n") for line in registry if GAME_NAME.search(line)]


def uninstall_entry(prefix):
    """The game's entry in the user's list of programs: its key's values, read from user.reg."""
    with open(os.path.join(prefix.path, "user.reg"), encoding="utf-8", errors="replace") as registry:
        text = registry.read()
    for block in text.split("\n\n"):
        header = block.lstrip().split("\n", 1)[0]
        if header.startswith(UNINSTALL_KEY) and GAME_NAME.search(block):
            values = dict(re.findall(r'^"([^"]+)"="((?:[^"\\]|\\.)*)"', block, re.MULTILINE))
            return {name: value.replace("\\\\", "\\").replace('\\"', '"') for name, value in values.items()}
    raise Failure("no entry of the game under HKCU\\...\\Uninstall")


def pending_deletions(prefix):
    """Files that Windows deletes at its next start (PendingFileRenameOperations with no new name), as prefix paths."""
    with open(os.path.join(prefix.path, "system.reg"), encoding="utf-8", errors="replace") as registry:
        found = re.search(r'^"PendingFileRenameOperations"=str\(7\):"((?:[^"\\]|\\.)*)"', registry.read(), re.MULTILINE)
    if not found:
        return set()
    names = re.sub(r"\\(.)", lambda escape: "\0" if escape.group(1) == "0" else escape.group(1), found.group(1))
    fields = names.split("\0")
    deleted = [source for source, target in zip(fields[0::2], fields[1::2]) if source and not target]
    return {re.sub(r"^\\\?\?\\c:", "drive_c", name, flags=re.IGNORECASE).replace("\\", "/").lower()
            for name in deleted}


def check_nothing_left(prefix, before):
    """No file or folder of the game is left, but for what Windows itself clears or keeps.

    The NSIS uninstaller runs from a copy of itself in the temporary folder and
    has Windows delete that copy at the next start; the per-user programs folder
    is a folder of Windows' own (FOLDERID_UserProgramFiles), which an installer
    creates when it is the first to use it."""
    left = files_of(prefix) - before
    pending = pending_deletions(prefix)
    kept = {path for path in left if path.lower() in pending}
    own_folders = {path for path in left if path.lower().endswith("/appdata/local/programs")
                   and not os.listdir(os.path.join(prefix.path, path))}
    rest = sorted(left - kept - own_folders)
    check(not rest, f"the uninstall left {len(rest)} files and folders: {rest[:10]}")
    print(f"left for Windows to delete at its next start: {sorted(kept)}; its own empty folders: {sorted(own_folders)}")


def start_menu_link(prefix, installed):
    links = [path for path in installed if path.lower().endswith(".lnk") and "start menu" in path.lower()]
    check(len(links) == 1, f"the installer made {len(links)} Start-menu shortcuts: {links}")
    return links[0]


# ---------------------------------------------------------------- the steps

def install(prefix, desktop, setup):
    result = prefix.wine(setup, "/S", env=desktop.environment(), timeout=300)
    check(result.returncode == 0, f"{os.path.basename(setup)} /S: status {result.returncode}; {result.stderr[-300:]!r}")
    desktop.settle()


def check_shortcut(prefix, link_path):
    """The shortcut points at the game and starts it in the game's own folder; the unix folder of that."""
    link = shell_link.read(os.path.join(prefix.path, link_path))
    check(link.target and link.target.lower().endswith("\\" + GAME), f"the shortcut's target is {link.target!r}")
    folder = ntpath.dirname(link.target)
    check(link.working_dir and link.working_dir.rstrip("\\").lower() == folder.lower(),
          f"the shortcut starts in {link.working_dir!r}, not in the game's folder {folder!r}")
    unix_folder = prefix.unix_path(folder)
    for name in [GAME, "sun.ogg", "incl.ogg", "wh.ogg", "ewh.ogg"]:
        check(os.path.isfile(os.path.join(unix_folder, name)), f"the installed folder holds no {name}")
    print(f"shortcut: {link.target} in {link.working_dir}")
    return unix_folder


def play_from_shortcut(args, prefix, desktop, link_path, unix_folder, data):
    """The game from the shortcut runs in its folder, shows its title and ends at the close button."""
    launcher = Shortcut(prefix.windows_path(os.path.join(prefix.path, link_path)), prefix)
    with desktop.start_game(launcher, data, args.send_close) as game:
        check(os.path.realpath(game.directory) == os.path.realpath(unix_folder),
              f"the game runs in {game.directory}, not in {unix_folder}")
        reach_title(game, data)
        end_by_close_button(game)
    print("the game from the shortcut showed its title in its folder and closed")


def uninstall(prefix, desktop, entry):
    command = entry.get("UninstallString", "")
    found = re.fullmatch(r'"([^"]+)"(.*)|(\S+)(.*)', command)
    check(found, f"the uninstall entry has no command: {entry}")
    program = found.group(1) or found.group(3)
    result = prefix.wine(program, "/S", env=desktop.environment(), timeout=300)
    check(result.returncode == 0, f"{program} /S: status {result.returncode}; {result.stderr[-300:]!r}")
    # The uninstaller runs on from a copy of itself in the temporary folder; idle means done.
    prefix.end_when_idle()


def run(args, directory, data):
    setup = find_one(os.path.join(args.build, "dist"), lambda name: name.endswith("-windows-x64-setup.exe"),
                     "Windows installer")
    WinePrefix(args.prefix).require()
    prefix = WinePrefix(args.prefix).copy_to(os.path.join(directory, "prefix"))
    before = files_of(prefix)
    check(not registry_lines(prefix, "user.reg") + registry_lines(prefix, "system.reg"),
          "the fresh prefix already names the game")
    with WineDesktop(prefix, directory) as desktop:
        install(prefix, desktop, setup)
        installed = files_of(prefix) - before
        entry = uninstall_entry(prefix)
        check(entry.get("DisplayName") and entry.get("UninstallString"), f"the uninstall entry lacks a name or "
                                                                         f"a command: {entry}")
        machine_wide = registry_lines(prefix, "system.reg")
        check(not machine_wide, f"a per-user install wrote to HKEY_LOCAL_MACHINE: {machine_wide[:5]}")
        print(f"installed {len(installed)} files and folders; listed as {entry['DisplayName']!r}")
        unix_folder = check_shortcut(prefix, start_menu_link(prefix, installed))
        play_from_shortcut(args, prefix, desktop, start_menu_link(prefix, installed), unix_folder, data)
        uninstall(prefix, desktop, entry)
    check_nothing_left(prefix, before)
    keys = registry_lines(prefix, "user.reg") + registry_lines(prefix, "system.reg")
    check(not keys, f"the uninstall left registry lines that name the game: {keys[:5]}")
    print("uninstalled: no file and no registry key of the game left")


def run_installer(args):
    args.build, args.send_close = os.path.abspath(args.build), os.path.abspath(args.send_close)
    with tempfile.TemporaryDirectory(prefix="qm_wine_install_") as directory:
        run(args, directory, PageData(args.repo))


CASES = {"installer": run_installer}

if __name__ == "__main__":
    sys.exit(main(CASES, lambda args: CASES[args.case](args),
                  required_options("--build", "--prefix", "--send-close", "--repo")))
