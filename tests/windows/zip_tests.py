#!/usr/bin/python3
"""The Windows zip under Wine: unpacked into an empty folder and the game started from there.

Usage: zip_tests.py CASE --build BUILD_WINDOWS --prefix WINE_PREFIX --send-close SEND_CLOSE --repo REPOSITORY
CASE is one of the names in CASES below. Each case runs on Wine's desktop: a
private Xvfb with openbox and a private PulseAudio with a null sink, which the
game reaches through Wine's PulseAudio driver. The window cases are the desktop
cases that every desktop runs (quellmarch_tests.desktops), with the same
expected pages; the cues are played by the game's own sound code
(wave_capture.exe, cross-built beside the game) from the unpacked folder and
recorded from the sink's monitor, checked as on a Linux desktop.
"""

import os
import sys
import tempfile
import time

from quellmarch_tests.cases import check, main, required_options
from quellmarch_tests.desktops import cases_of, run_on
from quellmarch_tests.game import check_quiet, end_by_close_button, reach_play, steer_right
from quellmarch_tests.page import PageData
from quellmarch_tests.sound import GAME_CUES, MonitorRecording, check_cue
from quellmarch_tests.wine import (GAME, NO_AUDIO_OVERRIDES, START_SECONDS, WineDesktop, WineExe, WinePrefix,
                                   find_one, unpack_zip)

NON_ASCII_FOLDER = "Überfall"
CAPTURE = "wave_capture.exe"

# Sound files that the game cannot use, each in place of "sun.ogg", which the
# game opens at start-up: only the sun's cue may fall silent.
BROKEN_SOUNDS = {
    "missing": None,
    "empty": b"",
    "garbage": b"OggS" + bytes((17 * index + 5) % 256 for index in range(4000)),
}


def play(desktop, folder, name):
    """Plays the folder's file through wave_capture.exe, by its name, as the game does; status and recording."""
    recording = MonitorRecording(desktop.pulse, os.path.join(desktop.directory, f"recording-{name}-{time.time()}.raw"),
                                 wait_for_sink=True)
    with recording:
        result = desktop.prefix.wine(os.path.join(folder, CAPTURE), "once", name, cwd=folder,
                                     env=desktop.environment(), timeout=120)
    return result, recording.channels()


def play_cue(desktop, folder, name):
    """The recording of the cue, which wave_capture.exe played to its end."""
    result, channels = play(desktop, folder, name)
    check(result.returncode == 0, f"{CAPTURE} once {name}: status {result.returncode}, "
                                  f"stderr: {result.stderr.decode(errors='replace')[-400:]}")
    return channels


def check_cues(desktop, folder, names):
    for name in names:
        check_cue(name, os.path.join(folder, name), lambda: play_cue(desktop, folder, name), retake_dropouts=True)


def check_silent_cue(desktop, folder, name):
    result, (left, right) = play(desktop, folder, name)
    check(result.returncode == 1, f"{CAPTURE} once {name}: status {result.returncode}, expected 1 (not playable)")
    peak = max(map(abs, list(left) + list(right)), default=0)
    check(peak < 100, f"{name} cannot be used, yet something reached the sound server: peak {peak}")
    print(f"{name}: silent, as a file the game cannot use")


# ---------------------------------------------------------------- the zip's own cases

def case_no_audio_device(desktop, folder, args, data):
    """With Wine's audio drivers off there is no device: status 111, before any window shows."""
    result = desktop.prefix.wine(os.path.join(folder, GAME), cwd=folder, env=desktop.environment(NO_AUDIO_OVERRIDES),
                                 timeout=START_SECONDS)
    check(result.returncode == 111, f"exit status {result.returncode}, expected 111; "
                                    f"stderr: {result.stderr.decode(errors='replace')[-400:]}")


def case_game_cues(desktop, folder, args, data):
    check_cues(desktop, folder, GAME_CUES)


def case_non_ascii_folder(desktop, folder, args, data):
    """The game in a folder whose path is not ASCII: its window, its sound, and its files found by name."""
    check(NON_ASCII_FOLDER in folder, f"the case runs in {folder!r}")
    desktop_case("full_screen")(desktop, folder, args, data)
    check_cues(desktop, folder, ("sun.ogg", "wh.ogg"))


def broken_sound_case(content):
    def run_case(desktop, folder, args, data):
        path = os.path.join(folder, "sun.ogg")
        if os.path.exists(path):  # a fresh run finds it broken already
            os.unlink(path)
        if content is not None:
            with open(path, "wb") as broken:
                broken.write(content)
        with desktop.start_game(WineExe(folder), data, args.send_close) as game:
            steer_right(game, data, reach_play(game, data))
            end_by_close_button(game)
            check_quiet(game)
        check_silent_cue(desktop, folder, "sun.ogg")
        check_cues(desktop, folder, ("incl.ogg", "wh.ogg"))
    return run_case


def desktop_case(name):
    """The desktop case of that name, on the game under Wine."""
    case = cases_of("wine")[name]
    return lambda desktop, folder, args, data: run_on(desktop, case, WineExe(folder), data, args.send_close)


CASES = {name: desktop_case(name) for name in cases_of("wine")}
CASES.update({"no_audio_device": case_no_audio_device, "game_cues": case_game_cues,
              "non_ascii_folder": case_non_ascii_folder})
CASES.update({f"sun_sound_{variant}": broken_sound_case(content) for variant, content in BROKEN_SOUNDS.items()})
NEEDS_CAPTURE = {"game_cues", "non_ascii_folder"} | {f"sun_sound_{variant}" for variant in BROKEN_SOUNDS}


def prepare_folder(args, directory):
    """The zip unpacked into an empty folder, with the game's sound code beside the game when the case plays cues."""
    archive = find_one(os.path.join(args.build, "dist"), lambda name: name.endswith("-windows-x64.zip"),
                       "Windows zip")
    parent = os.path.join(directory, NON_ASCII_FOLDER if args.case == "non_ascii_folder" else "unpacked")
    folder = unpack_zip(archive, parent)
    for name in GAME_CUES:
        check(os.path.isfile(os.path.join(folder, name)), f"the zip holds no {name} beside the game")
    if args.case in NEEDS_CAPTURE:
        capture = find_one(args.build, lambda name: name == CAPTURE,
                           CAPTURE + " (tests/e2e/wave_capture.cpp cross-built beside the game)")
        with open(capture, "rb") as source, open(os.path.join(folder, CAPTURE), "wb") as copy:
            copy.write(source.read())
    return folder


def run(args):
    """One run on a fresh desktop, from a freshly unpacked zip."""
    args.build = os.path.abspath(args.build)
    data = PageData(args.repo)
    with tempfile.TemporaryDirectory(prefix="qm_wine_") as directory:
        folder = prepare_folder(args, directory)
        with WineDesktop(WinePrefix(args.prefix), directory) as desktop:
            CASES[args.case](desktop, folder, args, data)


if __name__ == "__main__":
    sys.exit(main(CASES, run, required_options("--build", "--prefix", "--send-close", "--repo")))
