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
import subprocess
import sys
import tempfile
import time

import shell_link
from wine_harness import (GAME, START_SECONDS, Failure, WineDesktop, WineGame, WinePrefix, check, find_one,
                          game_arguments, processes_of, program_of)

from harness import dies_with_test  # noqa: E402  (tests/e2e, put on the path by wine_harness)
from window_harness import PageData, reach_title  # noqa: E402

UNINSTALL_KEY = r"[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
CLOSE_LIMIT = 1.0
GAME_NAME = re.compile(r"quellmarch", re.IGNORECASE)


class Detached:
    """A process that is not the test's child, started by Explorer's way: watched through /proc."""

    def __init__(self, pid):
        self.pid, self.returncode = pid, None

    def poll(self):
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
        except FileNotFoundError:
            state = "X"
        if state in "ZX":
            self.returncode = "ended"
        return self.returncode


class ShortcutGame(WineGame):
    """The game as the Start-menu shortcut starts it, through Wine's `start`, which resolves the shortcut."""

    def __init__(self, desktop, link, page_data, send_close):
        self.x, self.page_data, self.send_close_program = desktop.x, page_data, send_close
        self.env = dict(desktop.environment(), DISPLAY=desktop.x.display)
        self.stdout = self.stderr = None
        # The game inherits start's output: neither may hold a pipe that the test waits to see closed.
        started = subprocess.run(["wine", "start", link], env=self.env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=START_SECONDS,
                                 preexec_fn=dies_with_test())
        check(started.returncode == 0, f"start {link}: status {started.returncode}")
        self.process = Detached(self._find_pid(desktop.prefix.path))
        self.stopped = False
        self.window = self._find_window(timeout=START_SECONDS)

    @staticmethod
    def _find_pid(prefix, timeout=START_SECONDS):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for pid in processes_of(prefix):
                if program_of(pid).lower().endswith("\\" + GAME):
                    return pid
            time.sleep(0.1)
        raise Failure(f"no {GAME} process after starting the shortcut")

    def current_folder(self):
        return os.readlink(f"/proc/{self.process.pid}/cwd")

    def end(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, 9)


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
    game = ShortcutGame(desktop, prefix.windows_path(os.path.join(prefix.path, link_path)), data, args.send_close)
    try:
        check(os.path.realpath(game.current_folder()) == os.path.realpath(unix_folder),
              f"the game runs in {game.current_folder()}, not in {unix_folder}")
        reach_title(game, data)
        start = time.monotonic()
        game.close_button()
        while game.process.poll() is None:
            check(time.monotonic() - start <= CLOSE_LIMIT, f"the game still runs {CLOSE_LIMIT} s after the close")
            time.sleep(0.01)
        print(f"the game from the shortcut showed its title in its folder and closed in "
              f"{time.monotonic() - start:.2f} s")
    finally:
        game.end()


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


def main():
    args = game_arguments()
    with tempfile.TemporaryDirectory(prefix="qm_wine_install_") as directory:
        try:
            run(args, directory, PageData(args.repo))
        except Failure as failure:
            print(f"installer: FAILED: {failure}")
            return 1
    print("installer: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
