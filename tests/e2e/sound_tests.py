#!/usr/bin/python3
"""End-to-end tests of the sound output.

Usage: sound_tests.py CASE --program QUELLMARCH --capture WAVE_CAPTURE --fixtures DIR
CASE is one of the names in CASES below. The start-up cases run the real game
without a display: it must end before it ever opens a window. The capture cases
run wave_capture under a configuration that selects OpenAL Soft's wave backend,
which mixes in real time into a file, and read the file back through sox.
"""

import os
import subprocess
import sys
import tempfile

from quellmarch_tests.cases import check, main, required_options
from quellmarch_tests.sound import (MONO_CUE, RATE, STEREO_CUE, check_mono_cue, check_stereo_sides, samples_of,
                                    sounding_span, sounding_windows)


def quiet_environment(**settings):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "ALSOFT_DRIVERS", "ALSOFT_CONF")}
    env.update(settings)
    return env


def run_game(program, directory, env):
    result = subprocess.run([program], cwd=directory, env=env, capture_output=True, timeout=60)
    return result.returncode, result.stderr.decode(errors="replace")


# ---------------------------------------------------------------- start-up statuses

def case_no_device(args, directory):
    # No backend has this name, so OpenAL Soft has no device to open.
    status, stderr = run_game(args.program, directory, quiet_environment(ALSOFT_DRIVERS="nosuch"))
    check(status == 111, f"exit status {status}, expected 111; stderr: {stderr}")


def case_no_context(args, directory):
    # The OSS backend opens whatever file its device key names; /dev/null opens,
    # so alcOpenDevice succeeds. alcCreateContext then sets the device up, the
    # OSS format ioctl fails on /dev/null ("Inappropriate ioctl for device"),
    # and OpenAL Soft 1.19.1 refuses the context with ALC_INVALID_DEVICE.
    config = os.path.join(directory, "no_context.conf")
    with open(config, "w") as f:
        f.write("[general]\ndrivers=oss\n[oss]\ndevice=/dev/null\n")
    status, stderr = run_game(args.program, directory, quiet_environment(ALSOFT_CONF=config))
    check(status == 222, f"exit status {status}, expected 222; stderr: {stderr}")


# ---------------------------------------------------------------- captures

def capture(args, directory, *arguments):
    """Runs wave_capture with the wave backend and returns the left and right samples."""
    wav = os.path.join(directory, "out.wav")
    config = os.path.join(directory, "wave.conf")
    with open(config, "w") as f:
        f.write(f"[general]\ndrivers=wave\nsample-type=int16\nchannels=stereo\nfrequency={RATE}\n"
                f"hrtf=false\n[wave]\nfile={wav}\n")
    result = subprocess.run([args.capture, *arguments], cwd=directory, env=quiet_environment(ALSOFT_CONF=config),
                            capture_output=True, timeout=60)
    check(result.returncode == 0, f"wave_capture {arguments}: status {result.returncode}, "
                                  f"stderr: {result.stderr.decode(errors='replace')}")
    # The header is WAVE_FORMAT_EXTENSIBLE, which Python's wave module refuses; sox reads it.
    info = subprocess.run(["soxi", wav], capture_output=True, text=True, check=True).stdout
    check("Channels       : 2" in info and f"Sample Rate    : {RATE}" in info and "16-bit" in info,
          f"unexpected capture format:\n{info}")
    raw = subprocess.run(["sox", wav, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"],
                         capture_output=True, check=True).stdout
    samples = samples_of(raw)
    return samples[0::2], samples[1::2]


def case_mono_cue(args, directory):
    check_mono_cue(*capture(args, directory, "once", os.path.join(args.fixtures, MONO_CUE)))


def case_stereo_sides(args, directory):
    check_stereo_sides(*capture(args, directory, "once", os.path.join(args.fixtures, STEREO_CUE)))


def case_loop_then_stop(args, directory):
    # A 30 ms blip repeating for 0.4 s, then stopped: sound for 0.4 s, then quiet to the end.
    left, right = capture(args, directory, "loop", os.path.join(args.fixtures, "blip_44100_mono.ogg"), "400")
    start, end = sounding_span(left, right)
    seconds = (end - start) / RATE
    # The stop comes after a real-time sleep, so a loaded machine may make it late.
    check(0.35 <= seconds <= 0.8, f"the looped blip sounds for {seconds:.3f} s, expected about 0.4 s")
    windows = sounding_windows(left, right)
    gaps = [b - a for a, b in zip(windows, windows[1:]) if b - a > 1]
    check(not gaps, f"the loop falls silent between repeats: gaps of {gaps} windows")
    quiet = (len(left) - end) / RATE
    check(quiet >= 0.3, f"only {quiet:.3f} s of quiet after the stop")


CASES = {
    "no_device": case_no_device,
    "no_context": case_no_context,
    "mono_cue": case_mono_cue,
    "stereo_sides": case_stereo_sides,
    "loop_then_stop": case_loop_then_stop,
}


def run(args):
    with tempfile.TemporaryDirectory(prefix="qm_sound_") as directory:
        CASES[args.case](args, directory)


if __name__ == "__main__":
    sys.exit(main(CASES, run, required_options("--program", "--capture", "--fixtures")))
