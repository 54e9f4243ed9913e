"""Help, --version and --dry-run under Wine: each answers with the values
built into the exe, ends 0 and starts no netsh; a preview typed in another
convention is a dry run or is refused, never a run."""

import os
import re

from e2e_case import (ADDRESS, MASK, ONE_MATCH, ONE_MATCH_INTERFACES, TARGET_MAC, GroupCase,
                      netsh_command_line)
import wine_netns


class Flags(GroupCase):
    NEAR, TARGET = ONE_MATCH_INTERFACES[0].name, ONE_MATCH
    INTERFACES = ONE_MATCH_INTERFACES

    def assert_answered_without_netsh(self, result):
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.log, [], result)
        self.assert_nothing_changed(result)

    def test_help_shows_the_built_in_values_and_changes_nothing(self):
        # An installer's switch before it, and requests it wins over.
        shown = []
        for args in (["/?"], ["-QN", "/H"], ["-h"], ["--help"], ["/Help"],
                     ["/quiet", "--dry-run", "-?"]):
            with self.subTest(args=args):
                result = self.group.run(args=args)
                self.assert_answered_without_netsh(result)
                shown.append(result.stdout)
        help_text = shown[0].decode()
        self.assertEqual(shown, [shown[0]] * len(shown), "every form shows the same help")
        for value in (TARGET_MAC, ADDRESS, MASK, "netsh", "--dry-run", "--version", "/?"):
            self.assertIn(value, help_text)
        for line in help_text.splitlines():
            self.assertLessEqual(len(line), 79, line)

    def test_version_names_the_commit_and_the_built_in_values(self):
        for args in (["--version", "/norestart"], ["--VERSION"], ["/version"], ["-Version"]):
            with self.subTest(args=args):
                result = self.group.run(args=args)
                self.assert_answered_without_netsh(result)
                # The commit when the build had one (a git checkout, or told).
                self.assertRegex(result.stdout.decode(),
                                 r"\Aset-static-ip [0-9]+(\.[0-9]+)+(-pre)?( \(commit [0-9a-f]{40}\))?\n"
                                 rf"adapter {TARGET_MAC}, address {re.escape(ADDRESS)}, "
                                 rf"mask {re.escape(MASK)}\n\Z")
                for line in result.stdout.decode().splitlines():
                    self.assertLessEqual(len(line), 79, line)

    def test_the_program_turns_redirection_trust_on_before_anything_else(self):
        # WINEDEBUG=+relay traces each call into Wine's own DLLs, the looked-up
        # SetProcessMitigationPolicy included. --version shows the start-up
        # that every run has: wmain limits the DLL search, then turns the
        # mitigation on (ProcessRedirectionTrustPolicy, 16), and only then
        # writes. (The C run-time asks for the standard handles before
        # wmain.)
        result = self.group.run(args=["--version"], env={"WINEDEBUG": "+relay"})
        self.assertEqual(result.status, 0, result)
        calls = re.findall(r"\bCall \w+\.(SetDefaultDllDirectories|SetProcessMitigationPolicy|"
                           r"GetStdHandle)\(([0-9a-f]+)", result.stderr.decode(errors="replace"))
        self.assertIn("SetProcessMitigationPolicy", [name for name, _ in calls], calls[:10])
        names = [name for name, _ in calls]
        policy = names.index("SetProcessMitigationPolicy")
        self.assertEqual(int(calls[policy][1], 16), 16, calls[:10])
        self.assertEqual(names.index("SetDefaultDllDirectories") + 1, policy, calls)
        self.assertIn("GetStdHandle", names[policy + 1:], calls)

    def test_dry_run_shows_what_the_real_run_then_does(self):
        tool_dir = self.group.tool_directory()
        dry = self.group.run(tool_dir, ["--dry-run"])
        self.assert_answered_without_netsh(dry)
        report = dry.stdout.decode()
        self.assertRegex(report, rf"\Aset-static-ip [0-9.]+ dry run: nothing is changed\.\n"
                                 rf"Looking for {TARGET_MAC} to set {re.escape(ADDRESS)} "
                                 rf"mask {re.escape(MASK)}\.\n")
        netsh = wine_netns.SYSTEM_NETSH
        self.assertIn(f'\nmatch     "{self.TARGET}" {TARGET_MAC}\n'
                      "          has no IPv4 address\n"
                      "          not connected; stores nothing\n"
                      "          not as a run leaves it\n"
                      f"          would run: {netsh}\n"
                      f"          command line: {netsh_command_line(self.TARGET)}\n", report)
        self.assertIn(f'\nno match  "{self.NEAR}" {ONE_MATCH_INTERFACES[0].mac}\n', report)
        # Whatever else Wine lists (its loopback) is a line of its own.
        adapters = [line for line in report.splitlines()
                    if line.startswith(("match ", "no match "))]
        self.assertGreaterEqual(len(adapters), 2, report)
        self.assertTrue(report.endswith(
            f"\n1 of {len(adapters)} adapters matches: a real run runs netsh once.\n"), report)

        real = self.group.run(tool_dir, ["/quiet"])
        self.assertEqual(real.status, 0, real)
        self.assertEqual(len(real.runs), 1, real)
        self.assertEqual(real.runs[0]["module"], netsh)
        self.assertEqual(real.runs[0]["command_line"], netsh_command_line(self.TARGET))
        self.assert_address_set(real)

    def test_previews_typed_otherwise_change_nothing(self):
        # PowerShell's preview is the dry run; a dash that a word processor
        # made of "--" is refused, and so is a near miss.
        tool_dir = self.group.tool_directory()
        report = self.group.run(tool_dir, ["--dry-run"]).stdout
        for args in (["/WhatIf"], ["-whatif", "/quiet"], ["/DRY-RUN"]):
            with self.subTest(args=args):
                result = self.group.run(tool_dir, args)
                self.assert_answered_without_netsh(result)
                self.assertEqual(result.stdout, report, result)
        refused = {
            "\u2013-dry-run": "<U+2013>-dry-run\": it starts with U+2013 EN DASH, not '-'",
            "\u2014dry-run": "<U+2014>dry-run\": it starts with U+2014 EM DASH, not '-'",
            "--dryrun": "--dryrun\"",
            "--dry-run=1": "--dry-run=1\"",
        }
        for argument, named in refused.items():
            with self.subTest(argument=argument):
                result = self.group.run(args=["--dry-run", argument])
                self.assertEqual(result.status, 160, result)
                self.assertEqual(result.stdout, b"", result)
                self.assertEqual(result.log, [], result)
                self.assert_nothing_changed(result)
                self.assertEqual(result.stderr.decode(), (
                    f'set-static-ip: unknown argument "{named}\n'
                    'Nothing was changed; run "set-static-ip /?" for the arguments it takes.\n'))
