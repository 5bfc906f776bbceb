"""A private D-Bus session bus for a test's desktop daemons, and the environment they run in.

The bus serves only the daemons that the test starts: it listens on a socket in
the test's own folder and activates no services, so nothing starts on it that
the test did not start itself. The environment given to each daemon names this
bus, a system bus that does not exist, and private home, config, state and
runtime folders, so no daemon reaches the user's session, the machine's
system bus or another test's files.
"""

import os
import subprocess

from harness import Failure, daemon_options, stop_daemon

# Whatever in the test's own environment could name another server, session or config.
FOREIGN_PREFIXES = ("PULSE_", "ALSOFT_", "XDG_", "DBUS_", "PIPEWIRE_", "WAYLAND_", "WIREPLUMBER_", "GNOME_",
                    "MUTTER_", "GSETTINGS_", "GIO_", "GDK_", "WESTON_")
FOREIGN_NAMES = ("DISPLAY", "XAUTHORITY", "HOME", "SESSION_MANAGER")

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


def private_folder(*parts):
    """A folder that only the test's user may enter, as XDG_RUNTIME_DIR must be."""
    path = os.path.join(*parts)
    os.makedirs(path, exist_ok=True)
    os.chmod(path, 0o700)
    return path


def private_environment(home, runtime, bus_address):
    """The test's environment without anything foreign, with private folders and the given bus."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith(FOREIGN_PREFIXES) and name not in FOREIGN_NAMES}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_STATE_HOME=os.path.join(home, "state"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), DBUS_SESSION_BUS_ADDRESS=bus_address,
               DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(home, "no-system-bus"),
               # Settings in memory: dconf would need its own service on the bus.
               GSETTINGS_BACKEND="memory")
    return env


class SessionBus:
    """dbus-daemon on a socket in directory, with no service to activate."""

    def __init__(self, directory):
        self.directory = private_folder(directory)
        self.socket = os.path.join(self.directory, "bus")
        self.address = "unix:path=" + self.socket
        self.config = os.path.join(self.directory, "bus.conf")
        self.log = os.path.join(self.directory, "dbus-daemon.log")
        self.process = None

    def __enter__(self):
        with open(self.config, "w") as config:
            config.write(BUS_CONFIG.format(socket=self.socket))
        env = private_environment(self.directory, self.directory, self.address)
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                ["dbus-daemon", f"--config-file={self.config}", "--nofork", "--nopidfile", "--print-address"],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, **daemon_options())
        # It prints its address once it listens.
        address = self.process.stdout.readline().decode().strip()
        self.process.stdout.close()
        if not address.startswith(self.address):
            self.stop()
            raise Failure(f"dbus-daemon did not start: {address!r}; {self.output()[-300:]!r}")
        return self

    def output(self):
        with open(self.log, "rb") as log:
            return log.read()

    def stop(self):
        if self.process is not None:
            stop_daemon(self.process)

    def __exit__(self, *exc):
        self.stop()
