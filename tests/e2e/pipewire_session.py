"""A private PipeWire for a test, offering the PulseAudio interface that the game's sound uses.

pipewire, wireplumber and pipewire-pulse run as the test's own user in a private
runtime folder, on a session bus of their own, with a null sink named as
sound_server's PulseAudio names its own, so that the same clients and
recordings work on both. It answers at RUNTIME/pulse/native only; clients get
an environment that names that socket and forbids autospawn.
"""

import os
import subprocess
import time

from session_bus import SessionBus, private_environment, private_folder
from sound_server import SINK, PulseControl
from harness import check, daemon_options, stop_daemon

START_LIMIT = 30  # seconds for the three daemons to answer, on a loaded machine
DAEMONS = ("pipewire", "wireplumber", "pipewire-pulse")  # the order they start in

# A sink that plays to nowhere, like PulseAudio's module-null-sink; its monitor
# carries the mix. Read by pipewire from its configuration folder.
NULL_SINK = """context.objects = [
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = "%s" node.description = "Null output"
               media.class = Audio/Sink audio.position = [ FL FR ] } }
]
"""

# Buffers of 2048 frames at 48 kHz, 43 ms, whatever a client asks for. The
# game's stream asks for 512 and the recording for 10 ms, which PulseAudio
# pads out; PipeWire grants them, and without real-time scheduling on a busy
# machine it then misses cycles, each a gap in the recording that the analysis
# hears as a change of pitch.
QUANTUM = 2048
LARGER_BUFFERS = {
    "pipewire.conf.d/quantum.conf": f"context.properties = {{ default.clock.min-quantum = {QUANTUM} }}\n",
    "pipewire-pulse.conf.d/quantum.conf": f"""pulse.properties = {{
    pulse.min.req = {QUANTUM}/48000
    pulse.min.frag = {QUANTUM}/48000
    pulse.min.quantum = {QUANTUM}/48000
}}
""",
}


class PipeWireServer(PulseControl):
    """pipewire, wireplumber and pipewire-pulse; the same calls as sound_server.PulseServer."""

    def __init__(self, directory):
        self.home = private_folder(directory, "pipewire-home")
        self.runtime = private_folder(self.home, "runtime")
        self.bus = SessionBus(os.path.join(self.home, "bus"))
        for name, text in [("pipewire.conf.d/null-sink.conf", NULL_SINK % SINK), *LARGER_BUFFERS.items()]:
            path = os.path.join(self.home, "config", "pipewire", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as config:
                config.write(text)
        self.client_config = os.path.join(self.home, "client.conf")
        with open(self.client_config, "w") as config:
            config.write("autospawn = no\n")
        self.socket = os.path.join(self.runtime, "pulse", "native")
        self.processes = {}

    def _own_environment(self):
        return private_environment(self.home, self.runtime, self.bus.address)

    def client_environment(self):
        """An environment whose sound reaches this server only, through OpenAL Soft's pulse backend."""
        env = self._own_environment()
        env.update(PULSE_SERVER="unix:" + self.socket, PULSE_CLIENTCONFIG=self.client_config,
                   ALSOFT_DRIVERS="pulse")
        return env

    def _running(self, name):
        process = self.processes.get(name)
        return process is not None and process.poll() is None

    def start(self):
        """Starts whichever of the bus and the three daemons is not running, and waits until it answers."""
        if self.bus.process is None:
            self.bus.__enter__()
        try:
            for name in DAEMONS:
                if not self._running(name):
                    self._start(name)
                    if name == "pipewire":
                        self._wait_for(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), name)
            self._wait_for(lambda: f"Default Sink: {SINK}" in self.pactl("info", check_status=False),
                           "pipewire-pulse with its sink")
        except BaseException:
            self.stop()
            raise

    def _start(self, name):
        with open(self._log(name), "ab") as log:
            self.processes[name] = subprocess.Popen([name], env=self._own_environment(), cwd=self.home,
                                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                                    **daemon_options())

    def _wait_for(self, ready, what):
        deadline = time.monotonic() + START_LIMIT
        while not ready():
            for name, process in self.processes.items():
                check(process.poll() is None, f"{name} ended at start-up: {process.returncode}; "
                                              f"{self.output(name)[-400:]!r}")
            check(time.monotonic() < deadline, f"{what} never answered; {self.output()[-600:]!r}")
            time.sleep(0.05)

    def kill(self, number):
        """Ends pipewire-pulse, the part that the game talks to, with a signal; PipeWire itself runs on."""
        process = self.processes["pipewire-pulse"]
        process.send_signal(number)
        process.wait(timeout=10)

    def stop(self):
        for name in reversed(DAEMONS):
            if name in self.processes:
                stop_daemon(self.processes[name])
        self.bus.stop()

    def _log(self, name):
        return os.path.join(self.home, f"{name}.log")

    def output(self, name=None):
        """What the daemons said: the one named, or all three."""
        said = b""
        for daemon in [name] if name else DAEMONS:
            if os.path.exists(self._log(daemon)):
                with open(self._log(daemon), "rb") as log:
                    said += log.read()
        return said

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()


def check_answers_as_pipewire(server):
    """The PulseAudio interface is PipeWire's, not a PulseAudio that happened to be started instead."""
    info = server.pactl("info")
    check("(on PipeWire " in info, f"the sound server is not PipeWire: {info!r}")
    return info
