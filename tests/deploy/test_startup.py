#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
"""deploy/startup.cmd under Wine's cmd, in a throwaway Wine prefix of its own.

The script is the shipped file with its lines to edit (`share`,
`thumbprints`, and where a case says so `expect`, `downgrade` and
`prerelease`) set as an administrator would. PowerShell is
powershell_standin.cpp (it answers the signature check as a case asks and
reads the real version resources); the tool is tool_standin.cpp, built with
several version resources, which records its runs and arguments; and, where
the run itself counts (no adapter: the script must not wait; an update while
it waits), the real tool, in a network namespace without adapters.

    test_startup.py --script deploy/startup.cmd --powershell EXE --tool EXE
                    --standin VERSION=EXE ... --expect "MAC ADDRESS MASK" --work DIR
                    --template DIR
"""

import argparse
import datetime
import os
import re
import shutil
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixture"))
import wine_prefix  # noqa: E402

OPTIONS = None
IN_NAMESPACE = "DEPLOY_TEST_IN_NAMESPACE"
# The installed exe's folder in the prefix: %ProgramFiles%\set-static-ip.
INSTALLED = os.path.join("drive_c", "Program Files", "set-static-ip")
# The update's record, in the log's folder.
RECORD = os.path.join("drive_c", "windows", "Logs", "set-static-ip-update.log")
# A record line: the UTC time, the computer, the outcome.
RECORD_LINE = re.compile(r"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ) (\S+) (.+)")
# Wine's local time zone, far from UTC, so that a local time in the record shows.
ZONE = "Pacific/Kiritimati"
LOG_ARGUMENTS = r"<--log> <C:\windows\Logs\set-static-ip.log>"
THUMBPRINT = "0123456789ABCDEF0123456789ABCDEF01234567"
SUCCESSOR = "89ABCDEF0123456789ABCDEF0123456789ABCDEF"
# The longest the script may take without an adapter.
NO_HOLD_SECONDS = 10
RUN_TIMEOUT = 120


def lab_values():
    """The values of the stand-in built with other values than this build's
    (tests/deploy/CMakeLists.txt), as an expect line gives them."""
    lab = "02:00:5E:10:00:01 10.0.0.5 255.255.0.0"
    return "3A:E8:67:9D:62:08 192.168.55.100 255.255.255.0" if OPTIONS.expect == lab else lab


def windows_path(path):
    """`path` as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read(path):
    with open(path, "rb") as file:
        return file.read()


class Prefix:
    """The throwaway prefix, a copy of the end-to-end tests' template (a
    prefix's first start is the dearest step of all: made once, in main()),
    its wineserver kept running across the cases."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        shutil.rmtree(self.path, ignore_errors=True)
        wine_prefix.copy_template(OPTIONS.template, self.path)
        powershell = os.path.join(self.path, "drive_c", "windows", "system32",
                                  "WindowsPowerShell", "v1.0", "powershell.exe")
        os.makedirs(os.path.dirname(powershell), exist_ok=True)
        # In place of Wine's own, which the copy shares with the template:
        # removed first, not written into.
        if os.path.lexists(powershell):
            os.remove(powershell)
        shutil.copyfile(OPTIONS.powershell, powershell)
        os.makedirs(os.path.join(self.path, "drive_c", "windows", "Logs"), exist_ok=True)
        self.env = wine_prefix.wine_env(
            self.path, WINEDLLOVERRIDES=wine_prefix.DLL_OVERRIDES + ";powershell.exe=n", TZ=ZONE)
        # One wineserver for every case: no start-up of its own in any case's time.
        subprocess.run([wine_prefix.WINESERVER, "-p"], env=self.env, check=True, timeout=60)
        # The first Wine process starts the prefix's services, which stay as
        # long as the wineserver and hold whatever output they inherited: here
        # none, so that a case's captured output ends when its script does.
        subprocess.run([*wine_prefix.FIXED_LAYOUT, wine_prefix.WINE, "cmd", "/c", "exit"],
                       env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=RUN_TIMEOUT)

    def close(self):
        subprocess.run([wine_prefix.WINESERVER, "-k"], env=self.env, timeout=60, check=False)
        shutil.rmtree(self.path, ignore_errors=True)

    def file(self, *names):
        return os.path.join(self.path, *names)


class StartupScript(unittest.TestCase):
    prefix = None

    @classmethod
    def setUpClass(cls):
        cls.work = os.path.abspath(OPTIONS.work)
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)
        cls.prefix = Prefix(os.path.join(cls.work, "prefix"))

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.installed = self.prefix.file(INSTALLED)
        shutil.rmtree(self.installed, ignore_errors=True)
        self.share = os.path.join(self.work, "share")
        shutil.rmtree(self.share, ignore_errors=True)
        self.log = os.path.join(self.work, "log.txt")
        self.release = os.path.join(self.work, "release")
        self.tool_log = self.prefix.file("drive_c", "windows", "Logs", "set-static-ip.log")
        self.record = self.prefix.file(RECORD)
        for path in (self.log, self.release, self.tool_log, self.record):
            if os.path.exists(path):
                os.remove(path)

    # ---------------------------------------------------------------- helpers

    def install(self, version):
        os.makedirs(self.installed, exist_ok=True)
        program = OPTIONS.tool if version == "tool" else OPTIONS.standins[version]
        shutil.copyfile(program, os.path.join(self.installed, "set-static-ip.exe"))

    def publish(self, program):
        os.makedirs(self.share, exist_ok=True)
        shutil.copyfile(program, os.path.join(self.share, "set-static-ip.exe"))

    def script(self, thumbprints, edits):
        """The shipped script with its lines to edit set, as CR LF text."""
        text = read(OPTIONS.script).decode("ascii")
        edits = {"share": windows_path(self.share), "thumbprints": thumbprints,
                 "expect": OPTIONS.expect, **edits}
        for name, value in edits.items():
            pattern = re.compile(rf'^set "{name}=[^"\r\n]*"\r$', re.MULTILINE)
            self.assertEqual(len(pattern.findall(text)), 1,
                             f"the script has not exactly one line to edit for {name}")
            text = pattern.sub(lambda _, value=value: f'set "{name}={value}"\r', text)
        path = os.path.join(self.work, "startup.cmd")
        with open(path, "wb") as file:
            file.write(text.encode("ascii"))
        return path

    def run_script(self, signature="Valid " + THUMBPRINT,
                   thumbprints=f"{THUMBPRINT.lower()} {SUCCESSOR}", **edits):
        """Runs the script as Group Policy would: its status, standard error,
        the stand-ins' log lines and how long it took."""
        path = self.script(thumbprints, edits)
        env = dict(self.prefix.env, DEPLOY_TEST_SIGNATURE=signature,
                   DEPLOY_TEST_LOG=windows_path(self.log))
        started = time.monotonic()
        try:
            done = subprocess.run([*wine_prefix.FIXED_LAYOUT, wine_prefix.WINE, "cmd", "/c",
                                   windows_path(path)], env=env, capture_output=True,
                                  timeout=RUN_TIMEOUT, check=False)
        except subprocess.TimeoutExpired as error:
            self.fail(f"the script ran for more than {RUN_TIMEOUT} s; its output: "
                      f"{error.stdout!r} {error.stderr!r}")
        took = time.monotonic() - started
        lines = read(self.log).decode("utf-8").splitlines() if os.path.exists(self.log) else []
        return done.returncode, done.stderr.decode("utf-8", "replace"), lines, took

    def runs(self, lines):
        return [line for line in lines if line.startswith("run ")]

    def installed_file(self, name="set-static-ip.exe"):
        return os.path.join(self.installed, name)

    def assert_installed(self, program):
        self.assertEqual(read(self.installed_file()), read(program))
        self.assertFalse(os.path.exists(self.installed_file("set-static-ip.new.exe")),
                         "the copy is left behind")

    def outcomes(self):
        """The update record's outcomes, each line held to its form: the
        time in UTC (within the last minutes) and the computer's name."""
        if not os.path.exists(self.record):
            return []
        found = []
        for line in read(self.record).decode("utf-8").splitlines():
            match = RECORD_LINE.fullmatch(line)
            self.assertTrue(match, f"a record line without time and computer: {line!r}")
            stamp = datetime.datetime.strptime(match.group(1), "%Y-%m-%dT%H:%M:%SZ").replace(
                tzinfo=datetime.timezone.utc)
            age = datetime.datetime.now(datetime.timezone.utc) - stamp
            self.assertLess(abs(age.total_seconds()), 300, f"not the UTC time: {line!r}")
            self.assertEqual(match.group(2).lower(), socket.gethostname().split(".")[0].lower())
            found.append(match.group(3))
        return found

    def hold(self, args):
        """The installed exe started with `args` and left running, once its
        stand-in has said that it started (the real tool: once it is waiting)."""
        env = dict(self.prefix.env, DEPLOY_TEST_LOG=windows_path(self.log))
        holder = subprocess.Popen([*wine_prefix.FIXED_LAYOUT, wine_prefix.WINE,
                                   self.installed_file(), *args], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + RUN_TIMEOUT
        while not (os.path.exists(self.log) and read(self.log)):
            self.assertLess(time.monotonic(), end, "the running exe never started")
            time.sleep(0.1)
        return holder

    def release_holder(self, holder):
        with open(self.release, "w", encoding="utf-8"):
            pass
        try:
            holder.wait(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            holder.kill()
            holder.wait(timeout=RUN_TIMEOUT)

    # ------------------------------------------------------------------ cases

    def test_an_update_that_passes_the_check_is_moved_in_and_run(self):
        self.install("2.1.0")
        self.publish(OPTIONS.standins["10.0.0"])
        status, stderr, lines, _ = self.run_script()
        self.assertEqual(status, 0, stderr)
        self.assert_installed(OPTIONS.standins["10.0.0"])
        self.assertFalse(os.path.exists(self.installed_file("set-static-ip.old.exe")))
        self.assertEqual(self.runs(lines), [f"run 10.0.0 {LOG_ARGUMENTS}"])
        # The check looked at the copy beside the installed exe, not at the share.
        self.assertIn(r"powershell check C:\Program Files\set-static-ip\set-static-ip.new.exe: 0",
                      lines)
        self.assertEqual(self.outcomes(), ["updated 2.1.0 to 10.0.0"])

    def test_an_update_lands_while_the_installed_exe_runs(self):
        # The start-up task's run waiting for its adapter holds the exe's
        # image: the stand-in held, and (as root) the real tool's --wait 30.
        holders = {"the stand-in": ("2.1.0", ["--hold-until", windows_path(self.release)])}
        if os.environ.get(IN_NAMESPACE) == "1":
            holders["the real tool, --wait 30"] = ("tool", ["--wait", "30"])
        for name, (version, args) in holders.items():
            with self.subTest(name):
                self.setUp()
                self.install(version)
                installed = read(self.installed_file())
                if version == "tool":
                    # The real tool writes no stand-in log: the record of its run is the sign.
                    args = [*args, "--log", windows_path(self.log)]
                holder = self.hold(args)
                try:
                    self.publish(OPTIONS.standins["10.0.0"])
                    status, stderr, lines, _ = self.run_script()
                    self.assertEqual(status, 0, stderr)
                    self.assert_installed(OPTIONS.standins["10.0.0"])
                    self.assertEqual(self.runs(lines)[-1], f"run 10.0.0 {LOG_ARGUMENTS}")
                    # Windows, and Wine as well, refuse to delete the file
                    # of a running image: it waits for the next start.
                    old = self.installed_file("set-static-ip.old.exe")
                    self.assertTrue(os.path.exists(old))
                    self.assertEqual(read(old), installed)
                    self.assertEqual(len(self.outcomes()), 1)
                    self.assertRegex(self.outcomes()[0], r"\Aupdated \S+( \(pre-release\))? to 10\.0\.0\Z")
                finally:
                    if version == "tool":
                        # No need to sit out its 30 s.
                        holder.kill()
                    self.release_holder(holder)
                # The next start: the old file is gone, nothing else changes.
                status, stderr, _, _ = self.run_script()
                self.assertEqual(status, 0, stderr)
                self.assertFalse(os.path.exists(old), "the old exe outlives the next start")
                self.assert_installed(OPTIONS.standins["10.0.0"])
                self.assertEqual(self.outcomes()[-1], "kept 10.0.0: the share's exe is the installed one")

    def test_a_copy_that_cannot_move_the_installed_exe_aside_keeps_it(self):
        self.install("2.1.0")
        self.publish(OPTIONS.standins["10.0.0"])
        # A reader that lets nobody rename the installed exe (a scanner).
        env = dict(self.prefix.env, DEPLOY_TEST_LOG=windows_path(self.log))
        locker = subprocess.Popen(
            [*wine_prefix.FIXED_LAYOUT, wine_prefix.WINE, OPTIONS.standins["2.1.0"], "--lock",
             windows_path(self.installed_file()), windows_path(self.release)],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            end = time.monotonic() + RUN_TIMEOUT
            while not (os.path.exists(self.log) and b"locked" in read(self.log)):
                self.assertLess(time.monotonic(), end, "the lock was never taken")
                time.sleep(0.1)
            status, stderr, lines, _ = self.run_script()
        finally:
            self.release_holder(locker)
        self.assertEqual(status, 1, stderr)
        self.assertIn("cannot move", stderr)
        self.assert_installed(OPTIONS.standins["2.1.0"])
        self.assertEqual(self.runs(lines), [f"run 2.1.0 {LOG_ARGUMENTS}"])
        self.assertEqual(self.outcomes(),
                         ["failed 10.0.0, kept 2.1.0: the installed exe cannot be moved aside"])

    def test_only_the_right_exe_goes_in(self):
        # installed, offered, the script's edits: the outcome recorded. A
        # refusal keeps and runs the installed exe, deletes the copy, and
        # makes the status 1.
        lab = "2.2.0-lab"
        cases = [
            ("a downgrade", "10.0.0", "2.1.0", {},
             "refused 2.1.0, kept 10.0.0: a downgrade (downgrade=yes takes it)"),
            ("a downgrade allowed", "10.0.0", "2.1.0", {"downgrade": "yes"},
             "updated 10.0.0 to 2.1.0"),
            ("a pre-release", "2.1.0", "2.2.0-pre", {},
             "refused 2.2.0 (pre-release), kept 2.1.0: a pre-release (prerelease=yes takes it)"),
            ("a pre-release allowed", "2.1.0", "2.2.0-pre", {"prerelease": "yes"},
             "updated 2.1.0 to 2.2.0 (pre-release)"),
            ("a pre-release of the installed release", "2.2.0", "2.2.0-pre", {"prerelease": "yes"},
             "refused 2.2.0 (pre-release), kept 2.2.0: a downgrade (downgrade=yes takes it)"),
            ("other built-in values", "2.1.0", lab, {},
             "refused 2.2.0, kept 2.1.0: other built-in values than the installed exe's "
             "(or expect's)"),
            ("other built-in values, though expect has them", "2.1.0", lab,
             {"expect": lab_values()}, "refused 2.2.0, kept 2.1.0: other built-in values than "
             "the installed exe's (or expect's)"),
            ("2.0.0, a downgrade allowed", "2.1.0", "2.0.0", {"downgrade": "yes"},
             "refused 2.0.0, kept 2.1.0: its version cannot be read or is below 2.1.0"),
            ("1.0.0, a downgrade allowed", "2.1.0", "1.0.0", {"downgrade": "yes"},
             "refused 1.0.0, kept 2.1.0: its version cannot be read or is below 2.1.0"),
            ("no version", "2.1.0", "none", {},
             "refused unreadable, kept 2.1.0: its version cannot be read or is below 2.1.0"),
        ]
        for name, installed, offered, edits, outcome in cases:
            with self.subTest(name):
                self.setUp()
                self.install(installed)
                before = read(self.installed_file())
                self.publish(OPTIONS.standins[offered])
                status, stderr, lines, _ = self.run_script(**edits)
                self.assertEqual(self.outcomes(), [outcome])
                self.assertFalse(os.path.exists(self.installed_file("set-static-ip.new.exe")))
                if outcome.startswith("updated"):
                    self.assertEqual(status, 0, stderr)
                    self.assert_installed(OPTIONS.standins[offered])
                else:
                    self.assertEqual(status, 1, stderr)
                    self.assertEqual(read(self.installed_file()), before)
                    self.assertEqual(len(self.runs(lines)), 1)

    def test_a_first_install_checks_the_expected_values(self):
        cases = {"expect as built": (OPTIONS.expect, True),
                 "expect in lower case, spaced out": (" " + OPTIONS.expect.lower().replace(" ", "  "), True),
                 "expect of another variant": (lab_values(), False),
                 "expect left empty": ("", False)}
        for name, (expect, taken) in cases.items():
            with self.subTest(name):
                self.setUp()
                self.publish(OPTIONS.standins["2.1.0"])
                status, stderr, lines, _ = self.run_script(expect=expect)
                if taken:
                    self.assertEqual(status, 0, stderr)
                    self.assert_installed(OPTIONS.standins["2.1.0"])
                    self.assertEqual(self.runs(lines), [f"run 2.1.0 {LOG_ARGUMENTS}"])
                    self.assertEqual(self.outcomes(), ["installed 2.1.0"])
                else:
                    self.assertEqual(status, 1)
                    self.assertIn("nothing to run", stderr)
                    self.assertFalse(os.listdir(self.installed))
                    self.assertEqual(self.outcomes(), [
                        "refused 2.1.0, kept none: other built-in values than the installed "
                        "exe's (or expect's)"])

    def test_a_share_that_is_not_there_keeps_and_runs_the_installed_exe(self):
        self.install("2.1.0")
        status, stderr, lines, _ = self.run_script()
        self.assertEqual(status, 1, stderr)
        self.assertIn("cannot copy", stderr)
        self.assert_installed(OPTIONS.standins["2.1.0"])
        self.assertEqual(self.runs(lines), [f"run 2.1.0 {LOG_ARGUMENTS}"])
        self.assertFalse([line for line in lines if "check" in line],
                         "a check without a copy")
        self.assertEqual(self.outcomes(), [
            "kept 2.1.0: the share's exe cannot be copied (is the share reachable?)"])

    def test_the_installed_exe_on_the_share_changes_nothing(self):
        self.install("2.1.0")
        self.publish(OPTIONS.standins["2.1.0"])
        status, stderr, lines, _ = self.run_script()
        self.assertEqual(status, 0, stderr)
        self.assert_installed(OPTIONS.standins["2.1.0"])
        self.assertEqual(self.runs(lines), [f"run 2.1.0 {LOG_ARGUMENTS}"])
        self.assertEqual(self.outcomes(), ["kept 2.1.0: the share's exe is the installed one"])

    def test_a_copy_that_fails_the_check_is_deleted_and_the_installed_exe_run(self):
        cases = {
            "not signed": ("NotSigned", f"{THUMBPRINT} {SUCCESSOR}"),
            "a signer not in the list": (f"Valid {THUMBPRINT}", SUCCESSOR),
            "a hash that does not match": (f"HashMismatch {THUMBPRINT}", THUMBPRINT),
            "the list left as shipped": (f"Valid {THUMBPRINT}", None),
        }
        for name, (signature, thumbprints) in cases.items():
            with self.subTest(name):
                self.setUp()
                self.install("2.1.0")
                self.publish(OPTIONS.standins["10.0.0"])
                if thumbprints is None:
                    thumbprints = re.search(r'^set "thumbprints=([^"\r\n]*)"',
                                            read(OPTIONS.script).decode(), re.MULTILINE).group(1)
                status, stderr, lines, _ = self.run_script(signature, thumbprints)
                self.assertEqual(status, 1, stderr)
                self.assertIn("refused", stderr)
                self.assertIn(r"powershell check "
                              r"C:\Program Files\set-static-ip\set-static-ip.new.exe: 1", lines)
                self.assert_installed(OPTIONS.standins["2.1.0"])
                self.assertEqual(self.runs(lines), [f"run 2.1.0 {LOG_ARGUMENTS}"])
                self.assertEqual(self.outcomes(), [
                    "refused 10.0.0, kept 2.1.0: not signed by a certificate in thumbprints"])

    def test_nothing_installed_and_no_update_fails_with_a_message(self):
        status, stderr, lines, _ = self.run_script()
        self.assertEqual(status, 1)
        self.assertIn("is not there: nothing to run", stderr)
        self.assertEqual(self.runs(lines), [])

    def test_the_version_guard_runs_an_old_or_unknown_exe_without_arguments(self):
        # The installed exe's version as its resource gives it: what it is
        # run with, and the script's status (the run's 0, or 1 for a guard
        # that held the arguments back).
        cases = {"1.0.0": ("run 1.0.0", 1, {}), "none": ("run none", 1, {}),
                 "2.0.0": ("run 2.0.0", 1, {}),
                 "2.2.0-pre": ("run 2.2.0", 1, {}),
                 "2.2.0-pre, allowed": (f"run 2.2.0 {LOG_ARGUMENTS}", 0, {"prerelease": "yes"}),
                 "2.1.0": (f"run 2.1.0 {LOG_ARGUMENTS}", 0, {}),
                 "10.0.0": (f"run 10.0.0 {LOG_ARGUMENTS}", 0, {})}
        for name, (run, want, edits) in cases.items():
            with self.subTest(name):
                self.setUp()
                self.install(name.split(",")[0])
                # The share's copy is the installed one: no update, only the run.
                self.publish(self.installed_file())
                status, stderr, lines, _ = self.run_script(**edits)
                self.assertEqual(status, want, stderr)
                self.assertEqual(self.runs(lines), [run])
                # Read before the first run, never by running it.
                self.assertLess(lines.index(next(line for line in lines
                                                 if line.startswith("powershell version"))),
                                lines.index(run))
                self.assertEqual("without arguments" in stderr, want == 1, stderr)

    def test_without_an_adapter_the_real_tool_ends_within_ten_seconds(self):
        if os.environ.get(IN_NAMESPACE) != "1":
            self.skipTest("needs root, for a network namespace without adapters")
        self.publish(OPTIONS.tool)
        # This build may be a pre-release: taken only when allowed.
        status, stderr, _, took = self.run_script(prerelease="yes")
        self.assertEqual(status, 0, stderr)
        self.assert_installed(OPTIONS.tool)
        self.assertLess(took, NO_HOLD_SECONDS)
        # It ran, with the log: its record says it found no adapter.
        self.assertIn("no adapter matches", read(self.tool_log).decode("utf-8"))


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--powershell", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--standin", action="append", default=[], metavar="VERSION=EXE")
    parser.add_argument("--expect", required=True,
                        help="the build's values as the script's expect line has them")
    parser.add_argument("--work", required=True)
    parser.add_argument("--template", required=True,
                        help="the template Wine prefix (tests/fixture/wine_prefix.py)")
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.standins = dict(each.split("=", 1) for each in OPTIONS.standin)
    OPTIONS.template = os.path.abspath(OPTIONS.template)
    # Made in the machine's own namespace, as the end-to-end tests make it,
    # so that the template is the same whoever comes first.
    wine_prefix.make_template_prefix(OPTIONS.template)
    if os.geteuid() == 0 and os.environ.get(IN_NAMESPACE) != "1":
        # A network namespace of its own, only loopback in it, for the
        # whole run: the wineserver starts in it, so Wine lists no adapter.
        os.execvpe("unshare", ["unshare", "--net", "--", sys.executable, *sys.argv],
                   dict(os.environ, **{IN_NAMESPACE: "1"}))
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
