#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
"""What this machine can check of the deploy/ recipes without Windows (there
is no PowerShell here): each file's first lines (licence, shell, what to
edit); in every recipe, the exe's version is read from the file before the
exe is first called, and an old, unreadable or missing exe ends it with a
message; in the PowerShell recipes, no `exit $LASTEXITCODE` that nothing
before it set.

    test_recipes.py --deploy DIR
"""

import argparse
import os
import re
import sys
import unittest

OPTIONS = None
RECIPES = ("startup.cmd", "register-tasks.ps1", "intune-detect.ps1", "intune-remediate.ps1",
           "intune-uninstall.ps1", "SetStaticIp.dsc.ps1", "ansible-tasks.yml")
POWERSHELL = [name for name in RECIPES if name.endswith(".ps1")]
# Run by PowerShell in tests/deploy/*.Tests.ps1 (the version guard, the
# missing exe, what each block or task runs): their text is not checked here.
RUN_BY_PESTER = ("register-tasks.ps1", "SetStaticIp.dsc.ps1")
HEADER_LINES = 12
# The licence header's tags, split so that licence scanners do not take
# these lines for this file's own.
LICENCE_TAG = "SPDX-" "License-Identifier: MIT"
COPYRIGHT_TAG = "SPDX-" "FileCopyrightText:"
# A call of the tool: its variable invoked (PowerShell's `& $exe`, cmd's
# "%exe%") or handed to a task as the program (Ansible's argv).
CALLS = {
    ".ps1": re.compile(r"&\s*\$exe\b"),
    ".cmd": re.compile(r'^\s*"%exe%"', re.MULTILINE),
    ".yml": re.compile(r'argv:\s*\["\{\{ set_static_ip_exe \}\}"'),
}
# Reading the version from the file, without running it.
VERSION_READS = {
    ".ps1": re.compile(r"\(Get-Item -LiteralPath \$exe\)\.VersionInfo\.FileVersion"),
    ".cmd": re.compile(r"\(Get-Item -LiteralPath \$env:exe\)\.VersionInfo\.FileVersion"),
    ".yml": re.compile(r"\(Get-Item -LiteralPath \$Path\)\.VersionInfo\.FileVersion"),
}


def text_of(name):
    with open(os.path.join(OPTIONS.deploy, name), encoding="utf-8", newline="") as file:
        return file.read()


def code_of(name):
    """The file without its comment lines (`#`, or cmd's `rem`)."""
    comment = re.compile(r"^\s*(#|rem\b)", re.IGNORECASE)
    return "\n".join(line for line in text_of(name).splitlines() if not comment.match(line))


def extension(name):
    return os.path.splitext(name)[1]


class EveryRecipe(unittest.TestCase):
    def test_the_folder_holds_the_recipes_and_nothing_else(self):
        self.assertEqual(sorted(os.listdir(OPTIONS.deploy)), sorted(RECIPES))

    def test_first_lines_name_licence_shell_and_what_to_edit(self):
        for name in RECIPES:
            with self.subTest(name):
                head = text_of(name).splitlines()[:HEADER_LINES]
                self.assertIn(LICENCE_TAG, "\n".join(head[:4]))
                self.assertIn(COPYRIGHT_TAG, "\n".join(head[:4]))
                self.assertTrue(any(re.search(r"\b(Shell|for cmd)\b", line) for line in head),
                                "no line names its shell")
                self.assertTrue(any(re.search(r"\bEdit\b", line) for line in head),
                                "no line says what to edit")

    def test_the_version_is_read_before_the_first_call(self):
        for name in (name for name in RECIPES if name not in RUN_BY_PESTER):
            with self.subTest(name):
                code = code_of(name)
                read = VERSION_READS[extension(name)].search(code)
                calls = list(CALLS[extension(name)].finditer(code))
                self.assertTrue(read, "the version is never read from the file")
                self.assertTrue(calls, "the exe is never called")
                for call in calls:
                    self.assertLess(read.start(), call.start(),
                                    f"called before its version is read: {call.group(0)}")

    def test_the_cmd_script_edits_the_share_on_one_line_near_the_top(self):
        lines = text_of("startup.cmd").split("\r\n")
        shares = [number for number, line in enumerate(lines) if line.startswith('set "share=')]
        self.assertEqual(len(shares), 1)
        self.assertLess(shares[0], 30)
        self.assertTrue(all(line.endswith("\r\n") or not line
                            for line in text_of("startup.cmd").splitlines(keepends=True)),
                        "cmd reads its script by CR LF lines")

    def test_the_cmd_script_joins_no_step_with_or(self):
        # Wine's cmd runs the right of every || even after a success.
        self.assertNotIn("||", code_of("startup.cmd"))


class PowerShellRecipes(unittest.TestCase):
    """The version guard of each PowerShell recipe, statement by statement:
    the same four steps, in order, before the first call."""

    # The oldest version each recipe runs with arguments: --undo, all the
    # uninstall script does, comes with 2.1.0 (2.0.0 refuses it with 160).
    MINIMUM = {"intune-uninstall.ps1": "2.1.0"}

    @classmethod
    def minimum(cls, name):
        return re.escape(cls.MINIMUM.get(name, "2.0.0"))

    @classmethod
    def guard(cls, name):
        least = cls.minimum(name)
        return [
            # A missing exe: a message and a failure.
            re.compile(r"if \(-not \(Test-Path -LiteralPath \$exe -PathType Leaf\)\) \{\s*"
                       r"(Write-Output|\[Console\]::Error\.WriteLine\(|throw)\s*\(?\"set-static-ip: "
                       r"\$exe is not there\"\)?\s*(exit 1\s*)?\}"),
            # The version, $null when it cannot be read or parsed.
            re.compile(r"\$version = \$null\s*try \{ \$version = \[version\]\(Get-Item -LiteralPath "
                       r"\$exe\)\.VersionInfo\.FileVersion \} catch \{ \}"),
            # Below the minimum or unreadable: refused.
            re.compile(rf"if \(-not \$version -or \$version -lt \[version\]'{least}'\) \{{[^}}]*"
                       rf"needs {least} or later"),
        ]

    def test_each_guards_in_order_before_calling(self):
        for name in (name for name in POWERSHELL if name not in RUN_BY_PESTER):
            with self.subTest(name):
                code = code_of(name)
                at = 0
                for step in self.guard(name):
                    found = step.search(code, at)
                    self.assertTrue(found, f"no {step.pattern!r} after offset {at}")
                    at = found.end()
                first_call = CALLS[".ps1"].search(code)
                if first_call:
                    self.assertLess(at, first_call.start())

    def test_below_two_the_detection_and_the_scripts_exit_1(self):
        for name in ("intune-detect.ps1", "intune-remediate.ps1", "intune-uninstall.ps1"):
            with self.subTest(name):
                code = code_of(name)
                least = self.minimum(name)
                refusal = re.search(rf"-lt \[version\]'{least}'\) \{{(?P<body>[^}}]*)\}}", code)
                self.assertTrue(refusal)
                self.assertRegex(refusal.group("body"), rf"needs {least} or later[^\n]*\n\s*exit 1")

    def test_no_exit_with_a_status_that_no_call_set(self):
        # `exit $LASTEXITCODE` right after the tool's call, never on a path
        # where nothing ran.
        for name in POWERSHELL:
            with self.subTest(name):
                lines = [line.strip() for line in code_of(name).splitlines() if line.strip()]
                for number, line in enumerate(lines):
                    if re.search(r"\bexit \$LASTEXITCODE\b", line):
                        before = lines[number - 1] if number else ""
                        self.assertTrue(CALLS[".ps1"].search(before) or
                                        re.search(r"if \(\$LASTEXITCODE -ne 0\)", line),
                                        f"{line!r} after {before!r}")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--deploy", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
