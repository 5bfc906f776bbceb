#!/usr/bin/python3
"""The tools in tools/ that nothing else runs, each run briefly as a developer runs it.

Usage: tools_tests.py CASE --stage build --repo REPOSITORY --build BUILD --send-close SEND_CLOSE
       tools_tests.py CASE --stage web --repo REPOSITORY
       tools_tests.py --list-cases --stage STAGE
The build stage's cases run in the normal build (tests/e2e/tools.cmake): the
generators write into a scratch folder, and what they write must be, byte for
byte, what the tree holds (each makes the same bytes on every run, so a
difference is a table, a parameter or a script changed without its output
written again); tools/bench.sh runs everything briefly; tools/play.sh builds
and starts the game, which is closed at its first banner. The web stage's
case runs tools/play-web.sh once tools/build-web.sh has built the zip, in the
test command's browser stage.
"""

import filecmp
import glob
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import zipfile

from quellmarch_tests.cases import check, main
from quellmarch_tests.daemons import XServer, dies_with_test, stop_process
from quellmarch_tests.game import Game, end_by_close_button, reach_pause
from quellmarch_tests.install import Installed
from quellmarch_tests.page import PageData

STAGES = ("build", "web")


def run_tool(command, timeout, env=None):
    """Runs a tool to its end; fails with the end of what it printed unless it ends with status 0."""
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=timeout, env=env, preexec_fn=dies_with_test())
    output = result.stdout.decode(errors="replace")
    check(result.returncode == 0, f"{' '.join(command)} ended with status {result.returncode}: {output[-1500:]}")
    return output


def files_under(folder):
    return sorted(os.path.relpath(path, folder) for path in glob.glob(os.path.join(folder, "**"), recursive=True)
                  if os.path.isfile(path))


def tool(args, name):
    return os.path.join(args.repo, "tools", name)


# Each generator's command, given the scratch folder to write into, and what
# of the tree it writes: a folder that holds its output alone, or the files.
GENERATORS = {
    "font_palette": (lambda args, out: [sys.executable, "-B", tool(args, "make_font_palette.py"), "--output", out],
                     ["present/font_data.cpp", "present/palette_data.cpp"]),
    "icons": (lambda args, out: [sys.executable, "-B", tool(args, "make_icon.py"), out], "dist/icons"),
    "sounds": (lambda args, out: [tool(args, "make_sounds.sh"), out], "sounds"),
    "test_sounds": (lambda args, out: [tool(args, "make_test_sounds.sh"), out], "tests/device/fixtures"),
    # In the build the case belongs to, whose screenshot_frame is built already.
    "screenshot": (lambda args, out: [tool(args, "make_screenshot.sh"), args.build,
                                      os.path.join(out, "screenshot.png")], ["docs/screenshot.png"]),
}


def regenerates(name):
    """The case of one generator: written into a scratch folder, its output is, byte for byte, the tree's."""
    command, kept = GENERATORS[name]

    def case(args):
        if isinstance(kept, str):
            wanted = {file: os.path.join(args.repo, kept, file) for file in files_under(os.path.join(args.repo, kept))}
        else:
            wanted = {os.path.basename(path): os.path.join(args.repo, path) for path in kept}
        with tempfile.TemporaryDirectory(prefix=f"qm_tools_{name}_") as out:
            run_tool(command(args, out), timeout=300)
            check(files_under(out) == sorted(wanted), f"{name} wrote {files_under(out)}, not {sorted(wanted)}")
            differing = [wanted[file] for file in sorted(wanted)
                         if not filecmp.cmp(os.path.join(out, file), wanted[file], shallow=False)]
            check(not differing, f"{differing} differ from what the tool writes now: run it again")
    return case


def case_bench(args):
    """tools/bench.sh builds build-bench and runs, briefly, every benchmark with its checks, one probe
    of key to screen and window_chase, on its private X server; it ends with status 0 only when every
    check held and the probe measured."""
    env = dict(os.environ, QM_BENCH_BRIEF="1", QM_PROBE_RUNS="1")
    env.pop("QM_PROBE_ONLY", None)
    output = run_tool([tool(args, "bench.sh")], timeout=840, env=env)
    print(output[-3000:])
    for said in ("check: heap allocations on the game's thread", "display/upload ",
                 "key to screen in play (10 keys", "window's thread with a new page in every frame"):
        check(said in output, f"tools/bench.sh printed no {said!r}")


class PlayScript(Installed):
    """tools/play.sh, which builds the game into build-play before its launcher starts it."""

    window_timeout = 600  # the build from nothing on two cores comes first


def case_play(args):
    """tools/play.sh builds build-play and starts its game in the tree's sounds folder, through the
    launcher: title, a key, the first banner (the sounds opened), the close button, status 0."""
    data = PageData(args.repo)
    command = [tool(args, "play.sh")]
    with XServer() as xserver, Game(xserver, PlayScript(command, "/nonexistent"), data, args.send_close) as game:
        launcher = game.launcher
        wanted = os.path.join(args.repo, "build-play", "quellmarch")
        check(launcher.executable() == os.path.realpath(wanted),
              f"the running program is {launcher.executable()}, not {wanted}")
        sounds_folder = os.path.realpath(os.path.join(args.repo, "sounds"))
        check(launcher.working_directory() == sounds_folder,
              f"the game runs in {launcher.working_directory()}, not in {sounds_folder}")
        reach_pause(game, data)
        end_by_close_button(game)
        said = [line for line in game.output().splitlines() if line.startswith(b"quellmarch:")]
        check(not said, f"the launcher said {said}")


def read_until(process, wanted, timeout):
    """What the process printed up to and with the first line that starts with wanted; fails at its end."""
    printed = b""
    deadline = time.monotonic() + timeout
    while not any(line.startswith(wanted) for line in printed.split(b"\n")[:-1]):
        ready, _, _ = select.select([process.stdout], [], [], max(0.0, deadline - time.monotonic()))
        check(ready, f"no line {wanted!r} in {timeout} s; it printed {printed[-1500:]!r}")
        piece = os.read(process.stdout.fileno(), 65536)
        if not piece:
            check(False, f"it ended with status {process.wait()} before {wanted!r}: {printed[-1500:]!r}")
        printed += piece
    return printed


def case_play_web(args):
    """tools/play-web.sh serves the zip's page at the address it prints, cross-origin isolated,
    and stops serving on Ctrl+C. No browser is opened: the environment names no display."""
    env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    process = subprocess.Popen([tool(args, "play-web.sh")], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               start_new_session=True, preexec_fn=dies_with_test())
    try:
        printed = read_until(process, b"Quellmarch is served at ", timeout=600)
        line = next(line for line in printed.split(b"\n") if line.startswith(b"Quellmarch is served at "))
        url = line.split()[4].decode()
        zips = glob.glob(os.path.join(args.repo, "build-web", "dist", "quellmarch-*-web.zip"))
        check(len(zips) == 1, f"build-web/dist holds {zips}, not one zip")
        with zipfile.ZipFile(zips[0]) as packed:
            page = packed.read("index.html")
        with urllib.request.urlopen(url, timeout=10) as response:
            check(response.status == 200, f"{url}: status {response.status}")
            check(response.headers["Cross-Origin-Opener-Policy"] == "same-origin"
                  and response.headers["Cross-Origin-Embedder-Policy"] == "require-corp",
                  f"{url} is not served cross-origin isolated: {dict(response.headers)}")
            check(response.read() == page, f"{url} is not the zip's index.html")
        os.killpg(process.pid, signal.SIGINT)  # as Ctrl+C in its terminal
        status = process.wait(timeout=10)
        check(status == 130, f"tools/play-web.sh ended with status {status} on Ctrl+C, not 130")
        try:
            urllib.request.urlopen(url, timeout=5).close()
            still_served = True
        except urllib.error.URLError:
            still_served = False
        check(not still_served, f"{url} is still served after Ctrl+C")
    finally:
        stop_process(process)
        process.stdout.close()


def cases(stage):
    if stage == "web":
        return {"play_web": case_play_web}
    return {**{name: regenerates(name) for name in GENERATORS}, "bench": case_bench, "play": case_play}


def add_options(parser):
    parser.add_argument("--repo", required=True)
    parser.add_argument("--build")
    parser.add_argument("--send-close")


def run(args):
    args.repo = os.path.realpath(args.repo)
    needed = [option for option, value in (("--build", args.build), ("--send-close", args.send_close))
              if args.stage == "build" and value is None]
    check(not needed, f"the build stage's cases need {needed}")
    cases(args.stage)[args.case](args)


if __name__ == "__main__":
    sys.exit(main(cases, run, add_options, select=("--stage", STAGES)))
