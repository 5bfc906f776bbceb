#!/usr/bin/python3
"""End-to-end tests of the sound output through a real sound server: PulseAudio, or PipeWire's
PulseAudio interface.

Usage: desktop_sound_tests.py CASE --server pulse|pipewire --capture WAVE_CAPTURE --fixtures DIR --sounds DIR
CASE is one of the names in CASES below. Each case starts its own server with a
null sink (PipeWire with WirePlumber and pipewire-pulse, on a session bus of
their own), plays sound files through the game's OpenAL code (wave_capture) on
OpenAL Soft's pulse backend, records the sink's monitor with parecord and reads
the cues back with the analysis of the wave-backend tests.
"""

import contextlib
import os
import subprocess
import sys
import tempfile

from quellmarch_tests.cases import Failure, check, main, required_options
from quellmarch_tests.daemons import SessionBus
from quellmarch_tests.sound import (GAME_CUES, MONO_CUE, STEREO_CUE, MonitorRecording, PipeWireServer, PulseServer,
                                    check_cue, check_mono_cue, check_stereo_sides)


def record(args, server, directory, *arguments):
    """Runs wave_capture against the server and returns the monitor's left and right samples."""
    recording = MonitorRecording(server, os.path.join(directory, f"recording-{len(os.listdir(directory))}.raw"))
    with recording:
        result = subprocess.run([args.capture, *arguments], cwd=directory, env=server.client_environment(),
                                capture_output=True, timeout=60)
    check(result.returncode == 0, f"wave_capture {arguments}: status {result.returncode}, "
                                  f"stderr: {result.stderr.decode(errors='replace')[:400]}")
    return recording.channels()


def case_mono_cue(args, server, directory):
    check_mono_cue(*record(args, server, directory, "once", os.path.join(args.fixtures, MONO_CUE)))


def case_stereo_sides(args, server, directory):
    check_stereo_sides(*record(args, server, directory, "once", os.path.join(args.fixtures, STEREO_CUE)))


def case_game_cues(args, server, directory):
    for name in GAME_CUES:
        path = os.path.join(args.sounds, name)
        check_cue(name, path, lambda: record(args, server, directory, "once", path))


CASES = {
    "mono_cue": case_mono_cue,
    "stereo_sides": case_stereo_sides,
    "game_cues": case_game_cues,
}


@contextlib.contextmanager
def pipewire(directory):
    with SessionBus(directory) as bus, PipeWireServer(directory, bus) as server:
        yield server


SERVERS = {"pulse": PulseServer, "pipewire": pipewire}


def run(args):
    args.capture, args.fixtures, args.sounds = map(os.path.abspath, (args.capture, args.fixtures, args.sounds))
    with tempfile.TemporaryDirectory(prefix=f"qm_{args.server}_sound_") as directory, \
            SERVERS[args.server](directory) as server:
        try:
            CASES[args.case](args, server, directory)
        except Failure:
            print(f"the sound server said: {server.output()[-600:]!r}")
            raise


if __name__ == "__main__":
    sys.exit(main(lambda server: CASES, run, required_options("--capture", "--fixtures", "--sounds"),
                  select=("--server", sorted(SERVERS))))
