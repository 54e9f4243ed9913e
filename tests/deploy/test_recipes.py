#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
"""What the deploy/ recipes' text says where running them says no more: each
file's first lines (licence, shell, what to edit); in the start-up script and
the Ansible tasks, the exe's version is read from the file before the exe is
first called; the start-up script's edit line and its lines. The PowerShell
recipes are run by PowerShell (tests/deploy/*.Tests.ps1), which checks their
guards, statuses and calls.

    test_recipes.py --deploy DIR
"""

import argparse
import os
import re
import sys
import unittest

OPTIONS = None
RECIPES = ("startup.cmd", "register-tasks.ps1", "intune-install.ps1", "intune-app-detect.ps1",
           "intune-detect.ps1", "intune-remediate.ps1", "intune-uninstall.ps1",
           "SetStaticIp.dsc.ps1", "ansible-tasks.yml")
# Run by PowerShell in tests/deploy/*.Tests.ps1 (the version guard, the
# missing exe, what each block or task runs): their text is not checked here.
RUN_BY_PESTER = ("register-tasks.ps1", "SetStaticIp.dsc.ps1", "intune-install.ps1",
                 "intune-app-detect.ps1", "intune-detect.ps1", "intune-remediate.ps1",
                 "intune-uninstall.ps1")
HEADER_LINES = 12
# The licence header's tags, split so that licence scanners do not take
# these lines for this file's own.
LICENCE_TAG = "SPDX-" "License-Identifier: MIT"
COPYRIGHT_TAG = "SPDX-" "FileCopyrightText:"
# A call of the tool: its variable invoked (cmd's "%exe%") or handed to a
# task as the program (Ansible's argv).
CALLS = {
    ".cmd": re.compile(r'^\s*"%exe%"', re.MULTILINE),
    ".yml": re.compile(r'argv:\s*\["\{\{ set_static_ip_exe \}\}"'),
}
# Reading the version from the file, without running it.
VERSION_READS = {
    ".cmd": re.compile(r"\(Get-Item -LiteralPath \$env:exe\)\.VersionInfo; "
                       r"\$v = \$i\.FileVersion -as \[version\]"),
    ".yml": re.compile(r"\(Get-Item -LiteralPath \$Path\)\.VersionInfo\s+"
                       r"\$Ansible\.Result = @\{ version = \[string\]\$info\.FileVersion"),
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
        # Its placeholder host can never resolve (RFC 6761), so a script
        # deployed unedited offers no public host the machine's logon.
        host = re.match(r'set "share=\\\\([^\\"]+)\\', lines[shares[0]])
        self.assertTrue(host and host.group(1).endswith(".invalid"), lines[shares[0]])
        self.assertTrue(all(line.endswith("\r\n") or not line
                            for line in text_of("startup.cmd").splitlines(keepends=True)),
                        "cmd reads its script by CR LF lines")

    def test_the_cmd_script_joins_no_step_with_or(self):
        # Wine's cmd runs the right of every || even after a success.
        self.assertNotIn("||", code_of("startup.cmd"))


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--deploy", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
