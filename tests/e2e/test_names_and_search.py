"""Adapter names that need care on the command line and on a console, and
where netsh.exe is taken from: the system directory, and nowhere else."""

import os
import shutil

from e2e_case import (ONE_MATCH, ONE_MATCH_INTERFACES, TARGET_MAC, GroupCase, Interface,
                      announcement, netsh_argv, netsh_command_line, other_mac)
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
                self.assert_started_the_system_netsh(run)
                self.assertEqual(run["command_line"], netsh_command_line(written))
                self.assertEqual(run["command_line_to_argv"], netsh_argv(name))
                self.assertEqual(run["wmain_argv"], netsh_argv(name))
        self.assert_address_set(result)

    def test_a_console_shows_non_ascii_names(self):
        # Wine gives a program on a terminal a console.
        tool_dir = self.group.tool_directory(planted_netsh=True)
        # (given no command: noop, or it would say so)
        direct = self.group.run(tool_dir, program="netsh.exe", pty=True, mode="noop")
        self.assertEqual(len(direct.runs), 1, direct)
        self.assertTrue(direct.runs[0]["stdout"]["console"], direct)

        result = self.group.run(tool_dir, pty=True)
        self.assertEqual(result.status, 0, result)
        for name in ("Ethérnet", "日本語", 'ü"\\'):
            with self.subTest(name=name):
                self.assertIn(f'name="{name}" static'.encode(), result.stdout)
        self.assert_address_set(result)


class NetshPlacement(GroupCase):
    INTERFACES = ONE_MATCH_INTERFACES

    def plant(self, where):
        """A tool directory, with the recorder planted as netsh.exe at each
        place of `where` ("tool", "cwd", "path", "windows"); the tool's
        working directory and WINEPATH for the run."""
        tool_dir = self.group.tool_directory(planted_netsh="tool" in where)
        cwd = self.group.directory("cwd")
        path_dir = self.group.directory("path")
        places = {"cwd": cwd, "path": path_dir, "windows": self.group.windows_directory()}
        for place in where:
            if place in places:
                shutil.copy(wine_netns.recorder_exe(), os.path.join(places[place], "netsh.exe"))
                if place == "windows":
                    self.addCleanup(os.remove, os.path.join(places[place], "netsh.exe"))
        return tool_dir, cwd, wine_netns.windows_path(path_dir)

    def test_only_the_system_directorys_netsh_runs(self):
        for where in (["tool"], ["cwd"], ["path"], ["windows"], ["tool", "cwd", "path", "windows"]):
            with self.subTest(planted=where):
                tool_dir, cwd, winepath = self.plant(where)
                try:
                    result = self.group.run(tool_dir, cwd=cwd, winepath=winepath)
                finally:
                    self.doCleanups()
                self.assertEqual(result.stdout, announcement(ONE_MATCH), result)
                self.assertEqual(result.stderr, b"", result)
                self.assertEqual(result.status, 0, result)
                self.assertEqual(len(result.runs), 1, result)
                self.assert_started_the_system_netsh(result.runs[0])
                self.assert_address_set(result)

    def test_no_netsh_in_the_system_directory_stops_the_run_naming_it(self):
        self.group.place_system_netsh(None)
        self.addCleanup(self.group.place_system_netsh, "recorder")
        tool_dir, cwd, winepath = self.plant(["tool", "cwd", "path", "windows"])
        result = self.group.run(tool_dir, cwd=cwd, winepath=winepath)
        self.assertEqual(result.stdout, announcement(ONE_MATCH), result)
        self.assertEqual(result.stderr.decode(),
                         "set-static-ip: failed to execute process: program not found: "
                         f"{wine_netns.SYSTEM_NETSH}\n", result)
        self.assertEqual(result.status, 101, result)
        self.assertEqual(result.log, [], result)
        self.assert_nothing_changed(result)
