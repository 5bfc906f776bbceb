"""A private PulseAudio for a test, and a recording of what reaches its speakers.

The server runs as the test's own user with nothing but its native socket and a
null sink named "out"; every folder it uses, its socket and its cookie lie under
the test's temporary folder. Clients get an environment that names this socket
and forbids autospawn, so no test ever reaches, or starts, a server it did not
start itself.
"""

import array
import os
import re
import subprocess
import sys
import time

from harness import Daemon, Failure, check, daemon_options, stop_daemon

RATE = 44100
SINK = "out"
CAUGHT_UP_USEC = 50_000


class PulseControl:
    """What the tests ask of a server with the PulseAudio interface, through pactl; needs client_environment()."""

    def pactl(self, *arguments, check_status=True):
        result = subprocess.run(["pactl", *arguments], env=self.client_environment(), capture_output=True,
                                text=True, timeout=10)
        if check_status:
            check(result.returncode == 0, f"pactl {' '.join(arguments)}: {result.stderr.strip()}")
        return result.stdout

    def sink_inputs(self):
        """The playback streams on the server, one line each: the game's OpenAL Soft device is one."""
        return self.pactl("list", "sink-inputs", "short").splitlines()

    def sink_latency_usec(self):
        """How far ahead of the clock the sink has rendered, as pactl reports it; None if it reports nothing."""
        found = re.search(r"^\s*Latency: (\d+) usec", self.pactl("list", "sinks"), re.MULTILINE)
        return int(found.group(1)) if found else None


class PulseServer(PulseControl, Daemon):
    """pulseaudio --daemonize=no with only module-native-protocol-unix and module-null-sink."""

    name = "pulse"

    def __init__(self, directory=None):
        super().__init__(directory)
        self.client_config = os.path.join(self.home, "client.conf")
        with open(self.client_config, "w") as config:
            config.write("autospawn = no\n")
        self.socket = os.path.join(self.runtime, "pulse", "native")

    def command(self):
        return ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n",
                "-L", "module-native-protocol-unix", "-L", f"module-null-sink sink_name={SINK}",
                "--log-target=stderr"]

    def environment(self):
        env = super().environment()
        env.update(PULSE_STATE_PATH=os.path.join(self.home, "state"), PULSE_CLIENTCONFIG=self.client_config,
                   # A bus that does not exist: the server neither registers on a
                   # session bus nor autolaunches one.
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.home, "no-bus"))
        return env

    def client_environment(self):
        """An environment whose sound reaches this server only, through OpenAL Soft's pulse backend."""
        env = self.environment()
        env.update(PULSE_SERVER="unix:" + self.socket,
                   PULSE_COOKIE=os.path.join(env["XDG_CONFIG_HOME"], "pulse", "cookie"), ALSOFT_DRIVERS="pulse")
        return env

    def wait_until_ready(self, deadline):
        while time.monotonic() < deadline:
            self.running()
            info = self.pactl("info", check_status=False)
            if f"Default Sink: {SINK}" in info:
                return
            time.sleep(0.05)
        raise Failure("pulseaudio never answered")

    def kill(self, number):
        """Ends the server with a signal, as a crash (SIGKILL) or an orderly restart (SIGTERM) does."""
        self.process.send_signal(number)
        self.process.wait(timeout=10)


class MonitorRecording:
    """parecord of the null sink's monitor: the mix that the server would play, as 16-bit stereo."""

    def __init__(self, server, path, wait_for_sink=False):
        """wait_for_sink starts the recording only once the sink has played out what it rendered ahead:
        for a player whose stream lives only as long as its one cue, as Wine's does, which would
        otherwise end before the sink reaches its cue."""
        self.server, self.path, self.wait_for_sink = server, path, wait_for_sink

    def __enter__(self):
        self.log = open(self.path + ".log", "wb")
        # The monitor's default latency of seconds drops the first ~150 ms after
        # the idle sink wakes up, which is the start of a cue; 10 ms keeps it.
        self.process = subprocess.Popen(
            ["parecord", "--raw", "--latency-msec=10", "--format=s16le", f"--rate={RATE}", "--channels=2",
             "-d", f"{SINK}.monitor", self.path],
            env=self.server.client_environment(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=self.log, **daemon_options())
        try:
            self._wait_until_recording()
        except BaseException:
            stop_daemon(self.process)
            self.log.close()
            raise
        return self

    def _wait_until_recording(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.log.close()
                with open(self.log.name, "rb") as log:
                    raise Failure(f"parecord ended: {log.read()[:300]!r}")
            if self.server.pactl("list", "source-outputs", "short").strip():
                break
            time.sleep(0.05)
        else:
            raise Failure("parecord never connected")
        if self.wait_for_sink:
            self._wait_until_sink_caught_up(deadline)

    def _wait_until_sink_caught_up(self, deadline):
        """Waits until the sink has played out the silence it rendered ahead while nobody asked for low latency.

        With no client asking for a latency, the null sink renders up to two
        seconds ahead; the recorder's 10 ms takes effect only for what comes
        after that. A stream that starts before then is heard that much later,
        and what it queued is dropped if it disconnects first."""
        latency = None
        while time.monotonic() < deadline:
            latency = self.server.sink_latency_usec()
            if latency is not None and latency <= CAUGHT_UP_USEC:
                return
            time.sleep(0.05)
        raise Failure(f"the sink still renders {latency} µs ahead")

    def __exit__(self, *exc):
        # The idle sink hands its monitor the tail of a cue a moment after it ends.
        time.sleep(0.5)
        stop_daemon(self.process)  # parecord ends its file cleanly on SIGTERM
        self.log.close()

    def channels(self):
        """The recorded left and right samples."""
        samples = array.array("h")
        with open(self.path, "rb") as raw:
            samples.frombytes(raw.read())
        if sys.byteorder != "little":
            samples.byteswap()
        return samples[0::2], samples[1::2]
