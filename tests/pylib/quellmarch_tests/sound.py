"""Sound servers for a test, recordings of what reaches their speakers, and the analysis of cues.

PulseAudio, or PipeWire with WirePlumber and pipewire-pulse, runs as the test's
own user with a null sink named "out"; every folder it uses, its socket and its
cookie lie under the test's folder. Clients get an environment that names this
socket and forbids autospawn, so no test ever reaches, or starts, a server it
did not start itself. The same clients and recordings work on both.
"""

import array
import math
import os
import re
import subprocess
import sys
import time

from quellmarch_tests.cases import Failure, check
from quellmarch_tests.daemons import Daemon, dies_with_test, private_folder, stop_process, wait_until

RATE = 44100
SINK = "out"
CAUGHT_UP_USEC = 50_000
WINDOW = 441                  # 10 ms
SOUNDING = 1000.0             # RMS of a 10 ms window that holds a cue, on a 16-bit scale
SILENT = 5.0                  # RMS of a 10 ms window that holds nothing but digital silence
LENGTH_SLACK = 2 * WINDOW     # samples by which the sounding length may differ from the file's
PITCH_SLACK = 0.03            # relative difference allowed in the rate of zero crossings
GAME_CUES = ("sun.ogg", "incl.ogg", "wh.ogg", "ewh.ogg")
MONO_CUE = "long_22050_mono.ogg"
STEREO_CUE = "sides_44100_stereo.ogg"


class PulseControl:
    """What the tests ask of a server with the PulseAudio interface, through pactl; needs client_environment()."""

    def pactl(self, *arguments, check_status=True):
        result = subprocess.run(["pactl", *arguments], env=self.client_environment(), capture_output=True,
                                text=True, timeout=10)
        if check_status:
            check(result.returncode == 0, f"pactl {' '.join(arguments)}: {result.stderr.strip()}")
        return result.stdout

    def has_sink(self):
        return f"Default Sink: {SINK}" in self.pactl("info", check_status=False)

    def sink_inputs(self):
        """The playback streams on the server, one line each: the game's OpenAL Soft device is one."""
        return self.pactl("list", "sink-inputs", "short").splitlines()

    def sink_latency_usec(self):
        """How far ahead of the clock the sink has rendered, as pactl reports it; None if it reports nothing."""
        found = re.search(r"^\s*Latency: (\d+) usec", self.pactl("list", "sinks"), re.MULTILINE)
        return int(found.group(1)) if found else None

    def pulse_client_environment(self, env, **settings):
        """env, through OpenAL Soft's pulse backend, to this server only."""
        client_config = os.path.join(env["HOME"], "client.conf")
        with open(client_config, "w") as config:
            config.write("autospawn = no\n")
        return dict(env, PULSE_SERVER="unix:" + os.path.join(env["XDG_RUNTIME_DIR"], "pulse", "native"),
                    PULSE_CLIENTCONFIG=client_config, ALSOFT_DRIVERS="pulse", **settings)


class PulseServer(PulseControl, Daemon):
    """pulseaudio --daemonize=no with only module-native-protocol-unix and module-null-sink."""

    name = "pulse"

    def command(self):
        return ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-n",
                "-L", "module-native-protocol-unix", "-L", f"module-null-sink sink_name={SINK}",
                "--log-target=stderr"]

    def environment(self):
        return dict(super().environment(), PULSE_STATE_PATH=os.path.join(self.home, "state"))

    def client_environment(self):
        env = self.environment()
        return self.pulse_client_environment(env, PULSE_COOKIE=os.path.join(env["XDG_CONFIG_HOME"], "pulse", "cookie"))

    def wait_until_ready(self, deadline):
        self.wait_for(self.has_sink, "never answered with its sink", deadline)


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
PIPEWIRE_CONFIG = {
    "pipewire.conf.d/null-sink.conf": NULL_SINK % SINK,
    "pipewire.conf.d/quantum.conf": f"context.properties = {{ default.clock.min-quantum = {QUANTUM} }}\n",
    "pipewire-pulse.conf.d/quantum.conf": f"""pulse.properties = {{
    pulse.min.req = {QUANTUM}/48000
    pulse.min.frag = {QUANTUM}/48000
    pulse.min.quantum = {QUANTUM}/48000
}}
""",
}


class PipeWirePart(Daemon):
    """One of PipeWire's three daemons, named by its program, in the home they share."""

    start_limit = 30  # on a loaded machine

    def __init__(self, name, directory, bus, home, ready):
        self.name, self.ready = name, ready
        super().__init__(directory, bus, home)

    def command(self):
        return [self.name]

    def wait_until_ready(self, deadline):
        self.wait_for(self.ready, "never answered", deadline)


class PipeWireServer(PulseControl):
    """pipewire, wireplumber and pipewire-pulse on the given session bus; the same calls as PulseServer."""

    def __init__(self, directory, bus):
        home = private_folder(directory, "pipewire-home")
        for name, text in PIPEWIRE_CONFIG.items():
            path = os.path.join(home, "config", "pipewire", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as config:
                config.write(text)
        pipewire = PipeWirePart("pipewire", directory, bus, home,
                                lambda: os.path.exists(os.path.join(pipewire.runtime, "pipewire-0")))
        self.parts = [pipewire, PipeWirePart("wireplumber", directory, bus, home, lambda: True),
                      PipeWirePart("pipewire-pulse", directory, bus, home, self.has_sink)]

    def client_environment(self):
        return self.pulse_client_environment(self.parts[0].environment())

    def start(self):
        """Starts whichever of the three is not running, in order, each once the one before answers."""
        try:
            for part in self.parts:
                if not part.is_running():
                    part.start()
        except BaseException:
            self.stop()
            raise

    def kill(self, number):
        """Ends pipewire-pulse, the part that the game talks to, with a signal; PipeWire itself runs on."""
        self.parts[-1].kill(number)

    def stop(self):
        for part in reversed(self.parts):
            part.stop()

    def output(self):
        return b"".join(part.output() for part in self.parts if os.path.exists(part.log))

    def check_is_pipewire(self):
        """The PulseAudio interface is PipeWire's, not a PulseAudio that happened to be started instead."""
        info = self.pactl("info")
        check("(on PipeWire " in info, f"the sound server is not PipeWire: {info!r}")

    def __enter__(self):
        self.start()
        self.check_is_pipewire()
        return self

    def __exit__(self, *exc):
        self.stop()


# ---------------------------------------------------------------- recordings

def samples_of(raw):
    """16-bit little-endian samples as an array."""
    samples = array.array("h")
    samples.frombytes(raw)
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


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
            stderr=self.log, start_new_session=True, preexec_fn=dies_with_test())
        try:
            wait_until(lambda: self.server.pactl("list", "source-outputs", "short").strip(), 10,
                       "parecord never connected", self._recording)
            if self.wait_for_sink:
                self._wait_until_sink_caught_up()
        except BaseException:
            stop_process(self.process)
            self.log.close()
            raise
        return self

    def _recording(self):
        if self.process.poll() is not None:
            self.log.close()
            with open(self.log.name, "rb") as log:
                raise Failure(f"parecord ended: {log.read()[:300]!r}")

    def _wait_until_sink_caught_up(self):
        """Waits until the sink has played out the silence it rendered ahead while nobody asked for low latency.

        With no client asking for a latency, the null sink renders up to two
        seconds ahead; the recorder's 10 ms takes effect only for what comes
        after that. A stream that starts before then is heard that much later,
        and what it queued is dropped if it disconnects first."""
        def caught_up():
            latency = self.server.sink_latency_usec()
            return latency is not None and latency <= CAUGHT_UP_USEC
        wait_until(caught_up, 10, f"the sink still renders {self.server.sink_latency_usec()} µs ahead")

    def __exit__(self, *exc):
        # The idle sink hands its monitor the tail of a cue a moment after it ends.
        time.sleep(0.5)
        stop_process(self.process)  # parecord ends its file cleanly on SIGTERM
        self.log.close()

    def channels(self):
        """The recorded left and right samples."""
        with open(self.path, "rb") as raw:
            samples = samples_of(raw.read())
        return samples[0::2], samples[1::2]


# ---------------------------------------------------------------- analysis

def rms(samples, start, end):
    part = samples[max(start, 0):max(end, 0)]
    return math.sqrt(sum(s * s for s in part) / len(part)) if part else 0.0


def sounding_windows(left, right):
    """Indices of the 10 ms windows in which either channel sounds."""
    count = len(left) // WINDOW
    return [w for w in range(count)
            if max(rms(left, w * WINDOW, (w + 1) * WINDOW), rms(right, w * WINDOW, (w + 1) * WINDOW)) > SOUNDING]


def zero_crossings(samples):
    return sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))


def sounding_span(left, right):
    windows = sounding_windows(left, right)
    check(windows, f"the capture is silent: {len(left)} frames, peak {max(map(abs, left), default=0)}")
    return windows[0] * WINDOW, (windows[-1] + 1) * WINDOW


def check_mono_cue(left, right):
    """1 s of a 330 Hz tone at 22 050 Hz: after the conversion it keeps its pitch and its length,
    and a mono sound sits in the centre."""
    start, end = sounding_span(left, right)
    seconds = (end - start) / RATE
    check(0.95 <= seconds <= 1.05, f"the cue sounds for {seconds:.3f} s, expected 1 s")
    body = (start + RATE // 10, start + RATE * 8 // 10)
    l, r = rms(left, *body), rms(right, *body)
    check(l > 3000 and r > 3000, f"the cue is faint: RMS left {l:.0f}, right {r:.0f}")
    check(0.9 < l / r < 1.1, f"a mono cue off centre: RMS left {l:.0f}, right {r:.0f}")
    hz = zero_crossings(left[body[0]:body[1]]) / 2 / ((body[1] - body[0]) / RATE)
    check(abs(hz - 330) < 5, f"the tone comes out at {hz:.1f} Hz, expected 330 Hz")


def check_stereo_sides(left, right):
    """The fixture's left channel sounds for its first 0.2 s, its right for the next 0.2 s."""
    start, end = sounding_span(left, right)
    seconds = (end - start) / RATE
    check(0.37 <= seconds <= 0.43, f"the cue sounds for {seconds:.3f} s, expected 0.4 s")
    first = (start + RATE // 50, start + RATE * 18 // 100)
    second = (start + RATE * 22 // 100, start + RATE * 38 // 100)
    l1, r1, l2, r2 = rms(left, *first), rms(right, *first), rms(left, *second), rms(right, *second)
    report = f"RMS first half L {l1:.0f} R {r1:.0f}, second half L {l2:.0f} R {r2:.0f}"
    check(l1 > 3000 and l1 > 10 * r1, f"the left channel does not come out on the left: {report}")
    check(r2 > 3000 and r2 > 10 * l2, f"the right channel does not come out on the right: {report}")


def decoded(path):
    """The file as sox decodes it: mono 16-bit samples at 44 100 Hz, the reference for the recording."""
    return samples_of(subprocess.run(["sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "1",
                                      "-r", str(RATE), "-"], capture_output=True, check=True).stdout)


def window_levels(samples):
    return [rms(samples, w * WINDOW, (w + 1) * WINDOW) for w in range(len(samples) // WINDOW)]


def sounding_part(samples, gain):
    """The stretch from the first to the last 10 ms window above the sounding level, scaled by gain."""
    windows = [w for w, level in enumerate(window_levels(samples)) if level > SOUNDING * gain]
    check(windows, "nothing sounds")
    return samples[windows[0] * WINDOW:(windows[-1] + 1) * WINDOW]


def crossing_rate(samples):
    return zero_crossings(samples) / len(samples)


def gain_of(recorded, reference):
    return max(window_levels(recorded)) / max(window_levels(reference))


def dropout_windows(recorded, reference):
    """How many more 10 ms windows of digital silence the recording's sounding part holds than the file's:
    stretches where the player wrote nothing."""
    def silent(samples, gain):
        return sum(1 for level in window_levels(sounding_part(samples, gain)) if level < SILENT)
    return silent(recorded, gain_of(recorded, reference)) - silent(reference, 1.0)


def check_cue_like_file(name, left, right, reference):
    """The recording holds the file at its length and pitch, in the centre, at a steady gain."""
    gain = gain_of(left, reference)
    check(0.3 < gain < 1.5, f"{name}: comes out at {gain:.2f} times its own level")
    heard, wanted = sounding_part(left, gain), sounding_part(reference, 1.0)
    check(abs(len(heard) - len(wanted)) <= LENGTH_SLACK,
          f"{name}: sounds for {len(heard) / RATE:.3f} s, the file for {len(wanted) / RATE:.3f} s")
    pitch = crossing_rate(heard) / crossing_rate(wanted)
    check(abs(pitch - 1) <= PITCH_SLACK, f"{name}: zero crossings at {pitch:.3f} times the file's rate")
    sides = sum(map(abs, left)) / max(1, sum(map(abs, right)))
    check(0.9 < sides < 1.1, f"{name}: a mono cue off centre, left at {sides:.2f} times the right")
    print(f"{name}: {len(heard) / RATE:.3f} s (file {len(wanted) / RATE:.3f} s), "
          f"pitch {pitch:.3f}, gain {gain:.2f}")


def check_cue(name, path, play, retake_dropouts=False):
    """play() records the file at path as the game plays it; the recording holds it as the file does.

    With retake_dropouts, a recording with digital silence inside the cue is
    taken once more: Wine's audio writes silence into the stream whenever its
    process goes without the CPU for some tens of milliseconds, as it can on a
    busy machine. This is the one retake of a cue; a cue that the game plays
    wrongly fails either way."""
    reference = decoded(path)
    channels = play()
    dropped = dropout_windows(channels[0], reference) if retake_dropouts else 0
    if dropped > 0:
        print(f"{name}: {dropped * 10} ms of digital silence inside the cue, the player went without the CPU; "
              f"playing it once more")
        channels = play()
    check_cue_like_file(name, *channels, reference)
