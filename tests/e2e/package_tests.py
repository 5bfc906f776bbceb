#!/usr/bin/python3
"""Tests of the Debian package that tools/package.sh builds.

Usage: package_tests.py CASE --repo REPOSITORY --out FOLDER --version VERSION --send-close SEND_CLOSE
       package_tests.py --list-cases
CASE is one of the names in CASES below. The case "build" runs tools/package.sh
into FOLDER; every other case checks what that run left there, and unpacks the
package with dpkg-deb -x into a temporary folder of its own when it needs its files.
"""

import ctypes
import email.utils
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

from quellmarch_tests.cases import Failure, check, main, required_options
from quellmarch_tests.daemons import XServer
from quellmarch_tests.game import Game, end_by_close_button, reach_pause
from quellmarch_tests.install import ICON_SIZES, SOUNDS, Installed, Scratch, manual_page_for
from quellmarch_tests.page import PageData

COMMAND = "usr/games/quellmarch"
GAME = "usr/libexec/quellmarch/quellmarch"
DATA = "usr/share/games/quellmarch"
DESKTOP_ENTRY = "usr/share/applications/quellmarch.desktop"
METAINFO_ID = "org.example.quellmarch"
METAINFO = f"usr/share/metainfo/{METAINFO_ID}.metainfo.xml"
MANUAL_PAGE = "usr/share/man/man6/quellmarch.6.gz"
DOCS = "usr/share/doc/quellmarch"


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=options.pop("timeout", 120), **options)


def architecture():
    return run("dpkg", "--print-architecture").stdout.strip()


def built(args, ending):
    """A file of the build: built(args, "_amd64.deb") is FOLDER/quellmarch_VERSION_amd64.deb."""
    path = os.path.join(args.out, f"quellmarch_{args.version}{ending}")
    check(os.path.isfile(path), f"{path} is missing: did package_build pass?")
    return path


def deb(args):
    return built(args, f"_{architecture()}.deb")


class Unpacked(Scratch):
    """The package's files, unpacked with dpkg-deb -x into a temporary folder."""

    def __init__(self, package):
        self.package = package

    def __enter__(self):
        root = super().__enter__()
        result = run("dpkg-deb", "-x", self.package, root)
        check(result.returncode == 0, f"dpkg-deb -x: {result.stderr}")
        return root


def packaged_files():
    """Every file the package holds, without the leading /."""
    files = {COMMAND, GAME, DESKTOP_ENTRY, METAINFO, MANUAL_PAGE, f"{DOCS}/copyright", f"{DOCS}/changelog.gz"}
    files |= {f"{DATA}/{name}" for name in SOUNDS}
    files |= {f"usr/share/icons/hicolor/{n}x{n}/apps/quellmarch.png" for n in ICON_SIZES}
    return files


def read(path, mode="rb"):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, mode) as f:
        return f.read()


# ---------------------------------------------------------------- building

def git_status(repo):
    return run("git", "-C", repo, "status", "--porcelain=v1", "--untracked-files=all").stdout


def case_build(args):
    """tools/package.sh builds and lints the package, prints its path last, and leaves the tree as it was."""
    before = git_status(args.repo)
    result = run(os.path.join(args.repo, "tools", "package.sh"), args.out, timeout=840)
    print(result.stdout[-3000:], result.stderr[-3000:], sep="\n")
    check(result.returncode == 0, f"tools/package.sh failed with status {result.returncode}")
    last_line = result.stdout.rstrip("\n").rsplit("\n", 1)[-1]
    check(last_line == os.path.join(os.path.realpath(args.out), f"quellmarch_{args.version}_{architecture()}.deb"),
          f"the last line is {last_line!r}, not the package of version {args.version}")
    check(os.path.isfile(last_line), f"{last_line} does not exist")
    check(git_status(args.repo) == before, "building the package changed what git status says of the tree")


LINT = ("lintian", "--fail-on", "error,warning")  # as tools/package.sh runs it


def case_lintian(args):
    """No error or warning, an override only with its reason, and a warning does fail."""
    result = run(*LINT, built(args, f"_{architecture()}.changes"), built(args, ".dsc"))
    findings = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    check(result.returncode == 0 and not findings, f"lintian: status {result.returncode}: {findings}")
    overrides = os.path.join(args.repo, "debian", "quellmarch.lintian-overrides")
    if os.path.exists(overrides):
        previous = ""
        for line in read(overrides, "rt").splitlines():
            check(not line.strip() or line.startswith("#") or previous.startswith("#"),
                  f"the override {line!r} comes without a comment giving its reason")
            previous = line
    # The control: the same package without its manual page must fail the same lint.
    with Scratch() as scratch:
        tree, doctored = os.path.join(scratch, "tree"), os.path.join(scratch, "quellmarch.deb")
        check(run("dpkg-deb", "-R", deb(args), tree).returncode == 0, "dpkg-deb -R failed")
        shutil.rmtree(os.path.join(tree, "usr/share/man"))
        md5sums = os.path.join(tree, "DEBIAN", "md5sums")
        kept = [line for line in read(md5sums, "rt").splitlines() if "/man/" not in line]
        with open(md5sums, "w") as f:
            f.write("".join(line + "\n" for line in kept))
        check(run("dpkg-deb", "--root-owner-group", "-b", tree, doctored).returncode == 0, "dpkg-deb -b failed")
        control = run(*LINT, doctored)
        check(control.returncode != 0 and "W: quellmarch: no-manual-page [usr/games/quellmarch]" in control.stdout,
              f"lintian passed a package without its manual page: {control.returncode}: {control.stdout}")


# ---------------------------------------------------------------- what the package holds

def control_fields(package):
    text = run("dpkg-deb", "-f", package).stdout
    return dict(re.findall(r"^([\w-]+): (.*(?:\n .*)*)", text, re.M))


def package_of_library(path):
    """The installed package that holds a shared library, under /usr or under the /lib link to it."""
    for candidate in (path, os.path.realpath(path), re.sub(r"^/lib", "/usr/lib", path),
                      re.sub(r"^/usr/lib", "/lib", path)):
        owner = run("dpkg", "-S", candidate)
        if owner.returncode == 0:
            return owner.stdout.split(":", 1)[0]
    raise Failure(f"no installed package holds {path}")


def needed_libraries(program):
    """{soname: path} of the libraries the program names itself, as the dynamic loader finds them."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", run("readelf", "-dW", program).stdout)
    found = dict(re.findall(r"^\s+(\S+) => (/\S+) \(0x", run("ldd", program).stdout, re.M))
    check(needed, f"readelf finds no library that {program} needs")
    check(set(needed) <= set(found), f"the loader does not find {sorted(set(needed) - set(found))}")
    return {soname: found[soname] for soname in needed}


def case_contents(args):
    """The games layout, file for file; the checked-in files unchanged; the fields; a dependency per library."""
    package = deb(args)
    listing = run("dpkg-deb", "-c", package).stdout.splitlines()
    check(listing and all(line.split()[1] == "root/root" for line in listing), "a file not owned by root/root")
    with Unpacked(package) as root:
        on_disk = {os.path.relpath(os.path.join(folder, name), root)
                   for folder, _, names in os.walk(root) for name in names}
        check(on_disk == packaged_files(),
              f"files beyond or short of the expected: {sorted(on_disk ^ packaged_files())}")
        for program in (COMMAND, GAME):
            check(os.stat(os.path.join(root, program)).st_mode & 0o777 == 0o755, f"{program} is not rwxr-xr-x")
        same = [(f"{DATA}/{name}", f"sounds/{name}") for name in SOUNDS]
        same += [(f"usr/share/icons/hicolor/{n}x{n}/apps/quellmarch.png", f"dist/icons/{n}x{n}/quellmarch.png")
                 for n in ICON_SIZES]
        same += [(DESKTOP_ENTRY, "dist/quellmarch.desktop"), (METAINFO, f"dist/{METAINFO_ID}.metainfo.xml"),
                 (f"{DOCS}/copyright", "debian/copyright")]
        for packaged, source in same:
            check(read(os.path.join(root, packaged)) == read(os.path.join(args.repo, source)),
                  f"/{packaged} differs from {source}")
        check(read(os.path.join(root, MANUAL_PAGE)) == manual_page_for(args.repo, f"/{DATA}", f"/{GAME}"),
              f"/{MANUAL_PAGE} is not dist/quellmarch.6.in naming /{DATA} and /{GAME}")
        libraries = needed_libraries(os.path.join(root, GAME))
    fields = control_fields(package)
    for name, value in (("Package", "quellmarch"), ("Version", args.version), ("Section", "games"),
                        ("Architecture", architecture())):
        check(fields.get(name) == value, f"{name} is {fields.get(name)!r}, expected {value!r}")
    depends = {re.split(r"[\s(:]", entry.strip())[0] for entry in fields.get("Depends", "").split(",")}
    for soname, path in libraries.items():
        owner = package_of_library(path)
        check(owner in depends, f"{soname} comes from {owner}, which Depends ({sorted(depends)}) does not name")


HARDENING = (  # what to look for, readelf's options, the pattern that must be there
    ("a position-independent executable", ("-hW",), r"Type:\s+DYN \(Position-Independent"),
    ("relocations made read-only", ("-lW",), r"\bGNU_RELRO\b"),
    ("immediate binding", ("-dW",), r"\(FLAGS\)\s+BIND_NOW"),
    ("the stack protector", ("--dyn-syms", "-W"), r"\b__stack_chk_fail@"),
    ("fortified functions", ("--dyn-syms", "-W"), r"\b__(?!stack_chk)\w+_chk@"),
)


def case_hardening(args):
    """The build keeps the hardening flags that dpkg-buildflags gives dh."""
    with Unpacked(deb(args)) as root:
        for what, options, pattern in HARDENING:
            output = run("readelf", *options, os.path.join(root, GAME)).stdout
            check(re.search(pattern, output), f"the game is built without {what} ({pattern} not in readelf {options})")


# ---------------------------------------------------------------- what desktops and software centres read

VALIDATORS = (  # the command, the package's file or folder it checks
    (("desktop-file-validate",), DESKTOP_ENTRY),
    (("appstreamcli", "validate", "--no-net", "--pedantic", "--explain"), METAINFO),
    # The whole tree: the metadata's launchable names a menu entry that is there.
    (("appstreamcli", "validate-tree", "--no-net", "--pedantic", "--explain"), "."),
)
APPSTREAM_PASSED = "✔ Validation was successful.\n"


def case_validators(args):
    """Each validator passes the packaged file and says nothing more."""
    with Unpacked(deb(args)) as root:
        for command, target in VALIDATORS:
            result = run(*command, os.path.join(root, target))
            said = (result.stdout + result.stderr).replace(APPSTREAM_PASSED, "", 1)
            check(result.returncode == 0 and said.strip() == "",
                  f"{' '.join(command)} {target}: status {result.returncode}: {result.stdout}{result.stderr}")


def case_catalogue(args):
    """The metadata names what the package holds: its entry, its command, its release and date."""
    with Unpacked(deb(args)) as root:
        component = ElementTree.parse(os.path.join(root, METAINFO)).getroot()
        check(component.get("type") == "desktop-application", "the component is no desktop application")
        check(component.findtext("id") == METAINFO_ID, f"the id {component.findtext('id')!r} is not the file's name")
        launchable = component.find("launchable[@type='desktop-id']")
        check(launchable is not None and os.path.isfile(os.path.join(root, "usr/share/applications", launchable.text)),
              "the launchable names no menu entry of the package")
        binaries = [binary.text for binary in component.findall("provides/binary")]
        check(binaries and all(os.access(os.path.join(root, "usr/games", name), os.X_OK) for name in binaries),
              f"the provided binaries {binaries} are not all commands in /usr/games")
        check(component.find("content_rating[@type='oars-1.1']") is not None, "no OARS 1.1 content rating")
        entry = dict(line.split("=", 1) for line in read(os.path.join(root, DESKTOP_ENTRY), "rt").splitlines()
                     if "=" in line)
        check(os.access(os.path.join(root, "usr/games", entry.get("Exec", "")), os.X_OK),
              f"the menu entry runs {entry.get('Exec')!r}, no command of the package")
        check(any(os.path.isfile(os.path.join(root, f"usr/share/icons/hicolor/{n}x{n}/apps/{entry.get('Icon')}.png"))
                  for n in ICON_SIZES), f"the package has no icon named {entry.get('Icon')!r}")
    releases = component.findall("releases/release")
    changelog = run("dpkg-parsechangelog", "-l", os.path.join(args.repo, "debian/changelog"), "-S", "Date").stdout
    released = email.utils.parsedate_to_datetime(changelog.strip()).date().isoformat()
    check(releases and releases[0].get("version") == args.version and releases[0].get("date") == released,
          f"the newest release is {releases[0].attrib if releases else None}, not {args.version} of {released}")


# ---------------------------------------------------------------- playing it

IN_ACCESS, IN_OPEN = 0x1, 0x20


class FileWatch:
    """Which files of a folder are opened and read, from inotify's events."""

    def __init__(self, folder):
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        check(self.fd >= 0, f"inotify_init1: {os.strerror(ctypes.get_errno())}")
        watch = libc.inotify_add_watch(self.fd, os.fsencode(folder), IN_OPEN | IN_ACCESS)
        check(watch >= 0, f"inotify_add_watch {folder}: {os.strerror(ctypes.get_errno())}")

    def events(self):
        """{file name: the set of "open" and "read"} since the watch began."""
        seen = {}
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return seen
            position = 0
            while position < len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, position)
                name = data[position + 16:position + 16 + length].rstrip(b"\0").decode()
                seen.setdefault(name, set()).update({"open"} if mask & IN_OPEN else set(),
                                                    {"read"} if mask & IN_ACCESS else set())
                position += 16 + length

    def close(self):
        os.close(self.fd)


def case_played(args):
    """The unpacked package's command, typed in an empty folder, plays from its own folder and reads its sounds."""
    with Unpacked(deb(args)) as root:
        data = os.path.join(root, DATA)
        watch = FileWatch(data)
        page_data = PageData(args.repo)
        try:
            with XServer() as xserver, Game(xserver, Installed(["quellmarch"], os.path.join(root, "usr/games")),
                                            page_data, args.send_close) as game:
                launcher = game.launcher
                check(launcher.executable() == os.path.join(root, GAME),
                      f"the running program is {launcher.executable()}, not the packaged game")
                check(launcher.working_directory() == data,
                      f"the game runs in {launcher.working_directory()}, not {data}")
                # The level's banner comes after the sun's hum is loaded.
                reach_pause(game, page_data)
                events = watch.events()
                check(events.get("sun.ogg") == {"open", "read"},
                      f"the game did not open and read {DATA}/sun.ogg; the folder saw {events}")
                end_by_close_button(game)
                check(game.output() == b"", f"the launcher and game printed {game.output()[:300]!r}")
        finally:
            watch.close()


def case_apt_resolves(args):
    """apt can install the package here, and on a Debian with nothing installed, from the archive's lists."""
    package = deb(args)
    with Scratch() as scratch:
        empty_status = os.path.join(scratch, "status")
        open(empty_status, "w").close()
        for system, options in (("this system", ()), ("an empty system", ("-o", f"Dir::State::status={empty_status}"))):
            result = run("apt-get", "install", "--simulate", *options, package, timeout=180)
            planned = re.findall(r"^Inst (\S+) ", result.stdout, re.M)
            installed = f"quellmarch is already the newest version ({args.version})" in result.stdout
            check(result.returncode == 0 and ("quellmarch" in planned or installed),
                  f"apt-get on {system}: status {result.returncode}: {result.stdout[-1500:]}{result.stderr}")
            if system == "an empty system":
                depends = {re.split(r"[\s(:]", entry.strip())[0]
                           for entry in control_fields(package)["Depends"].split(",")}
                check(depends <= set(planned), f"apt would not install {sorted(depends - set(planned))}")


CASES = {
    "build": case_build,
    "lintian": case_lintian,
    "contents": case_contents,
    "hardening": case_hardening,
    "validators": case_validators,
    "catalogue": case_catalogue,
    "played": case_played,
    "apt_resolves": case_apt_resolves,
}


def run_one(args):
    args.repo = os.path.realpath(args.repo)
    CASES[args.case](args)


if __name__ == "__main__":
    sys.exit(main(CASES, run_one, required_options("--repo", "--out", "--version", "--send-close")))
