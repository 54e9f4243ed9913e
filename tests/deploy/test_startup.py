#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
"""deploy/startup.cmd under Wine's cmd, in a throwaway Wine prefix of its own.

The script is the shipped file with its two lines to edit, `share` and
`thumbprints`, set as an administrator would. PowerShell is
powershell_standin.cpp (it answers the signature check as a case asks and
reads the real FileVersion); the tool is tool_standin.cpp, built with several
version resources, which records its runs and arguments; and, where the run
itself counts (no adapter: the script must not wait), the real tool, in a
network namespace without adapters.

    test_startup.py --script deploy/startup.cmd --powershell EXE --tool EXE
                    --standin VERSION=EXE ... --work DIR
"""

import argparse
import os
import re
import shutil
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
LOG_ARGUMENTS = r"<--log> <C:\windows\Logs\set-static-ip.log>"
THUMBPRINT = "0123456789ABCDEF0123456789ABCDEF01234567"
SUCCESSOR = "89ABCDEF0123456789ABCDEF0123456789ABCDEF"
# The longest the script may take without an adapter.
NO_HOLD_SECONDS = 10
RUN_TIMEOUT = 120


def windows_path(path):
    """`path` as Wine's Z: drive shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read(path):
    with open(path, "rb") as file:
        return file.read()


class Prefix:
    """The throwaway prefix, its wineserver kept running across the cases."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        shutil.rmtree(self.path, ignore_errors=True)
        wine_prefix.make_template_prefix(self.path)
        powershell = os.path.join(self.path, "drive_c", "windows", "system32",
                                  "WindowsPowerShell", "v1.0", "powershell.exe")
        os.makedirs(os.path.dirname(powershell), exist_ok=True)
        shutil.copyfile(OPTIONS.powershell, powershell)
        os.makedirs(os.path.join(self.path, "drive_c", "windows", "Logs"), exist_ok=True)
        self.env = wine_prefix.wine_env(
            self.path, WINEDLLOVERRIDES=wine_prefix.DLL_OVERRIDES + ";powershell.exe=n")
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
        if os.path.exists(self.log):
            os.remove(self.log)
        self.tool_log = self.prefix.file("drive_c", "windows", "Logs", "set-static-ip.log")
        if os.path.exists(self.tool_log):
            os.remove(self.tool_log)

    # ---------------------------------------------------------------- helpers

    def install(self, version):
        os.makedirs(self.installed, exist_ok=True)
        shutil.copyfile(OPTIONS.standins[version], os.path.join(self.installed, "set-static-ip.exe"))

    def publish(self, program):
        os.makedirs(self.share, exist_ok=True)
        shutil.copyfile(program, os.path.join(self.share, "set-static-ip.exe"))

    def script(self, thumbprints):
        """The shipped script with its two lines to edit set, as CR LF text."""
        text = read(OPTIONS.script).decode("ascii")
        edits = {"share": windows_path(self.share), "thumbprints": thumbprints}
        for name, value in edits.items():
            pattern = re.compile(rf'^set "{name}=[^"\r\n]*"\r$', re.MULTILINE)
            self.assertEqual(len(pattern.findall(text)), 1,
                             f"the script has not exactly one line to edit for {name}")
            text = pattern.sub(lambda _: f'set "{name}={value}"\r', text)
        path = os.path.join(self.work, "startup.cmd")
        with open(path, "wb") as file:
            file.write(text.encode("ascii"))
        return path

    def run_script(self, signature="Valid " + THUMBPRINT,
                   thumbprints=f"{THUMBPRINT.lower()} {SUCCESSOR}"):
        """Runs the script as Group Policy would: its status, standard error,
        the stand-ins' log lines and how long it took."""
        path = self.script(thumbprints)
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

    def assert_installed(self, program):
        self.assertEqual(read(os.path.join(self.installed, "set-static-ip.exe")), read(program))
        self.assertFalse(os.path.exists(os.path.join(self.installed, "set-static-ip.new.exe")),
                         "the copy is left behind")

    # ------------------------------------------------------------------ cases

    def test_an_update_that_passes_the_check_is_moved_in_and_run(self):
        self.install("2.0.0")
        self.publish(OPTIONS.standins["10.0.0"])
        status, stderr, lines, _ = self.run_script()
        self.assertEqual(status, 0, stderr)
        self.assert_installed(OPTIONS.standins["10.0.0"])
        self.assertEqual(self.runs(lines), [f"run 10.0.0 {LOG_ARGUMENTS}"])
        # The check looked at the copy beside the installed exe, not at the share.
        self.assertIn(r"powershell signature C:\Program Files\set-static-ip\set-static-ip.new.exe: 0",
                      lines)

    def test_an_update_onto_a_machine_without_the_tool_installs_it(self):
        self.publish(OPTIONS.standins["2.0.0"])
        status, stderr, lines, _ = self.run_script()
        self.assertEqual(status, 0, stderr)
        self.assert_installed(OPTIONS.standins["2.0.0"])
        self.assertEqual(self.runs(lines), [f"run 2.0.0 {LOG_ARGUMENTS}"])

    def test_a_share_that_is_not_there_keeps_and_runs_the_installed_exe(self):
        self.install("2.0.0")
        status, stderr, lines, _ = self.run_script()
        self.assertEqual(status, 0, stderr)
        self.assertIn("cannot copy", stderr)
        self.assert_installed(OPTIONS.standins["2.0.0"])
        self.assertEqual(self.runs(lines), [f"run 2.0.0 {LOG_ARGUMENTS}"])
        self.assertFalse([line for line in lines if "signature" in line],
                         "a signature check without a copy")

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
                self.install("2.0.0")
                self.publish(OPTIONS.standins["10.0.0"])
                if thumbprints is None:
                    status, stderr, lines, _ = self.run_shipped_thumbprints(signature)
                else:
                    status, stderr, lines, _ = self.run_script(signature, thumbprints)
                self.assertEqual(status, 0, stderr)
                self.assertIn("not signed by a certificate", stderr)
                self.assertIn(r"powershell signature "
                              r"C:\Program Files\set-static-ip\set-static-ip.new.exe: 1", lines)
                self.assert_installed(OPTIONS.standins["2.0.0"])
                self.assertEqual(self.runs(lines), [f"run 2.0.0 {LOG_ARGUMENTS}"])

    def run_shipped_thumbprints(self, signature):
        shipped = re.search(r'^set "thumbprints=([^"\r\n]*)"', read(OPTIONS.script).decode(),
                            re.MULTILINE).group(1)
        return self.run_script(signature, shipped)

    def test_a_move_that_fails_deletes_the_copy_and_runs_the_installed_exe(self):
        self.install("2.0.0")
        self.publish(OPTIONS.standins["10.0.0"])
        # The installed exe is running (the start-up task waiting for an
        # adapter): it cannot be replaced.
        release = os.path.join(self.work, "release")
        if os.path.exists(release):
            os.remove(release)
        env = dict(self.prefix.env, DEPLOY_TEST_LOG=windows_path(self.log))
        holder = subprocess.Popen(
            [*wine_prefix.FIXED_LAYOUT, wine_prefix.WINE,
             os.path.join(self.installed, "set-static-ip.exe"), "--hold-until",
             windows_path(release)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            end = time.monotonic() + RUN_TIMEOUT
            while not (os.path.exists(self.log) and read(self.log)):
                self.assertLess(time.monotonic(), end, "the running exe never started")
                time.sleep(0.1)
            status, stderr, lines, _ = self.run_script()
        finally:
            with open(release, "w", encoding="utf-8"):
                pass
            holder.wait(timeout=RUN_TIMEOUT)
        self.assertEqual(status, 0, stderr)
        self.assertIn("cannot replace", stderr)
        self.assert_installed(OPTIONS.standins["2.0.0"])
        self.assertEqual(self.runs(lines),
                         [f"run 2.0.0 <--hold-until> <{windows_path(release)}>",
                          f"run 2.0.0 {LOG_ARGUMENTS}"])

    def test_nothing_installed_and_no_update_fails_with_a_message(self):
        status, stderr, lines, _ = self.run_script()
        self.assertEqual(status, 1)
        self.assertIn("is not there: nothing to run", stderr)
        self.assertEqual(self.runs(lines), [])

    def test_the_version_guard_runs_an_old_or_unknown_exe_without_arguments(self):
        # The installed exe's version as its resource gives it: what it is run with.
        cases = {"1.0.0": "run 1.0.0", "none": "run none",
                 "2.0.0": f"run 2.0.0 {LOG_ARGUMENTS}", "10.0.0": f"run 10.0.0 {LOG_ARGUMENTS}"}
        for version, run in cases.items():
            with self.subTest(version):
                self.setUp()
                self.install(version)
                status, stderr, lines, _ = self.run_script()
                self.assertEqual(status, 0, stderr)
                self.assertEqual(self.runs(lines), [run])
                # Read before the first run, never by running it.
                self.assertLess(lines.index(next(line for line in lines
                                                 if line.startswith("powershell version"))),
                                lines.index(run))
                self.assertEqual("older than 2.0.0" in stderr, run == f"run {version}", stderr)

    def test_an_update_to_an_old_exe_is_run_without_arguments(self):
        self.install("2.0.0")
        self.publish(OPTIONS.standins["1.0.0"])
        status, stderr, lines, _ = self.run_script()
        self.assertEqual(status, 0, stderr)
        self.assert_installed(OPTIONS.standins["1.0.0"])
        self.assertEqual(self.runs(lines), ["run 1.0.0"])

    def test_without_an_adapter_the_real_tool_ends_within_ten_seconds(self):
        if os.environ.get(IN_NAMESPACE) != "1":
            self.skipTest("needs root, for a network namespace without adapters")
        self.publish(OPTIONS.tool)
        status, stderr, _, took = self.run_script()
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
    parser.add_argument("--work", required=True)
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.standins = dict(each.split("=", 1) for each in OPTIONS.standin)
    if os.geteuid() == 0 and os.environ.get(IN_NAMESPACE) != "1":
        # A network namespace of its own, only loopback in it, for the
        # whole run: the wineserver starts in it, so Wine lists no adapter.
        os.execvpe("unshare", ["unshare", "--net", "--", sys.executable, *sys.argv],
                   dict(os.environ, **{IN_NAMESPACE: "1"}))
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
