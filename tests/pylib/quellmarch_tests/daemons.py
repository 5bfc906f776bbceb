"""Every server a test starts, through one Daemon, in one clean environment.

A daemon (an X server, a window manager, a session bus, a compositor, a sound
server, Wine's server) starts as the test's own user, in a home and runtime
folder of its own and a process group of its own, and dies with the test;
Daemons starts several beside one another and stops them in reverse order.
"""

import contextlib
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

from quellmarch_tests.cases import check

PR_SET_PDEATHSIG = 1  # from <linux/prctl.h>
PR_SET_CHILD_SUBREAPER = 36
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800

# Whatever in the test's own environment could name another server, session,
# desktop, configuration or Wine installation.
FOREIGN_PREFIXES = ("XDG_", "DBUS_", "PULSE_", "PIPEWIRE_", "WIREPLUMBER_", "ALSOFT_", "WAYLAND_", "GNOME_",
                    "MUTTER_", "WESTON_", "GSETTINGS_", "GIO_", "GDK_", "WINE")
FOREIGN_NAMES = ("DISPLAY", "XAUTHORITY", "HOME", "SESSION_MANAGER")


def clean_environment(**settings):
    """The test's environment without anything that names another server or session, plus settings."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith(FOREIGN_PREFIXES) and name not in FOREIGN_NAMES}
    env.update(settings)
    return env


def private_folder(*parts):
    """A folder that only the test's user may enter, as XDG_RUNTIME_DIR must be."""
    path = os.path.join(*parts)
    os.makedirs(path, exist_ok=True)
    os.chmod(path, 0o700)
    return path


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


def adopt_orphans():
    """Makes the test the parent of what its children leave behind, so it can wait for it."""
    check(ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1) == 0, "prctl failed")


def stop_process(process, grace=5):
    """SIGTERM to the process's group, SIGKILL if it has not ended within grace seconds."""
    if process.poll() is None:
        _signal_group(process, signal.SIGTERM)
        try:
            process.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            _signal_group(process, signal.SIGKILL)
    process.wait()


def _signal_group(process, number):
    with contextlib.suppress(ProcessLookupError):
        os.killpg(process.pid, number)


def wait_until(ready, timeout, what, still_running=lambda: None, pause=0.05):
    """Waits until ready() gives something true and returns it; still_running() may fail meanwhile."""
    deadline = time.monotonic() + timeout
    while True:
        still_running()
        found = ready()
        if found:
            return found
        check(time.monotonic() < deadline, f"{what} (waited {timeout} s)")
        time.sleep(pause)


def _stat_and_name(folder):
    """The fields of a process's or thread's stat after its name, and its name; None once it has ended."""
    try:
        with open(f"{folder}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        with open(f"{folder}/comm") as comm:
            return fields, comm.read().strip()
    except OSError:
        return None


def processes_in_group(group, zombies=False):
    """The processes of a process group, as (pid, command) pairs, read from /proc; ended ones too if zombies."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        read = _stat_and_name(f"/proc/{pid}")
        if read and int(read[0][2]) == group and (zombies or read[0][0] != "Z"):
            found.append((int(pid), read[1]))
    return found


def thread_cpu_seconds(group):
    """The name of each thread of a process group's running processes and the processor time, user and system,
    that it has used, by (process id, thread id)."""
    found = {}
    for pid, _ in processes_in_group(group):
        try:
            threads = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue  # ended since it was listed
        for thread in threads:
            read = _stat_and_name(f"/proc/{pid}/task/{thread}")
            if read:
                fields, name = read
                found[(pid, int(thread))] = name, (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return found


def group_cpu_seconds(group):
    """The processor time, user and system, that the running processes of a process group have used, their
    ended threads' included."""
    ticks = 0
    for pid, _ in processes_in_group(group):
        read = _stat_and_name(f"/proc/{pid}")
        if read:
            ticks += int(read[0][11]) + int(read[0][12])
    return ticks / os.sysconf("SC_CLK_TCK")


class Daemon:
    """A server that one test starts and stops, with a home, a runtime folder and a log of its own.

    A subclass names its `command()`, may add to `environment()` and waits in
    `wait_until_ready(deadline)` until it answers; `running()` fails once it has
    ended. Without a folder, the daemon makes one and removes it. Daemons that
    share a home (PipeWire's three) pass it; bus is a SessionBus to register on,
    or None for a bus that does not exist."""

    name = "daemon"
    grace = 5          # seconds between SIGTERM and SIGKILL at the stop
    start_limit = 15   # seconds to answer once started

    def __init__(self, directory=None, bus=None, home=None):
        self.own_directory = directory is None
        self.directory = tempfile.mkdtemp(prefix=f"qm_{self.name}_") if directory is None else directory
        self.home = private_folder(home or os.path.join(self.directory, f"{self.name}-home"))
        self.runtime = private_folder(self.home, "runtime")
        self.bus = bus
        self.log = os.path.join(self.home, f"{self.name}.log")
        self.process = None

    def command(self):
        raise NotImplementedError

    def environment(self):
        """The clean environment in the daemon's own folders, on its bus or on none."""
        bus = self.bus.address if self.bus else "unix:path=" + os.path.join(self.home, "no-bus")
        return clean_environment(
            HOME=self.home, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
            XDG_STATE_HOME=os.path.join(self.home, "state"), XDG_DATA_HOME=os.path.join(self.home, "data"),
            XDG_CACHE_HOME=os.path.join(self.home, "cache"), DBUS_SESSION_BUS_ADDRESS=bus,
            DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(self.home, "no-system-bus"),
            # Settings in memory: dconf would need its own service on the bus.
            GSETTINGS_BACKEND="memory")

    def popen_options(self):
        return {}

    def wait_until_ready(self, deadline):
        pass

    def start(self):
        check(not self.is_running(), f"{self.name} is already running")
        with open(self.log, "ab") as log:
            self.process = subprocess.Popen(self.command(), env=self.environment(), cwd=self.home,
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True,
                                            preexec_fn=dies_with_test(), **self.popen_options())
        try:
            self.wait_until_ready(time.monotonic() + self.start_limit)
        except BaseException:
            self.stop()
            raise

    def wait_for(self, ready, what, deadline):
        """Waits until ready() gives something true, failing if the daemon ends meanwhile."""
        return wait_until(ready, max(0.0, deadline - time.monotonic()), f"{self.name}: {what}", self.running)

    def is_running(self):
        return self.process is not None and self.process.poll() is None

    def running(self):
        check(self.process.poll() is None,
              f"{self.name} ended: status {self.process.returncode}; {self.output()[-400:]!r}")

    def kill(self, number):
        """Ends the daemon with a signal, as a crash (SIGKILL) or an orderly end (SIGTERM) does."""
        self.process.send_signal(number)
        self.process.wait(timeout=10)

    def stop(self):
        """Ends the daemon; a test may call it early, as a desktop that logs out does."""
        if self.process is not None:
            stop_process(self.process, self.grace)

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


def window_manager_name(env):
    """The name on the window manager's check window of the X display in env, or None."""
    root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                          text=True, timeout=20).stdout
    found = re.search(r"window id # (0x[0-9a-f]+)", root)
    if not found:
        return None
    name = subprocess.run(["xprop", "-id", found.group(1), "_NET_WM_NAME"], env=env, capture_output=True,
                          text=True, timeout=20).stdout
    found = re.search(r'= "(.*)"', name)
    return found and found.group(1)


class XServer(Daemon):
    """A private Xvfb on a display number that it picks itself, so tests never collide."""

    name = "xvfb"
    grace = 10

    def __init__(self, directory=None, size=(SCREEN_WIDTH, SCREEN_HEIGHT)):
        super().__init__(directory)
        self.size = size

    def command(self):
        return ["Xvfb", "-displayfd", str(self.write_end), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
                "-nolisten", "tcp", "-noreset"]

    def popen_options(self):
        return dict(pass_fds=[self.write_end])

    def start(self):
        self.read_end, self.write_end = os.pipe()
        try:
            super().start()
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
        self.wait_for(lambda: window_manager_name(self.environment()) == "Openbox", "never took over the screen",
                      deadline)


# No <servicedir>: a daemon asking for a service finds none to start.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionBus(Daemon):
    """dbus-daemon on a socket in its own folder, serving only the daemons the test starts:
    it activates no services, so nothing starts on it that the test did not start itself."""

    name = "dbus"

    def __init__(self, directory=None):
        super().__init__(directory)
        self.socket = os.path.join(self.home, "bus")
        self.address = "unix:path=" + self.socket
        self.config = os.path.join(self.home, "bus.conf")
        with open(self.config, "w") as config:
            config.write(BUS_CONFIG.format(socket=self.socket))

    def command(self):
        return ["dbus-daemon", f"--config-file={self.config}", "--nofork", "--nopidfile"]

    def wait_until_ready(self, deadline):
        self.wait_for(lambda: os.path.exists(self.socket), "never listened", deadline)
