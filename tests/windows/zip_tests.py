#!/usr/bin/python3
"""The Windows zip under Wine: unpacked into an empty folder and the game started from there.

Usage: zip_tests.py CASE --build BUILD_WINDOWS --prefix WINE_PREFIX --send-close SEND_CLOSE --repo REPOSITORY
CASE is one of the names in CASES below. Each case runs on a private Xvfb and
a private PulseAudio with a null sink, which the game reaches through Wine's
PulseAudio driver. The window cases are the Linux window tests' own, with the
same expected pages; the cues are played by the game's own sound code
(wave_capture.exe, cross-built beside the game) from the unpacked folder and
recorded from the sink's monitor, checked as on a Linux desktop.
"""

import os
import sys
import tempfile
import time

from wine_harness import (NO_AUDIO_OVERRIDES, START_SECONDS, Failure, WineDesktop, WinePrefix, check, find_one,
                          game_arguments, unexpected_output, unpack_zip)

import desktop_sound_tests  # noqa: E402  (tests/e2e, put on the path by wine_harness)
import key_tests  # noqa: E402
import window_tests  # noqa: E402
from sound_server import MonitorRecording  # noqa: E402
from harness import SCREEN_HEIGHT, SCREEN_WIDTH, StartAgain  # noqa: E402
from window_harness import PageData, end_by_close_button, reach_play, reach_title, steer_right  # noqa: E402

ATTEMPTS = 4              # fresh runs allowed when the random placement starts the player on a wormhole mouth
CUES = desktop_sound_tests.GAME_CUES
NON_ASCII_FOLDER = "Überfall"
CAPTURE = "wave_capture.exe"

# Sound files that the game cannot use, each in place of "sun.ogg", which the
# game opens at start-up: only the sun's cue may fall silent.
BROKEN_SOUNDS = {
    "missing": None,
    "empty": b"",
    "garbage": b"OggS" + bytes((17 * index + 5) % 256 for index in range(4000)),
}


class Run:
    """What one attempt of a case works with."""

    def __init__(self, args, desktop, folder, data):
        self.args, self.desktop, self.folder, self.data = args, desktop, folder, data
        self.game = None

    def start_game(self, **options):
        self.game = self.desktop.start_game(self.folder, self.data, self.args.send_close, **options)
        return self.game


# ---------------------------------------------------------------- checks

def check_sound_on_server(run):
    """The game has opened its stream on the private sound server, through Wine's audio."""
    deadline = time.monotonic() + 5
    while not run.desktop.pulse.sink_inputs() and time.monotonic() < deadline:
        time.sleep(0.05)
    streams = run.desktop.pulse.sink_inputs()
    check(len(streams) == 1, f"the game has no stream of its own on the sound server: {streams}")


def check_quiet(game):
    lines = unexpected_output(game)
    check(not lines, f"the program printed: {lines[:5]!r}")


def play(run, name):
    """Plays the folder's file through wave_capture.exe, by its name, as the game does; status and recording."""
    directory = run.desktop.directory
    recording = MonitorRecording(run.desktop.pulse, os.path.join(directory, f"recording-{name}-{time.time()}.raw"),
                                 wait_for_sink=True)
    with recording:
        result = run.desktop.prefix.wine(os.path.join(run.folder, CAPTURE), "once", name, cwd=run.folder,
                                         env=run.desktop.environment(), timeout=120)
    return result, recording.channels()


def play_cue(run, name):
    """The recording of the cue, which wave_capture.exe played to its end."""
    result, channels = play(run, name)
    check(result.returncode == 0, f"{CAPTURE} once {name}: status {result.returncode}, "
                                  f"stderr: {result.stderr.decode(errors='replace')[-400:]}")
    return channels


def check_cue(run, name):
    """The cue as the file holds it.

    Wine's audio writes digital silence into the stream whenever its process
    goes without the CPU for some tens of milliseconds, as it can on a busy
    machine. A recording with such a dropout is taken once more; a cue that the
    game plays wrongly fails either way."""
    reference = desktop_sound_tests.decoded(os.path.join(run.folder, name))
    channels = play_cue(run, name)
    dropped = desktop_sound_tests.dropout_windows(channels[0], reference)
    if dropped > 0:
        print(f"{name}: {dropped * 10} ms of digital silence inside the cue, Wine's audio went without the CPU; "
              f"playing it once more")
        channels = play_cue(run, name)
    desktop_sound_tests.check_cue_like_file(name, *channels, reference)


def check_silent_cue(run, name):
    result, (left, right) = play(run, name)
    check(result.returncode == 1, f"{CAPTURE} once {name}: status {result.returncode}, expected 1 (not playable)")
    peak = max(map(abs, list(left) + list(right)), default=0)
    check(peak < 100, f"{name} cannot be used, yet something reached the sound server: peak {peak}")
    print(f"{name}: silent, as a file the game cannot use")


# ---------------------------------------------------------------- the cases

def window_case(name):
    """The Linux window test of that name, on the game under Wine."""
    def run_case(run):
        game = run.start_game()
        window_tests.CASES[name](game, run.data)
        check_quiet(game)
    return run_case


def case_caps_lock(run):
    """Caps Lock alone ends the title and the banner pause, as the Linux key test checks it."""
    game = run.start_game()
    key_tests.key_alone_ends_both_waits(game, run.data, "Caps_Lock")
    check_quiet(game)


def case_title(run):
    game = run.start_game()
    reach_title(game, run.data)
    check(game.geometry() == (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT),
          f"the window lies at {game.geometry()}, not over the whole screen")
    check_sound_on_server(run)
    end_by_close_button(game)
    check_quiet(game)


def case_no_audio_device(run):
    """With Wine's audio drivers off there is no device: status 111, before any window shows."""
    env = run.desktop.environment(NO_AUDIO_OVERRIDES)
    result = run.desktop.prefix.wine(os.path.join(run.folder, "quellmarch.exe"), cwd=run.folder, env=env,
                                     timeout=START_SECONDS)
    check(result.returncode == 111, f"exit status {result.returncode}, expected 111; "
                                    f"stderr: {result.stderr.decode(errors='replace')[-400:]}")


def case_game_cues(run):
    for name in CUES:
        check_cue(run, name)


def case_non_ascii_folder(run):
    """The game in a folder whose path is not ASCII: its window, its sound, and its files found by name."""
    check(NON_ASCII_FOLDER in run.folder, f"the case runs in {run.folder!r}")
    case_title(run)
    for name in ("sun.ogg", "wh.ogg"):
        check_cue(run, name)


def broken_sound_case(content):
    def run_case(run):
        path = os.path.join(run.folder, "sun.ogg")
        if os.path.exists(path):  # a second attempt finds it broken already
            os.unlink(path)
        if content is not None:
            with open(path, "wb") as broken:
                broken.write(content)
        game = run.start_game()
        page = reach_play(game, run.data)
        steer_right(game, run.data, page)
        end_by_close_button(game)
        check_quiet(game)
        check_silent_cue(run, "sun.ogg")
        for name in ("incl.ogg", "wh.ogg"):
            check_cue(run, name)
    return run_case


CASES = {
    "title": case_title,
    "caps_lock": case_caps_lock,
    "no_audio_device": case_no_audio_device,
    "game_cues": case_game_cues,
    "non_ascii_folder": case_non_ascii_folder,
}
for name in ["banner", "steering"] + [f"{how}_at_{state}" for state in ("title", "pause", "play")
                                                    for how in ("close", "alt_f4")]:
    CASES[name] = window_case(name)
for variant, content in BROKEN_SOUNDS.items():
    CASES[f"sun_sound_{variant}"] = broken_sound_case(content)
NEEDS_CAPTURE = {"game_cues", "non_ascii_folder"} | {f"sun_sound_{variant}" for variant in BROKEN_SOUNDS}


def run_once(args, data, directory, folder):
    """One attempt on a fresh desktop; False when the player started on a wormhole mouth."""
    with WineDesktop(WinePrefix(args.prefix), directory) as desktop:
        run = Run(args, desktop, folder, data)
        try:
            CASES[args.case](run)
            return True
        except StartAgain:
            return False
        except Failure:
            if run.game is not None:
                print(f"program output: {run.game.output()[-600:]!r}")
            print(f"pulseaudio said: {desktop.pulse.output()[-600:]!r}")
            raise
        finally:
            if run.game is not None:
                run.game.end()


def prepare_folder(args, directory):
    """The zip unpacked into an empty folder, with the game's sound code beside the game when the case plays cues."""
    archive = find_one(os.path.join(args.build, "dist"), lambda name: name.endswith("-windows-x64.zip"),
                       "Windows zip")
    parent = os.path.join(directory, NON_ASCII_FOLDER if args.case == "non_ascii_folder" else "unpacked")
    folder = unpack_zip(archive, parent)
    for name in CUES:
        check(os.path.isfile(os.path.join(folder, name)), f"the zip holds no {name} beside the game")
    if args.case in NEEDS_CAPTURE:
        capture = find_one(args.build, lambda name: name == CAPTURE,
                           CAPTURE + " (tests/e2e/wave_capture.cpp cross-built beside the game)")
        with open(capture, "rb") as source, open(os.path.join(folder, CAPTURE), "wb") as copy:
            copy.write(source.read())
    return folder


def main():
    args = game_arguments(CASES)
    data = PageData(args.repo)
    with tempfile.TemporaryDirectory(prefix="qm_wine_") as directory:
        try:
            folder = prepare_folder(args, directory)
            for attempt in range(1, ATTEMPTS + 1):
                if run_once(args, data, directory, folder):
                    print(f"{args.case}: passed")
                    return 0
                print(f"attempt {attempt}: the player started on a wormhole mouth; running again")
            raise Failure("every attempt started on a wormhole mouth")
        except Failure as failure:
            print(f"{args.case}: FAILED: {failure}")
            return 1


if __name__ == "__main__":
    sys.exit(main())
