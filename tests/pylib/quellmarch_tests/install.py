"""Installing the build into a prefix of its own, and the installed launcher that starts the game.

install_tests.py, launcher_tests.py and package_tests.py share these: the files
an install puts in place, the install itself, the launcher as the Game's
launcher, and what the launcher says when the game cannot start its sound.
"""

import fcntl
import os
import re
import shutil
import signal
import subprocess
import tempfile

from quellmarch_tests.cases import Failure, check, main, required_options
from quellmarch_tests.daemons import XServer
from quellmarch_tests.game import Game, Launcher, end_by_close_button, reach_pause
from quellmarch_tests.page import PageData

LAUNCHER = "bin/quellmarch"  # in an install's prefix
SOUNDS = ("sun.ogg", "incl.ogg", "wh.ogg", "ewh.ogg")
ICON_SIZES = (16, 32, 48, 64, 128, 256)
NO_SOUND_MESSAGE = re.compile(rb"quellmarch: cannot enter (/[^\n]*); playing without sound\n")
# What the launcher says, in one line, when the game cannot start its sound.
STATUS_MESSAGES = {
    111: re.compile(rb"quellmarch: exit status 111: no audio output device could be opened; check [^\n]*\n"),
    222: re.compile(rb"quellmarch: exit status 222: the audio device opened but gave no audio context; check [^\n]*\n"),
}
# The signals that a background start ignores, and so the launcher must hand
# the game as it got them itself.
BACKGROUND_IGNORED = (signal.SIGINT, signal.SIGQUIT)
INSTALL_OPTIONS = required_options("--repo", "--build", "--cmake", "--send-close")


def install_main(cases):
    """The command line of a script whose cases install the build: --repo and --build made real paths."""
    def run(args):
        args.repo, args.build = os.path.realpath(args.repo), os.path.realpath(args.build)
        args.send_close = os.path.abspath(args.send_close)
        cases[args.case](args)
    return main(cases, run, INSTALL_OPTIONS)


def install(args, prefix):
    """Installs into prefix and returns the files listed in the install manifest.

    cmake --install rewrites BUILD/install_manifest.txt, the list that a player
    who installed from this build removes the game with: it is put back as it
    was, under a lock, since several of these tests may install at once."""
    manifest = os.path.join(args.build, "install_manifest.txt")
    with open(os.path.join(args.build, "install_manifest.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        saved = None
        if os.path.exists(manifest):
            with open(manifest, "rb") as f:
                saved = f.read()
        try:
            result = subprocess.run([args.cmake, "--install", args.build, "--prefix", prefix],
                                    capture_output=True, timeout=120)
            with open(manifest, encoding="utf-8") as f:
                listed = f.read().split("\n")
        finally:
            if saved is None:
                os.remove(manifest)
            else:
                with open(manifest, "wb") as f:
                    f.write(saved)
    check(result.returncode == 0, "cmake --install failed: " + result.stderr.decode(errors="replace"))
    return {os.path.relpath(path, prefix) for path in listed if path}


class Scratch:
    """A temporary folder, open to every user, removed at the end."""

    def __enter__(self):
        self.path = os.path.realpath(tempfile.mkdtemp(prefix="quellmarch-install-"))
        os.chmod(self.path, 0o755)
        return self.path

    def __exit__(self, *exc):
        for root, directories, _ in os.walk(self.path):
            for directory in directories:
                os.chmod(os.path.join(root, directory), 0o755)
        shutil.rmtree(self.path, ignore_errors=True)


def manual_page_for(repo, sound_folder, game):
    """The manual page as an install must write it: the page with the folders of that install."""
    with open(os.path.join(repo, "dist", "quellmarch.6.in"), encoding="utf-8") as f:
        text = f.read()
    roff = lambda path: path.replace("-", "\\-")  # a bare - is a hyphen in roff, not part of a path
    return text.replace("@QM_MANUAL_SOUND_DIR@", roff(sound_folder)).replace("@QM_MANUAL_GAME@", roff(game)).encode()


def started_with(ignored):
    """A Popen preexec_fn: SIGINT and SIGQUIT at their defaults, as a terminal gives them, but those in ignored."""
    def reset():
        for number in BACKGROUND_IGNORED:
            signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
    return reset


class Installed(Launcher):
    """The installed launcher, started by a command from a folder without sounds, the game on the null device.

    path_entry comes first on the PATH; ignored: the signals among SIGINT and
    SIGQUIT that the launcher's caller ignores."""

    def __init__(self, command, path_entry, ignored=()):
        directory = tempfile.mkdtemp(prefix="quellmarch-elsewhere-")
        os.chmod(directory, 0o755)
        super().__init__(command, directory, started_with(ignored))
        self.path_entry = path_entry

    def environment(self, base):
        env = dict(os.environ, ALSOFT_DRIVERS="null",
                   PATH=self.path_entry + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"))
        if os.geteuid() == 0:
            env["HOME"] = self.directory  # a home that nobody, too, may read
        return env

    def game_pid(self):
        """The game's process: the launcher's one child, as it waits to explain the game's status."""
        with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as f:
            children = f.read().split()
        check(len(children) == 1, f"the launcher has children {children}, not just the game")
        return int(children[0])

    def working_directory(self):
        return os.readlink(f"/proc/{self.game_pid()}/cwd")

    def executable(self):
        return os.readlink(f"/proc/{self.game_pid()}/exe")

    def stop(self, process):
        # The game first: killed outright, the launcher could pass nothing on.
        if process.poll() is None:
            try:
                os.kill(self.game_pid(), signal.SIGKILL)
            except (Failure, OSError):
                pass
        super().stop(process)


def play_and_close(args, command, path_entry, expected_directory, expected_game, unreachable_data=None):
    """Runs the launcher under Xvfb: title, a key, the first banner, the close button, status 0.

    The launcher says nothing, unless it could not enter unreachable_data."""
    data = PageData(args.repo)
    with XServer() as xserver, Game(xserver, Installed(command, path_entry), data, args.send_close) as game:
        try:
            launcher = game.launcher
            check(launcher.executable() == os.path.realpath(expected_game),
                  f"the running program is {launcher.executable()}, not the installed game")
            check(launcher.working_directory() == os.path.realpath(expected_directory),
                  f"the game runs in {launcher.working_directory()}, not in {expected_directory}")
            # The banner comes after the sun's sound is opened: the game got past its sounds.
            reach_pause(game, data)
            end_by_close_button(game)
            output = game.output()
            if unreachable_data is None:
                check(output == b"", f"the launcher and game printed {output[:300]!r}")
            else:
                said = NO_SOUND_MESSAGE.fullmatch(output)
                check(said and os.path.normpath(said.group(1).decode()) == unreachable_data,
                      f"the launcher and game printed {output[:300]!r}, not that {unreachable_data} is closed")
        finally:
            print(f"output: {game.output()[:300]!r}")
