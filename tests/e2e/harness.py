"""What every end-to-end script shares: its failure type, its daemons, and how
it runs a case and reports it.

A script names its cases in one table and hands it to main(): `SCRIPT CASE
OPTIONS` runs one case, `SCRIPT --list-cases` names them all, which is how
CMake registers one test per case (cases.cmake). Daemons (an X server, a
window manager, a sound server) each start as the test's own user, in a folder
and process group of their own, and die with the test; Daemons starts several
beside one another and stops them in reverse order.
"""

import argparse
import contextlib
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

FRESH_RUNS = 4  # runs of a case allowed when the random placement leaves nothing to test


class Failure(Exception):
    """A check of the program or of its surroundings failed."""


class StartAgain(Exception):
    """The run cannot show what the case is about, through no fault of the program:
    the level put the player on a wormhole mouth, which carries it away at the
    first sideways step, or the sun took the player before it was measured.
    A fresh run of the program places everything anew."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def with_fresh_runs(action, runs=FRESH_RUNS):
    """action()'s result, running it again while it raises StartAgain, up to runs times in all."""
    for run in range(1, runs + 1):
        try:
            return action()
        except StartAgain as reason:
            print(f"run {run} of {runs}: {reason or 'nothing to test'}; starting again", flush=True)
    raise Failure(f"none of {runs} runs could show the case: each had to start again")


def run_case(name, action):
    """Runs one case and reports it: 0 when it passes, 1 with the failure printed."""
    try:
        with_fresh_runs(action)
    except Failure as failure:
        print(f"{name}: FAILED: {failure}")
        return 1
    print(f"{name}: passed")
    return 0


def required_options(*names):
    """An add_options for main(): each of these options must be given, with a value."""
    def add_options(parser):
        for name in names:
            parser.add_argument(name, required=True)
    return add_options


def main(cases, run, add_options=lambda parser: None):
    """The command line of a test script; run(arguments) runs arguments.case.

    `--list-cases` prints the names of cases, one a line, and nothing else."""
    if sys.argv[1:] == ["--list-cases"]:
        print("\n".join(cases))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(cases))
    add_options(parser)
    arguments = parser.parse_args()
    return run_case(arguments.case, lambda: run(arguments))


# ---------------------------------------------------------------- daemons

PR_SET_PDEATHSIG = 1  # from <linux/prctl.h>


def _die_with_test(parent):
    """Runs in a child before exec: SIGKILL when the test process dies.

    The tests stop their daemons in finally blocks; this covers a test that is
    itself killed, by a timeout or by hand, so nothing outlives it."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() != parent:  # the test died before the request took hold
        os._exit(1)


def dies_with_test():
    """A Popen preexec_fn: the child is killed when the test process dies, even while frozen."""
    parent = os.getpid()
    return lambda: _die_with_test(parent)


def daemon_options():
    """Popen options for a daemon: a process group of its own, dying with the test."""
    return dict(start_new_session=True, preexec_fn=dies_with_test())


def stop_daemon(process, grace=5):
    """SIGTERM to the daemon's process group, SIGKILL if it has not ended within grace seconds."""
    if process.poll() is None:
        _signal_group(process, signal.SIGTERM)
        try:
            process.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            _signal_group(process, signal.SIGKILL)
    process.wait()


def _signal_group(process, number):
    try:
        os.killpg(process.pid, number)
    except ProcessLookupError:
        pass


# Whatever in the test's own environment could name another server, session or configuration.
FOREIGN_PREFIXES = ("XDG_", "DBUS_", "PULSE_", "PIPEWIRE_", "ALSOFT_", "WAYLAND_")
FOREIGN_NAMES = ("DISPLAY", "HOME", "SESSION_MANAGER")


class Daemon:
    """A server that one test starts and stops, with a home, a runtime folder and a log of its own.

    A subclass names its `command()`, adds to `environment()` and waits in
    `wait_until_ready(deadline)` until it answers; `running()` checks it has
    not ended meanwhile. Without a folder, the daemon makes one and removes it."""

    name = "daemon"
    grace = 5  # seconds between SIGTERM and SIGKILL at the stop

    def __init__(self, directory=None):
        self.own_directory = directory is None
        directory = tempfile.mkdtemp(prefix=f"qm_{self.name}_") if directory is None else directory
        self.directory = directory
        self.home = os.path.join(directory, f"{self.name}-home")
        self.runtime = os.path.join(self.home, "runtime")
        for folder in (self.home, self.runtime):
            os.makedirs(folder, exist_ok=True)
            os.chmod(folder, 0o700)  # servers refuse a runtime folder that others may enter
        self.log = os.path.join(self.home, f"{self.name}.log")
        self.process = None

    def command(self):
        raise NotImplementedError

    def environment(self):
        """The test's environment without anything that names another server, in the daemon's own folders."""
        env = {name: value for name, value in os.environ.items()
               if not name.startswith(FOREIGN_PREFIXES) and name not in FOREIGN_NAMES}
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        return env

    def popen_options(self):
        return {}

    def wait_until_ready(self, deadline):
        pass

    def start(self, timeout=15):
        check(self.process is None or self.process.poll() is not None, f"{self.name} is already running")
        with open(self.log, "ab") as log:
            self.process = subprocess.Popen(self.command(), env=self.environment(), stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log, **daemon_options(), **self.popen_options())
        try:
            self.wait_until_ready(time.monotonic() + timeout)
        except BaseException:
            self.stop()
            raise

    def running(self):
        check(self.process.poll() is None,
              f"{self.name} ended at start-up: {self.process.returncode}; {self.output()[-400:]!r}")

    def stop(self):
        """Ends the daemon; a test may call it early, as a desktop that logs out does."""
        if self.process is not None:
            stop_daemon(self.process, self.grace)

    def output(self):
        with open(self.log, "rb") as log:
            return log.read()

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        if self.own_directory:
            shutil.rmtree(self.directory, ignore_errors=True)


class Daemons:
    """The daemons of one run, each started beside the ones before it, stopped in reverse order."""

    def __enter__(self):
        self.stack = contextlib.ExitStack()
        return self

    def start(self, daemon):
        return self.stack.enter_context(daemon)

    def __exit__(self, *exc):
        self.stack.close()


SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800


class XServer(Daemon):
    """A private Xvfb on a display number that it picks itself, so tests never collide."""

    name = "xvfb"
    grace = 10

    def command(self):
        return ["Xvfb", "-displayfd", str(self.write_end), "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
                "-nolisten", "tcp", "-noreset"]

    def popen_options(self):
        return dict(pass_fds=[self.write_end])

    def start(self, timeout=15):
        self.read_end, self.write_end = os.pipe()
        try:
            super().start(timeout)
        finally:
            os.close(self.read_end)
            if self.write_end is not None:
                os.close(self.write_end)

    def wait_until_ready(self, deadline):
        """Xvfb writes its display number once it accepts clients, and ends the line."""
        os.close(self.write_end)  # so that the pipe ends if Xvfb does
        self.write_end = None
        said = b""
        while not said.endswith(b"\n"):
            ready, _, _ = select.select([self.read_end], [], [], max(0.0, deadline - time.monotonic()))
            check(ready, "Xvfb did not report its display in time")
            piece = os.read(self.read_end, 64)
            check(piece, f"Xvfb ended before it reported its display: {self.output()[-300:]!r}")
            said += piece
        check(said.strip().isdigit(), f"Xvfb reported {said!r} as its display")
        self.display = ":" + said.strip().decode()

    def client_environment(self, base=None):
        """base (the test's environment by default) with DISPLAY naming this server."""
        return dict(os.environ if base is None else base, DISPLAY=self.display)


class WindowManager(Daemon):
    """openbox on a private X server with Debian's stock configuration, as a player's desktop has it."""

    name = "openbox"

    def __init__(self, xserver, directory=None):
        super().__init__(directory)
        self.x = xserver

    def command(self):
        return ["openbox", "--sm-disable"]

    def environment(self):
        return dict(super().environment(), DISPLAY=self.x.display)

    def wait_until_ready(self, deadline):
        """Waits for the window manager's check window, which openbox sets once it manages the screen."""
        env = self.environment()
        while time.monotonic() < deadline:
            self.running()
            root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                  capture_output=True, text=True, timeout=10).stdout
            found = re.search(r"window id # (0x[0-9a-f]+)", root)
            if found:
                name = subprocess.run(["xprop", "-id", found.group(1), "_NET_WM_NAME"], env=env,
                                      capture_output=True, text=True, timeout=10).stdout
                if '"Openbox"' in name:
                    return
            time.sleep(0.05)
        raise Failure("openbox never took over the screen")
