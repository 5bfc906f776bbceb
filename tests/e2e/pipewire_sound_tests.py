#!/usr/bin/python3
"""The sound cases of desktop_sound_tests.py through PipeWire's PulseAudio interface.

Usage: pipewire_sound_tests.py CASE --capture WAVE_CAPTURE --fixtures DIR --sounds DIR
CASE is one of the names in desktop_sound_tests.CASES. Each case starts its own
PipeWire, WirePlumber and pipewire-pulse with a null sink, plays sound files
through the game's OpenAL code (wave_capture) on OpenAL Soft's pulse backend,
records the sink's monitor with parecord and checks the cues as on PulseAudio.
"""

import os
import sys
import tempfile

from desktop_sound_tests import CASES, SOUND_OPTIONS
from harness import Failure, main
from pipewire_session import PipeWireServer, check_answers_as_pipewire


def run(args):
    args.capture, args.fixtures, args.sounds = map(os.path.abspath, (args.capture, args.fixtures, args.sounds))
    with tempfile.TemporaryDirectory(prefix="qm_pipewire_sound_") as directory:
        server = PipeWireServer(directory)
        try:
            with server:
                check_answers_as_pipewire(server)
                CASES[args.case](args, server, directory)
        except Failure:
            print(f"PipeWire said: {server.output()[-600:]!r}")
            raise


if __name__ == "__main__":
    sys.exit(main(CASES, run, SOUND_OPTIONS))
