"""Adapter names that need care on the command line and on a console, and
where netsh.exe is looked for."""

import os
import shutil

from e2e_case import (TARGET_MAC, GroupCase, Interface, announcement, netsh_argv,
                      netsh_command_line, other_mac)
import wine_netns

# (adapter name, how it stands on netsh's command line). Linux names hold no
# space, '/' or ':', so the quoted forms are covered by the property test.
NAMES = [
    ('a"b', 'a\\"b'),
    ('a\\"b', 'a\\\\\\"b'),
    ('a\\\\"b', 'a\\\\\\\\\\"b'),
    ('"', '\\"'),
    ('x\\', 'x\\'),
    ('\\a\\b\\', '\\a\\b\\'),
    ("Ethérnet", "Ethérnet"),
    ("日本語", "日本語"),
    ('ü"\\', 'ü\\"\\'),
]


class AdapterNames(GroupCase):
    # Each name on an adapter that matches, its veth peer one that does not.
    INTERFACES = [interface for i, (name, _) in enumerate(NAMES)
                  for interface in (Interface(name, TARGET_MAC), Interface(f"peer{i}",
                                                                           other_mac(i)))]

    def test_each_name_is_announced_and_passed_unchanged(self):
        tool_dir = self.group.tool_directory()
        result = self.group.run(tool_dir)
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.stdout, b"".join(announcement(name) for name, _ in NAMES))
        self.assertEqual(len(result.runs), len(NAMES), result)
        for (name, written), run in zip(NAMES, result.runs):
            with self.subTest(name=name):
                self.assert_started_the_recorder(run, tool_dir)
                self.assertEqual(run["command_line"], netsh_command_line(written))
                self.assertEqual(run["command_line_to_argv"], netsh_argv(name))
                self.assertEqual(run["wmain_argv"], netsh_argv(name))

    def test_a_console_shows_non_ascii_names(self):
        # Wine gives a program on a terminal a console.
        tool_dir = self.group.tool_directory()
        direct = self.group.run(tool_dir, program="netsh.exe", pty=True)
        self.assertEqual(len(direct.runs), 1, direct)
        self.assertTrue(direct.runs[0]["stdout"]["console"], direct)

        result = self.group.run(tool_dir, pty=True)
        self.assertEqual(result.status, 0, result)
        for name in ("Ethérnet", "日本語", 'ü"\\'):
            with self.subTest(name=name):
                self.assertIn(f'name="{name}" static'.encode(), result.stdout)


class ExecutableSearch(GroupCase):
    # The system's netsh.exe is gone from this group's prefix.
    SYSTEM_NETSH = False
    INTERFACES = [Interface("search-other", other_mac(3)),
                  Interface("search-target", TARGET_MAC)]

    def test_places_searched(self):
        # (netsh.exe beside the tool, WINEPATH, where netsh is expected to be
        # found: "tool", "cwd" or None for not at all). The working directory
        # always holds a netsh.exe.
        table = [
            (True, ".", "tool"),    # the program's own directory comes first
            (False, ".", "cwd"),    # a relative PATH entry, made absolute
            (False, None, None),    # the working directory is not a place
            (False, "missing;.\\", "cwd"),  # later PATH entries are tried
        ]
        for beside, winepath, found in table:
            with self.subTest(beside=beside, winepath=winepath):
                tool_dir = self.group.tool_directory(netsh="recorder" if beside else None)
                cwd = self.group.directory("cwd")
                shutil.copy(wine_netns.recorder_exe(), os.path.join(cwd, "netsh.exe"))
                result = self.group.run(tool_dir, cwd=cwd, winepath=winepath)
                self.assertEqual(result.stdout, announcement("search-target"), result)
                if found is None:
                    self.assertRegex(result.stderr,
                                     rb"^set-static-ip: failed to execute process: .*"
                                     rb"program not found.*\n$", result)
                    self.assertEqual(result.status, 101, result)
                    self.assertEqual(result.log, [], result)
                else:
                    self.assertEqual(result.stderr, b"", result)
                    self.assertEqual(result.status, 0, result)
                    self.assertEqual(len(result.runs), 1, result)
                    self.assert_started_the_recorder(result.runs[0],
                                                     tool_dir if found == "tool" else cwd)
