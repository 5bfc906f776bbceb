#!/usr/bin/python3
"""Debian's own checks of the package that tools/package.sh builds.

Usage: debian_checks.py CASE --repo REPOSITORY --out FOLDER --version VERSION
CASE is one of the names in CASES below. Both cases use the package that the
case package_build left in FOLDER.

- reproducible: builds the package a second time the way tools/package.sh does,
  varying what Debian's reproducibility checks vary, and wants the same bytes.
- autopkgtest: runs the package's debian/tests against the built package with
  autopkgtest's null runner, which installs it on this machine; the package is
  purged again afterwards, as it was not installed before.
"""

import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import time

from quellmarch_tests.cases import Failure, check, main, required_options

# What the second build changes, as reprotest does: a far-off clock, another
# umask, a locale whose collation differs from C's and a time zone a day away.
CLOCK_SHIFT = "+398d"           # libfaketime's offset: a year and a month later
UMASKS = (0o022, 0o002)         # the one the first build did not use
LOCALE = ("et_EE", "UTF-8")     # Estonian sorts z between s and t
TIME_ZONES = ("GMT+12", "GMT-14")
REPORT_LINES = 200              # of diffoscope's report, printed; the whole of it lies beside the build
AUTOPKGTEST_LIMIT = 600         # seconds


def run(*command, timeout=120, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **options)


def architecture():
    return run("dpkg", "--print-architecture").stdout.strip()


def built_deb(folder, version):
    return os.path.join(folder, f"quellmarch_{version}_{architecture()}.deb")


# ---------------------------------------------------------------- reproducibility

def compiled_locale(folder):
    """LOCPATH and the name of the varied locale, compiled into folder from the locales package's sources."""
    name = f"{LOCALE[0]}.{LOCALE[1]}"
    result = run("localedef", "-i", LOCALE[0], "-f", LOCALE[1], os.path.join(folder, name))
    check(result.returncode == 0, f"localedef {name}: {result.stderr.strip()} (is the locales package there?)")
    return folder, name


def faketime_library():
    machine = run("dpkg-architecture", "-q", "DEB_HOST_MULTIARCH").stdout.strip()
    path = f"/usr/lib/{machine}/faketime/libfaketime.so.1"
    check(os.path.exists(path), f"{path} is missing: is the faketime package there?")
    return path


def varied_environment(locale_path, locale):
    """The first build's environment with the clock, locale and time zone changed; SOURCE_DATE_EPOCH stays."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("LC_") and name not in ("LANG", "LANGUAGE", "SOURCE_DATE_EPOCH")}
    zone = TIME_ZONES[1] if os.environ.get("TZ") != TIME_ZONES[1] else TIME_ZONES[0]
    # dpkg-buildpackage takes SOURCE_DATE_EPOCH from the changelog in both builds.
    env.update(TZ=zone, LOCPATH=locale_path, LANG=locale, LC_ALL=locale, LANGUAGE="et:fr",
               LD_PRELOAD=faketime_library(), FAKETIME=CLOCK_SHIFT, FAKETIME_DONT_FAKE_MONOTONIC="1",
               # Files keep their real times, as make must compare them.
               NO_FAKE_STAT="1")
    return env


def other_umask():
    current = os.umask(UMASKS[0])
    os.umask(current)
    return UMASKS[1] if current == UMASKS[0] else UMASKS[0]


def diffoscope_report(first, second, report):
    """diffoscope's text report of two files, written to report; returns its first lines."""
    result = run("diffoscope", "--no-progress", "--text", report, first, second, timeout=600)
    check(result.returncode in (0, 1), f"diffoscope failed: status {result.returncode}: {result.stderr[-500:]}")
    with open(report, encoding="utf-8", errors="replace") as f:
        return "".join(f.readlines()[:REPORT_LINES])


def check_same_bytes(first, second, report):
    """Fails with diffoscope's report unless the two packages are bit for bit the same."""
    if filecmp.cmp(first, second, shallow=False):
        return
    shown = diffoscope_report(first, second, report)
    raise Failure(f"{first} and {second} differ; diffoscope says (all of it in {report}):\n{shown}")


def check_difference_reported(package, folder):
    """The control: a package that differs only in one file's time is caught, and diffoscope names the file."""
    tree, doctored = os.path.join(folder, "tree"), os.path.join(folder, "doctored.deb")
    check(run("dpkg-deb", "-R", package, tree).returncode == 0, "dpkg-deb -R failed")
    changelog = os.path.join(tree, "usr/share/doc/quellmarch/changelog.gz")
    os.utime(changelog, (0, 0))
    check(run("dpkg-deb", "--root-owner-group", "-Zxz", "-b", tree, doctored).returncode == 0, "dpkg-deb -b failed")
    try:
        check_same_bytes(package, doctored, os.path.join(folder, "control.diffoscope.txt"))
    except Failure as failure:
        check("changelog.gz" in str(failure) and "1970-01-01" in str(failure),
              f"diffoscope's report does not show the doctored file's time: {failure}")
        return
    raise Failure("a package with a file of another time passed as the same")


def case_reproducible(args):
    """A second build, elsewhere, later, under another umask, locale and time zone, gives the same package."""
    first = built_deb(args.out, args.version)
    check(os.path.isfile(first), f"{first} is missing: did package_build pass?")
    # Beside the first build's folder, deeper and under another name.
    second_out = os.path.join(os.path.dirname(args.out), "package-again", "elsewhere")
    shutil.rmtree(os.path.dirname(second_out), ignore_errors=True)
    os.makedirs(second_out)
    with tempfile.TemporaryDirectory(prefix="quellmarch-reproducible-") as scratch:
        check_difference_reported(first, scratch)
        locale_path, locale = compiled_locale(scratch)
        env, umask = varied_environment(locale_path, locale), other_umask()
        shifted = int(run("date", "+%s", env=env).stdout) - time.time()
        check(shifted > 300 * 86400, f"libfaketime moved the clock by {shifted:.0f} s only")
        print(f"second build in {second_out}: clock {CLOCK_SHIFT}, umask {umask:03o}, {locale}, TZ={env['TZ']}")
        result = run(os.path.join(args.repo, "tools", "package.sh"), second_out, timeout=840, env=env,
                     preexec_fn=lambda: os.umask(umask))
        print(result.stdout[-1500:], result.stderr[-1500:], sep="\n")
        check(result.returncode == 0, f"the second build failed with status {result.returncode}")
        second = built_deb(second_out, args.version)
        check_same_bytes(first, second, os.path.join(second_out, "diffoscope.txt"))
    print(f"{os.path.basename(first)}: the same {os.path.getsize(first)} bytes from both builds")


# ---------------------------------------------------------------- autopkgtest

def as_root():
    """What runs a command as root: nothing when the test runs as root, else sudo without a password prompt."""
    return () if os.geteuid() == 0 else ("sudo", "-n")


def installed_status():
    return run("dpkg-query", "-W", "-f=${Status}", "quellmarch").stdout


def case_autopkgtest(args):
    """debian/tests passes against the built package, which is purged again afterwards."""
    package, source = built_deb(args.out, args.version), os.path.join(args.out, f"quellmarch_{args.version}.dsc")
    check(os.path.isfile(package) and os.path.isfile(source), f"{package} or {source} is missing: did package_build pass?")
    # The null runner installs into this very system: a player's own install must not be replaced, then removed.
    check("installed" not in installed_status(), "quellmarch is installed on this machine; the null runner "
          "would replace it and this test would remove it: purge it first")
    results = os.path.join(args.out, "autopkgtest")
    shutil.rmtree(results, ignore_errors=True)
    try:
        result = run(*as_root(), "autopkgtest", "--output-dir", results, package, source, "--", "null",
                     timeout=AUTOPKGTEST_LIMIT)
    finally:
        purge = run(*as_root(), "dpkg", "--purge", "quellmarch", timeout=300)
        print(f"dpkg --purge quellmarch: status {purge.returncode}")
    print(result.stdout[-4000:], result.stderr[-3000:], sep="\n")
    check("installed" not in installed_status(), f"quellmarch is still installed: {purge.stderr[-500:]}")
    with open(os.path.join(results, "summary"), encoding="utf-8") as f:
        summary = f.read()
    verdicts = dict(line.split()[:2] for line in summary.splitlines() if line.strip())
    check(result.returncode == 0 and verdicts == {"smoke": "PASS"},
          f"autopkgtest: status {result.returncode}, summary {summary!r}")
    print(f"autopkgtest: {summary.strip()}")


CASES = {
    "reproducible": case_reproducible,
    "autopkgtest": case_autopkgtest,
}


def run_check(args):
    args.repo, args.out = os.path.realpath(args.repo), os.path.realpath(args.out)
    CASES[args.case](args)


if __name__ == "__main__":
    sys.exit(main(CASES, run_check, required_options("--repo", "--out", "--version")))
