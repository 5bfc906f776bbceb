"""Wayland compositors for a test, each running its X programs through XWayland.

GNOME's mutter and weston run headless on a 1280 x 800 output, each in a
private runtime folder on the test's own session bus. Each starts XWayland
itself, rootless, on an X display that it picks; an X client reaches it through
the display and authority that the compositor reports, and through nothing
else. XWayland is the compositor's child, in its process group, and goes with
it.
"""

import ctypes
import glob
import os
import re
import signal
import subprocess
import time

from session_bus import private_environment, private_folder
from harness import SCREEN_HEIGHT, SCREEN_WIDTH, Failure, check, daemon_options, stop_daemon

START_LIMIT = 60  # seconds for the compositor and its XWayland to come up, on a loaded machine
PR_SET_CHILD_SUBREAPER = 36  # from <linux/prctl.h>


def adopt_orphans():
    """Makes the test the parent of what its daemons leave behind, so it can reap it."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1)


def reap(pids, grace=10):
    """Waits for these processes, the test's own by adoption, to end; SIGKILL after grace seconds."""
    deadline = time.monotonic() + grace
    for pid in pids:
        while True:
            try:
                if os.waitpid(pid, os.WNOHANG)[0] == pid:
                    break
            except ChildProcessError:  # not adopted: it ended before its parent
                break
            if time.monotonic() > deadline:
                os.kill(pid, signal.SIGKILL)
            time.sleep(0.02)


def _processes_in_group(group, zombies=False):
    """The processes of a process group, as (pid, command) pairs, read from /proc; ended ones too if zombies."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/comm") as comm:
                command = comm.read().strip()
        except OSError:
            continue
        if int(fields[2]) == group and (zombies or fields[0] != "Z"):
            found.append((int(pid), command))
    return found


class Compositor:
    """A Wayland compositor whose XWayland the test's X clients use; subclasses name the program."""

    name = None            # the program, as ps shows it
    wm_name = None         # the name on its window manager's check window
    display_line = None    # the pattern of the log line that names XWayland's display
    focuses_windows = True  # whether it gives the X focus to the window it shows

    def __init__(self, directory, bus):
        self.home = private_folder(directory, f"{self.name}-home")
        self.runtime = private_folder(directory, f"{self.name}-runtime")
        self.log = os.path.join(self.home, f"{self.name}.log")
        self.env = private_environment(self.home, self.runtime, bus.address)
        self.process = None
        self.display = None

    def command(self):
        raise NotImplementedError

    def authority(self):
        """The XWayland authority file that clients need, or None when XWayland asks for none."""
        return None

    def client_environment(self, base=None):
        """base (the compositor's own environment by default) with what an X client needs to reach
        this XWayland, and no other X server."""
        env = dict(self.env if base is None else base, DISPLAY=self.display)
        env.pop("XAUTHORITY", None)
        if self.authority():
            env["XAUTHORITY"] = self.authority()
        return env

    def __enter__(self):
        # weston ends without waiting for XWayland and its helper clients.
        adopt_orphans()
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(self.command(), env=self.env, cwd=self.home, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log, **daemon_options())
        try:
            self._wait_until_managing()
        except BaseException:
            self.stop()
            raise
        return self

    def _wait_until_managing(self):
        deadline = time.monotonic() + START_LIMIT
        while time.monotonic() < deadline:
            check(self.process.poll() is None,
                  f"{self.name} ended at start-up: {self.process.returncode}; {self.output()[-600:]!r}")
            if self.display is None:
                found = re.search(self.display_line, self.output())
                self.display = found and found.group(1).decode()
            elif self._window_manager_name() == self.wm_name:
                return
            time.sleep(0.1)
        raise Failure(f"{self.name} never managed an X display; it said {self.output()[-600:]!r}")

    def _window_manager_name(self):
        env = self.client_environment()
        root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                              text=True, timeout=20).stdout
        found = re.search(r"window id # (0x[0-9a-f]+)", root)
        if not found:
            return None
        name = subprocess.run(["xprop", "-id", found.group(1), "_NET_WM_NAME"], env=env, capture_output=True,
                              text=True, timeout=20).stdout
        found = re.search(r'= "(.*)"', name)
        return found and found.group(1)

    def remaining(self):
        """The processes of the compositor's group still running: itself, XWayland, anything they started."""
        return _processes_in_group(self.process.pid)

    def output(self):
        with open(self.log, "rb") as log:
            return log.read()

    def stop(self):
        """Ends the compositor and its XWayland; a test may call it early, as a session that ends does."""
        if self.process is not None:
            stop_daemon(self.process, grace=10)
            reap([pid for pid, _ in _processes_in_group(self.process.pid, zombies=True)])

    def __exit__(self, *exc):
        self.stop()


class Mutter(Compositor):
    """GNOME's compositor, as Debian's default desktop runs it, on a virtual monitor instead of a screen."""

    name = "mutter"
    wm_name = "Mutter"
    display_line = rb"Using public X11 display (:\d+)"

    def command(self):
        return ["mutter", "--headless", "--wayland", "--virtual-monitor", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}"]

    def authority(self):
        # mutter writes it into its runtime folder under a random name.
        found = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))
        return found[0] if found else None


class Weston(Compositor):
    """The reference compositor, headless."""

    name = "weston"
    wm_name = "Weston WM"
    display_line = rb"xserver listening on display (:\d+)"
    focuses_windows = False  # headless, its seat has no keyboard to focus

    def command(self):
        return ["weston", "--backend=headless-backend.so", f"--width={SCREEN_WIDTH}", f"--height={SCREEN_HEIGHT}",
                "--xwayland", "--socket=wayland-quellmarch", "--idle-time=0"]


COMPOSITORS = {"mutter": Mutter, "weston": Weston}
