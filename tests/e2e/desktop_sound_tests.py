#!/usr/bin/python3
"""End-to-end tests of the sound output through a real sound server.

Usage: desktop_sound_tests.py CASE --capture WAVE_CAPTURE --fixtures DIR --sounds DIR
CASE is one of the names in CASES below. Each case starts its own PulseAudio
with a null sink, plays sound files through the game's OpenAL code
(wave_capture) on OpenAL Soft's pulse backend, records the sink's monitor with
parecord and reads the cues back with the analysis of the wave-backend tests.
"""

import array
import os
import subprocess
import sys
import tempfile

import sound_tests
from sound_server import RATE, MonitorRecording, PulseServer
from harness import Failure, check, main, required_options

WINDOW = sound_tests.WINDOW
GAME_CUES = ("sun.ogg", "incl.ogg", "wh.ogg", "ewh.ogg")
LENGTH_SLACK = 2 * WINDOW     # samples by which the sounding length may differ from the file's
PITCH_SLACK = 0.03            # relative difference allowed in the rate of zero crossings
SILENT = 5.0                  # RMS of a 10 ms window that holds nothing but digital silence


SOUND_OPTIONS = required_options("--capture", "--fixtures", "--sounds")

def record(args, server, directory, *arguments):
    """Runs wave_capture against the server and returns the monitor's left and right samples."""
    recording = MonitorRecording(server, os.path.join(directory, f"recording-{len(os.listdir(directory))}.raw"))
    with recording:
        result = subprocess.run([args.capture, *arguments], cwd=directory, env=server.client_environment(),
                                capture_output=True, timeout=60)
    check(result.returncode == 0, f"wave_capture {arguments}: status {result.returncode}, "
                                  f"stderr: {result.stderr.decode(errors='replace')[:400]}")
    return recording.channels()


# ---------------------------------------------------------------- the game's own cues

def decoded(path):
    """The file as sox decodes it: mono 16-bit samples at 44 100 Hz, the reference for the recording."""
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "1",
                          "-r", str(RATE), "-"], capture_output=True, check=True).stdout
    samples = array.array("h")
    samples.frombytes(raw)
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def window_levels(samples):
    return [sound_tests.rms(samples, w * WINDOW, (w + 1) * WINDOW) for w in range(len(samples) // WINDOW)]


def sounding_part(samples, gain):
    """The stretch from the first to the last 10 ms window above the sounding level, scaled by gain."""
    windows = [w for w, level in enumerate(window_levels(samples)) if level > sound_tests.SOUNDING * gain]
    check(windows, "nothing sounds")
    return samples[windows[0] * WINDOW:(windows[-1] + 1) * WINDOW]


def crossing_rate(samples):
    return sound_tests.zero_crossings(samples) / len(samples)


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


# ---------------------------------------------------------------- the cases

def case_mono_cue(args, server, directory):
    sound_tests.check_mono_cue(*record(args, server, directory, "once",
                                       os.path.join(args.fixtures, sound_tests.MONO_CUE)))


def case_stereo_sides(args, server, directory):
    sound_tests.check_stereo_sides(*record(args, server, directory, "once",
                                           os.path.join(args.fixtures, sound_tests.STEREO_CUE)))


def case_game_cues(args, server, directory):
    for name in GAME_CUES:
        path = os.path.join(args.sounds, name)
        check_cue_like_file(name, *record(args, server, directory, "once", path), decoded(path))


CASES = {
    "mono_cue": case_mono_cue,
    "stereo_sides": case_stereo_sides,
    "game_cues": case_game_cues,
}


def run(args):
    args.capture, args.fixtures, args.sounds = map(os.path.abspath, (args.capture, args.fixtures, args.sounds))
    with tempfile.TemporaryDirectory(prefix="qm_desktop_sound_") as directory:
        server = PulseServer(directory)
        try:
            with server:
                CASES[args.case](args, server, directory)
        except Failure:
            print(f"pulseaudio said: {server.output()[-600:]!r}")
            raise


if __name__ == "__main__":
    sys.exit(main(CASES, run, SOUND_OPTIONS))
