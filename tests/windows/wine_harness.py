"""Runs the Windows build of the game under Wine, on a private X server and sound server.

Each stage run has one Wine prefix of its own, booted fresh by the stage's first
test and reused by the others. A test that uses it owns its Wine session: the
session ends with `wineserver -k` on that prefix and a sweep of any process still
carrying the prefix, and a reaper process does the same should the test itself
be killed, so that no wineserver or Windows process outlives a test.

The X server, the capture of the window and the sound server are the Linux
end-to-end tests' own (tests/e2e), so that a page read back under Wine is
checked by exactly the code that checks it on Linux.
"""

import argparse
import contextlib
import ntpath
import os
import shutil
import signal
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from sound_server import PulseServer  # noqa: E402
from harness import Failure, WindowManager, XServer, check, dies_with_test  # noqa: E402
from window_harness import Game  # noqa: E402

# Wine asks to download Mono and Gecko when it boots a prefix, and its menu
# builder writes desktop entries into the user's home: neither belongs in a test.
QUIET_OVERRIDES = "mscoree=d;mshtml=d;winemenubuilder.exe=d"
# With these, Wine offers no audio device at all.
NO_AUDIO_OVERRIDES = "winepulse.drv=d;winealsa.drv=d;wineoss.drv=d"
BOOT_SECONDS = 300
START_SECONDS = 60    # from `wine` to the game's window, wineserver start included
GAME = "quellmarch.exe"

# Variables of the test's own environment that could reach another desktop,
# sound server or Wine installation.
FOREIGN_PREFIXES = ("WINE", "PULSE_", "ALSOFT_", "XDG_", "DBUS_", "PIPEWIRE_")
FOREIGN_NAMES = ("DISPLAY", "HOME", "SESSION_MANAGER")


def own_environment(**settings):
    env = {name: value for name, value in os.environ.items()
           if not name.startswith(FOREIGN_PREFIXES) and name not in FOREIGN_NAMES}
    env.update(settings)
    return env


class WinePrefix:
    """A Wine prefix with a home folder beside it, and the environment that selects it."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.home = self.path + "-home"

    def environment(self, base=None, overrides="", **settings):
        """base (by default a clean environment) with this prefix, Wine kept quiet and the overrides added."""
        env = dict(base) if base is not None else own_environment()
        for name in [name for name in env if name.startswith(("WINE", "ALSOFT_"))]:
            del env[name]
        # Wine names unix files in the locale's encoding: UTF-8, as on any current desktop.
        env.update(WINEPREFIX=self.path, WINEDEBUG="-all", HOME=self.home, LC_ALL="C.UTF-8",
                   WINEDLLOVERRIDES=";".join(part for part in (QUIET_OVERRIDES, overrides) if part))
        env.update(settings)
        return env

    def boot(self):
        """Creates the prefix afresh (wineboot -i), with no display, and ends its session."""
        self.remove()
        os.makedirs(self.home)
        with self.session():
            result = subprocess.run(["wineboot", "-i"], env=self.environment(), capture_output=True,
                                    timeout=BOOT_SECONDS, preexec_fn=dies_with_test())
            check(result.returncode == 0, f"wineboot -i: status {result.returncode}; {result.stderr[-600:]!r}")
        check(os.path.isdir(os.path.join(self.path, "drive_c", "windows")), f"no Wine prefix at {self.path}")

    def copy_to(self, path):
        """A fresh prefix at path, as a new wineboot would make it: this one, unused, copied.

        The system files are hard links, which Wine never writes in place; the
        registry files, which it rewrites, are copies of their own."""
        copy = WinePrefix(path)
        copy.remove()
        subprocess.run(["cp", "-al", self.path, copy.path], check=True)
        for name in os.listdir(copy.path):
            if name.endswith(".reg"):
                original = os.path.join(copy.path, name)
                os.unlink(original)
                shutil.copy2(os.path.join(self.path, name), original)
        os.makedirs(copy.home)
        return copy

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)

    def require(self):
        check(os.path.isdir(os.path.join(self.path, "drive_c", "windows")),
              f"no Wine prefix at {self.path}: the stage's wine_prefix test boots it")

    @contextlib.contextmanager
    def session(self):
        """Whatever runs in this prefix within the block is ended when the block ends, or the test dies."""
        reaper = subprocess.Popen([sys.executable, "-B", os.path.abspath(__file__), "--reap", self.path],
                                  stdin=subprocess.PIPE, env=own_environment(), start_new_session=True)
        try:
            yield self
        finally:
            end_session(self.path)
            reaper.stdin.close()
            reaper.wait(timeout=60)

    def wine(self, *arguments, env=None, timeout=120, cwd=None):
        """Runs a Wine command to its end; the completed process."""
        return subprocess.run(["wine", *arguments], env=env or self.environment(), cwd=cwd, capture_output=True,
                              timeout=timeout, preexec_fn=dies_with_test())

    def end_when_idle(self, timeout=120):
        """Waits until nothing but Wine's own system runs in the prefix, then ends the session.

        The wineserver saves the registry as it ends, so the prefix's files then
        hold all that its programs did. The server may be a persistent one, which
        `wineserver -w` would wait for in vain."""
        deadline = time.monotonic() + timeout
        while busy := [name for name in map(program_of, processes_of(self.path)) if not is_wine_system(name)]:
            check(time.monotonic() < deadline, f"still running in the prefix after {timeout} s: {busy}")
            time.sleep(0.1)
        end_session(self.path)

    def windows_path(self, unix_path):
        return self.wine("winepath", "-w", unix_path).stdout.decode().strip()

    def unix_path(self, windows_path):
        return self.wine("winepath", "-u", windows_path).stdout.decode().strip()


def processes_of(prefix):
    """The ids of our processes whose environment names this Wine prefix."""
    wanted, found = f"WINEPREFIX={prefix}".encode(), []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            if os.stat(f"/proc/{name}").st_uid != os.getuid():
                continue
            with open(f"/proc/{name}/environ", "rb") as environ:
                if wanted in environ.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass  # gone meanwhile, or not ours to read
    return found


# The programs Wine runs for itself in a session: its server, the services and
# their hosts, and the desktop's explorer. They stay while the session lasts.
WINE_SYSTEM_PROGRAMS = {"services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe",
                        "explorer.exe"}


def program_of(pid):
    """The first word of a process's command line, or "" once it has gone."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read().split(b"\0")[0].decode(errors="replace")
    except OSError:
        return ""


def is_wine_system(program):
    if program == "" or os.path.basename(program).startswith("wineserver"):
        return True
    folder, name = ntpath.split(program.lower())
    return folder == r"c:\windows\system32" and name in WINE_SYSTEM_PROGRAMS


def end_session(prefix, grace=10):
    """wineserver -k on the prefix, then SIGKILL to any of its processes still there."""
    env = WinePrefix(prefix).environment()
    if processes_of(prefix):
        with contextlib.suppress(subprocess.TimeoutExpired, OSError):
            subprocess.run(["wineserver", "-k"], env=env, timeout=grace, capture_output=True)
    # A killed wineserver leaves its clients behind; they are the prefix's, so they go too.
    deadline = time.monotonic() + grace
    while True:
        left = processes_of(prefix)
        if not left:
            return
        if time.monotonic() > deadline:
            for pid in left:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL)
            deadline = time.monotonic() + grace
        time.sleep(0.1)


def reap(prefix):
    """The reaper: waits for its test to end, however it ends, then ends the prefix's session."""
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    while sys.stdin.buffer.read(4096):
        pass
    end_session(prefix)


# ---------------------------------------------------------------- the game's files

def game_arguments(cases=None):
    """The command line of a script that starts the Windows game, with the two built files' paths made absolute.

    cases, when given, are the names the script's first argument chooses from."""
    parser = argparse.ArgumentParser()
    if cases is not None:
        parser.add_argument("case", choices=sorted(cases))
    for option in ("--build", "--prefix", "--send-close", "--repo"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    args.build, args.send_close = map(os.path.abspath, (args.build, args.send_close))
    return args


def find_one(folder, pattern_check, what):
    """The one file under folder for which pattern_check(name) holds; fails clearly when there is none."""
    found = []
    if os.path.isdir(folder):
        for root, _, names in os.walk(folder):
            found += [os.path.join(root, name) for name in names if pattern_check(name)]
    check(found, f"no {what} under {folder}: build it with tools/build-windows.sh")
    check(len(found) == 1, f"more than one {what}: {found}")
    return found[0]


def unpack_zip(archive, folder):
    """Unpacks the zip into an empty folder and gives the folder that holds quellmarch.exe."""
    os.makedirs(folder)
    check(not os.listdir(folder), f"{folder} is not empty")
    with zipfile.ZipFile(archive) as opened:
        opened.extractall(folder)
    return os.path.dirname(find_one(folder, lambda name: name.lower() == GAME, GAME + " in the zip"))


# ---------------------------------------------------------------- the game under Wine

class WineGame(Game):
    """The game under Wine, started as Explorer starts it: from its own folder, which stays its current folder.

    Everything but the start is the Linux harness's Game: the window found by its
    title, captures, XTest keys, the close request, freezing and the exit status."""

    def __init__(self, xserver, folder, page_data, send_close, environment):
        self.directory = folder
        # `wine` execs the Wine loader, which becomes the Windows process: this
        # pid is the game's own, for its status and for freezing it.
        self.launch(xserver, ["wine", os.path.join(folder, GAME)], page_data, send_close,
                    xserver.client_environment(environment), preexec_fn=dies_with_test())

    def _find_window(self, timeout=START_SECONDS):
        return super()._find_window(timeout)

    def end(self):
        """Kills the game if it still runs; the folder stays for the caller."""
        if self.process is not None and self.process.poll() is None:
            if self.stopped:
                self.thaw()
            os.kill(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.stdout.close()
        self.stderr.close()


# What Wine and FreeGLUT print under WINEDEBUG=-all on every start, and nothing of the game's.
KNOWN_NOISE = (b"fgPlatformInitialize: CreateDC failed", b"quite likely caused by a bad '-display' parameter")


def unexpected_output(game):
    """The lines the game printed, without the known start-up lines of Wine and FreeGLUT."""
    lines = [line for line in game.output().splitlines() if line.strip()]
    return [line for line in lines if not any(noise in line for noise in KNOWN_NOISE)]


class WineDesktop:
    """A private Xvfb with a window manager, a private PulseAudio with a null sink, and a session of the prefix on them.

    Wine on X leaves a window's frame and state to the window manager, as
    Windows leaves them to its desktop; with none, Wine waits two seconds for a
    withdrawn state that never comes each time a window is destroyed, and the
    game's end takes that long."""

    def __init__(self, prefix, directory):
        self.prefix, self.directory = prefix, directory
        self.stack = contextlib.ExitStack()

    def __enter__(self):
        self.prefix.require()
        with self.stack as stack:
            self.x = stack.enter_context(XServer())
            stack.enter_context(WindowManager(self.x, self.directory))
            self.pulse = stack.enter_context(PulseServer(self.directory))
            stack.enter_context(self.prefix.session())  # left first: Wine ends before its servers
            self._start_wine_system()
            self.stack = stack.pop_all()
        return self

    def _start_wine_system(self):
        """Starts the prefix's wineserver, for good, and its system processes, before any program of the test.

        On Windows the system is up before a game starts. Here the first Wine
        program of a session would start them itself: they would write into its
        output, and their start-up would race with its own."""
        env = self.environment()
        log_path = os.path.join(self.directory, "wine-system.log")
        # The server and the system processes stay in the background: they get
        # a file, never a pipe that this would wait to see closed.
        with open(log_path, "ab") as log:
            for command in (["wineserver", "-p"], ["wine", "cmd", "/c", "exit"]):
                result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                        timeout=START_SECONDS, preexec_fn=dies_with_test())
                if result.returncode != 0:
                    with open(log_path, "rb") as said:
                        raise Failure(f"Wine's system did not start: {' '.join(command)}: status "
                                      f"{result.returncode}; {said.read()[-400:]!r}")

    def settle(self):
        """Waits for the prefix's programs to end, has the registry saved, and brings Wine's system up again."""
        self.prefix.end_when_idle()
        self._start_wine_system()

    def __exit__(self, *exc):
        self.stack.close()

    def environment(self, overrides="", **settings):
        """The Windows programs' environment: this desktop's sound server, through Wine's PulseAudio driver."""
        return self.prefix.environment(self.pulse.client_environment(), overrides, DISPLAY=self.x.display,
                                       **settings)

    def start_game(self, folder, page_data, send_close, overrides="", **settings):
        return WineGame(self.x, folder, page_data, send_close, self.environment(overrides, **settings))


if __name__ == "__main__" and sys.argv[1:2] == ["--reap"]:
    reap(sys.argv[2])
