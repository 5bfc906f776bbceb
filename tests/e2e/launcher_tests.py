#!/usr/bin/python3
"""Tests of the launcher that starts the installed game: the statuses it explains,
the signals it passes on and the signal dispositions the game starts with.

Usage and options: as install_tests.py's, with its own CASES below.
"""

import os
import re
import signal
import subprocess
import sys

from quellmarch_tests.cases import check
from quellmarch_tests.daemons import XServer, adopt_orphans, wait_until
from quellmarch_tests.game import Game, end_by_close_button, reach_title, wait_until_settled
from quellmarch_tests.install import (BACKGROUND_IGNORED, LAUNCHER, STATUS_MESSAGES, Installed, Scratch, install,
                                      install_main, play_and_close)
from quellmarch_tests.page import PageData, banner_page

BUILD_LAUNCHER = "quellmarch-launcher"  # in the build folder: the built game, with the sounds of the tree


def ignored_signals(pid):
    """Which of SIGINT and SIGQUIT the process ignores."""
    with open(f"/proc/{pid}/status") as f:
        mask = int(re.search(r"^SigIgn:\s*([0-9a-f]+)$", f.read(), re.M).group(1), 16)
    return {number for number in BACKGROUND_IGNORED if mask & (1 << (number - 1))}


def launcher_and_game(xserver, prefix, data, args, ignored=()):
    return Game(xserver, Installed([os.path.join(prefix, LAUNCHER)], "/nonexistent", ignored), data, args.send_close)


def case_exit_status(args):
    """The game's start-up failures come out of the launcher unchanged, explained in one line."""
    with Scratch() as prefix:
        install(args, prefix)
        config = os.path.join(prefix, "no_context.conf")
        with open(config, "w") as f:
            # OSS on /dev/null opens as a device, then cannot be set up: no context.
            f.write("[general]\ndrivers=oss\n[oss]\ndevice=/dev/null\n")
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "ALSOFT_DRIVERS", "ALSOFT_CONF")}
        for settings, expected in (({"ALSOFT_DRIVERS": "nosuch"}, 111), ({"ALSOFT_CONF": config}, 222)):
            result = subprocess.run([os.path.join(prefix, LAUNCHER)], cwd="/", env=dict(base, **settings),
                                    capture_output=True, timeout=60)
            check(result.returncode == expected, f"{settings}: launcher status {result.returncode}, "
                  f"expected {expected}; stderr: {result.stderr[:300]!r}")
            # OpenAL Soft may log its own lines; the launcher's is the last and the only one of its kind.
            ours = [line + b"\n" for line in result.stderr.splitlines() if line.startswith(b"quellmarch:")]
            check(len(ours) == 1 and STATUS_MESSAGES[expected].fullmatch(ours[0])
                  and result.stderr.endswith(ours[0]) and result.stdout == b"",
                  f"{settings}: the launcher said {result.stderr[-400:]!r}, not one line on status {expected}")


def case_signals(args):
    """A signal to the launcher alone ends the game too, and the launcher ends by that signal."""
    with Scratch() as prefix:
        install(args, prefix)
        data = PageData(args.repo)
        for sent in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with XServer() as xserver, launcher_and_game(xserver, prefix, data, args) as game:
                reach_title(game, data)
                game_pid = game.launcher.game_pid()
                os.kill(game.process.pid, sent)
                status, _ = game.wait_exit(timeout=10)
                check(status == -sent, f"{sent.name}: the launcher ended with {status}, not by {sent.name}")
                check(not os.path.exists(f"/proc/{game_pid}"), f"{sent.name}: the game still runs")


def case_signal_dispositions(args):
    """The game starts with SIGINT and SIGQUIT as the launcher's caller left them, and a SIGINT
    to the game alone ends it: the launcher then reports 128 + 2, as a shell does."""
    with Scratch() as prefix:
        install(args, prefix)
        data = PageData(args.repo)
        for ignored in ((), (signal.SIGQUIT,), (signal.SIGINT, signal.SIGQUIT)):
            names = [number.name for number in ignored] or ["nothing"]
            with XServer() as xserver, launcher_and_game(xserver, prefix, data, args, ignored) as game:
                reach_title(game, data)
                seen = ignored_signals(game.launcher.game_pid())
                check(seen == set(ignored), f"the caller ignores {names}; the game ignores "
                      f"{sorted(number.name for number in seen) or 'nothing'}")
                if signal.SIGINT in ignored:
                    end_by_close_button(game)
                    continue
                game_pid = game.launcher.game_pid()
                os.kill(game_pid, signal.SIGINT)
                status, _ = game.wait_exit(timeout=10)
                check(status == 128 + signal.SIGINT, f"the caller ignores {names}: after a SIGINT to the game, "
                      f"the launcher ended with {status}, not {128 + signal.SIGINT}")
                check(not os.path.exists(f"/proc/{game_pid}"), "the game still runs")
            print(f"caller ignores {names}: the game ignores the same; passed")


def case_killed(args):
    """The launcher killed outright (SIGKILL) leaves the game running with default SIGINT and
    SIGQUIT: a SIGINT still ends it, as Ctrl+C would."""
    # The orphaned game becomes this test's child, so its end can be awaited and read.
    adopt_orphans()
    with Scratch() as prefix:
        install(args, prefix)
        data = PageData(args.repo)
        with XServer() as xserver, launcher_and_game(xserver, prefix, data, args) as game:
            reach_title(game, data)
            game_pid = game.launcher.game_pid()
            try:
                os.kill(game.process.pid, signal.SIGKILL)
                game.wait_exit(timeout=10)
                # The game plays on without its launcher: a key still takes it from the title to the banner.
                wait_until_settled(game_pid)
                game.keys("space")
                game.wait_for_page(banner_page(data))
                check(os.waitpid(game_pid, os.WNOHANG) == (0, 0), "the game ended with its launcher")
                check(ignored_signals(game_pid) == set(), f"the orphaned game ignores {ignored_signals(game_pid)}")
                os.kill(game_pid, signal.SIGINT)
                def waited():
                    status = os.waitpid(game_pid, os.WNOHANG)
                    return status if status != (0, 0) else None
                ended = wait_until(waited, 10, "the game still runs 10 s after a SIGINT", pause=0.02)
                check(os.WIFSIGNALED(ended[1]) and os.WTERMSIG(ended[1]) == signal.SIGINT,
                      f"the game ended with wait status {ended[1]:#x}, not by SIGINT")
            finally:
                try:
                    os.kill(game_pid, signal.SIGKILL)
                    os.waitpid(game_pid, 0)
                except (ChildProcessError, ProcessLookupError):
                    pass


def case_in_build_tree(args):
    """The launcher that the build writes beside the game (tools/play.sh runs it) starts the built
    game in the tree's sounds folder."""
    play_and_close(args, [os.path.join(args.build, BUILD_LAUNCHER)], "/nonexistent",
                   os.path.join(args.repo, "sounds"), os.path.join(args.build, "quellmarch"))


CASES = {
    "exit_status": case_exit_status,
    "signals": case_signals,
    "signal_dispositions": case_signal_dispositions,
    "killed": case_killed,
    "in_build_tree": case_in_build_tree,
}


if __name__ == "__main__":
    sys.exit(install_main(CASES))
