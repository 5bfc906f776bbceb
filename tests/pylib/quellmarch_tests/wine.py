"""Wine prefixes and sessions, and the Windows game on a desktop of its own.

Each stage run has one Wine prefix of its own, booted fresh by the stage's first
test and reused by the others. A test that uses it owns its Wine session: the
session ends with `wineserver -k` on that prefix and a sweep of any process still
carrying the prefix, and a reaper process does the same should the test itself
be killed, so that no wineserver or Windows process outlives a test.

The stage's fixtures run this module: `python3 -m quellmarch_tests.wine boot
PREFIX` boots a fresh prefix, `remove PREFIX` ends what still runs in it and
removes it; `reap PREFIX` is the reaper.
"""

import contextlib
import ntpath
import os
import shutil
import signal
import subprocess
import sys
import time
import zipfile

from quellmarch_tests.cases import Failure, check
from quellmarch_tests.daemons import Daemon, adopt_orphans, clean_environment, dies_with_test, wait_until
from quellmarch_tests.desktops import OpenboxDesktop
from quellmarch_tests.game import Launcher

PACKAGE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Wine asks to download Mono and Gecko when it boots a prefix, and its menu
# builder writes desktop entries into the user's home: neither belongs in a test.
QUIET_OVERRIDES = "mscoree=d;mshtml=d;winemenubuilder.exe=d"
# With these, Wine offers no audio device at all.
NO_AUDIO_OVERRIDES = "winepulse.drv=d;winealsa.drv=d;wineoss.drv=d"
BOOT_SECONDS = 300
START_SECONDS = 60    # from `wine` to the game's window, wineserver start included
GAME = "quellmarch.exe"
# What Wine and FreeGLUT print under WINEDEBUG=-all on every start, and nothing of the game's.
KNOWN_NOISE = (b"fgPlatformInitialize: CreateDC failed", b"quite likely caused by a bad '-display' parameter")


class WinePrefix:
    """A Wine prefix with a home folder beside it, and the environment that selects it."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.home = self.path + "-home"

    def environment(self, base=None, overrides="", **settings):
        """base (by default a clean environment) with this prefix, Wine kept quiet and the overrides added."""
        env = dict(base) if base is not None else clean_environment()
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
        reaper = subprocess.Popen([sys.executable, "-B", "-m", __name__, "reap", self.path], stdin=subprocess.PIPE,
                                  env=clean_environment(PYTHONPATH=PACKAGE_ROOT), start_new_session=True)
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
        busy = lambda: [name for name in map(program_of, processes_of(self.path)) if not is_wine_system(name)]
        wait_until(lambda: not busy(), timeout, f"still running in the prefix: {busy()}", pause=0.1)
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


# ---------------------------------------------------------------- the game under Wine

class WineExe(Launcher):
    """The Windows game started by `wine GAME` in its folder, which stays for the caller.

    `wine` execs the Wine loader, which becomes the Windows process: its pid is
    the game's own, for its status and for freezing it."""

    window_timeout = START_SECONDS
    noise = KNOWN_NOISE
    keep_directory = True

    def __init__(self, folder):
        super().__init__(["wine", os.path.join(folder, GAME)], folder)


class Detached:
    """A process that the test did not start as its child, as Explorer starts it. Wine detaches
    a new process from its starter, so the test, a subreaper, adopts it and reads its status;
    where it was not adopted, /proc says when it ended and its status stays unknown (None)."""

    def __init__(self, pid):
        self.pid, self.returncode, self.adopted, self.ended = pid, None, True, False

    def poll(self):
        """The exit status once the process ended and was read; None while it runs or when unknown."""
        if self.ended:
            return self.returncode
        try:
            found, status = os.waitpid(self.pid, os.WNOHANG)
            if found == self.pid:
                self.returncode, self.ended = os.waitstatus_to_exitcode(status), True
            return self.returncode
        except ChildProcessError:
            self.adopted = False
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                self.ended = stat.read().rsplit(")", 1)[1].split()[0] in "ZX"
        except FileNotFoundError:
            self.ended = True
        return None

    def wait(self, timeout):
        try:
            wait_until(lambda: self.poll() is not None or self.ended, timeout, "", pause=0.01)
        except Failure:
            raise subprocess.TimeoutExpired(f"pid {self.pid}", timeout) from None
        return self.returncode


class Shortcut(Launcher):
    """The game as a Start-menu shortcut starts it, through Wine's `start`, which resolves the shortcut.
    The game inherits start's output: neither may hold a pipe that the test waits to see closed, so
    nothing of what it prints is kept."""

    window_timeout = START_SECONDS
    noise = KNOWN_NOISE

    def __init__(self, link, prefix):
        super().__init__(["wine", "start", link], None)
        self.prefix = prefix

    @property
    def knows_status(self):
        return self.process is not None and self.process.adopted

    def start(self, env):
        adopt_orphans()  # the game's starter ends at once: the game is then the test's own
        started = subprocess.run(self.command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, timeout=START_SECONDS, preexec_fn=dies_with_test())
        check(started.returncode == 0, f"start {self.command[-1]}: status {started.returncode}")
        pid = wait_until(lambda: next((pid for pid in processes_of(self.prefix.path)
                                       if program_of(pid).lower().endswith("\\" + GAME)), None),
                         START_SECONDS, f"no {GAME} process after starting the shortcut", pause=0.1)
        self.process = Detached(pid)
        self.directory = os.readlink(f"/proc/{pid}/cwd")
        return self.process

    def stop(self, process):
        if process.poll() is None and not process.ended:
            with contextlib.suppress(ProcessLookupError):
                os.kill(process.pid, signal.SIGKILL)
            process.wait(timeout=10)

    def close(self):
        pass


class Wineserver(Daemon):
    """The prefix's wineserver, persistent, and Wine's system processes, up before any program of the test.

    On Windows the system is up before a game starts. Here the first Wine
    program of a session would start them itself: they would write into its
    output, and their start-up would race with its own. The stop ends the
    whole session of the prefix."""

    name = "wineserver"
    start_limit = START_SECONDS

    def __init__(self, desktop):
        super().__init__(desktop.directory)
        self.desktop = desktop

    def command(self):
        return ["wineserver", "--foreground", "--persistent"]

    def environment(self):
        return self.desktop.environment()

    def wait_until_ready(self, deadline):
        # The system processes stay in the background: they get a file, never a
        # pipe that this would wait to see closed.
        with open(self.log, "ab") as log:
            result = subprocess.run(["wine", "cmd", "/c", "exit"], env=self.environment(), stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=log, timeout=max(1.0, deadline - time.monotonic()),
                                    preexec_fn=dies_with_test())
        check(result.returncode == 0, f"Wine's system did not start: status {result.returncode}; "
                                      f"{self.output()[-400:]!r}")

    def stop(self):
        end_session(self.desktop.prefix.path)
        super().stop()


class WineDesktop(OpenboxDesktop):
    """openbox's desktop with a session of the prefix on it, the game's sound through Wine's PulseAudio driver.

    Wine on X leaves a window's frame and state to the window manager, as
    Windows leaves them to its desktop; with none, Wine waits two seconds for a
    withdrawn state that never comes each time a window is destroyed, and the
    game's end takes that long."""

    name = "wine"
    # Wine keeps the full-screen state to itself; the window's place and size are checked.
    sets_full_screen_state = False
    # Wine's own process holds the X connection, not the game, and Xlib's own
    # handler ends it with the same status as the Linux game's.
    display_lost_words = b"X connection to "

    def __init__(self, prefix, directory):
        super().__init__(directory)
        self.prefix = prefix

    def start_daemons(self):
        self.prefix.require()
        super().start_daemons()
        self.start(self.prefix.session())  # left first: Wine ends before its servers
        self.wineserver = self.start(Wineserver(self))

    def settle(self):
        """Waits for the prefix's programs to end, has the registry saved, and brings Wine's system up again."""
        self.prefix.end_when_idle()
        self.wineserver.stop()
        self.wineserver.start()

    def environment(self, overrides="", **settings):
        """The Windows programs' environment: this desktop's sound server, through Wine's PulseAudio driver."""
        return self.prefix.environment(self.pulse.client_environment(), overrides, DISPLAY=self.display.display,
                                       **settings)

    def game_environment(self):
        return self.environment()


def main(command, path):
    """The stage's fixtures and the reaper."""
    prefix = WinePrefix(path)
    if command == "boot":
        start = time.monotonic()
        prefix.boot()
        print(f"booted a fresh Wine prefix at {prefix.path} in {time.monotonic() - start:.1f} s")
    elif command == "remove":
        end_session(prefix.path)
        prefix.remove()
        check(not os.path.exists(prefix.path), f"{prefix.path} is still there")
    elif command == "reap":
        reap(prefix.path)
    else:
        raise Failure(f"no command {command!r}: boot, remove or reap")


if __name__ == "__main__":
    try:
        main(*sys.argv[1:3])
    except (Failure, subprocess.TimeoutExpired) as failure:
        sys.exit(f"{sys.argv[1]}: FAILED: {failure}")
    print(f"{sys.argv[1]}: passed")
