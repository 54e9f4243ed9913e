"""The whole tool under Wine: which adapters it picks, what it prints, how it
starts netsh and waits for it, and what it does when output fails."""

import os
import re
import shutil

from e2e_case import (ADDRESS, TARGET_MAC, GroupCase, Interface, announcement, near_target,
                      netsh_argv, netsh_command_line, other_mac)
import wine_netns


def reversed_target():
    """The target's bytes in reverse order, bit 0 of the new first byte
    cleared (a veth adapter takes no group address)."""
    values = [int(byte, 16) for byte in reversed(TARGET_MAC.split(":"))]
    values[0] &= 0xFE
    return ":".join(f"{value:02X}" for value in values)


class NoAdapterMatches(GroupCase):
    INTERFACES = [interface for interface in [
        Interface("last-byte", near_target(5, 0x01)),  # differs only in the last byte
        Interface("first-byte", near_target(0, 0x04)),
        Interface("reversed", reversed_target()),
        Interface("other", other_mac(1)),
    ] if interface.mac != TARGET_MAC]  # a target that reads the same both ways

    def test_nothing_written_and_netsh_never_started(self):
        result = self.group.run()
        self.assertEqual(result.stdout, b"", result)
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.log, [], result)
        self.assert_address_set(result)


class OneAdapterMatches(GroupCase):
    NAME = "lan-target"
    INTERFACES = [
        Interface("near", near_target(5, 0x01)),
        Interface(NAME, TARGET_MAC),
    ]

    def test_announces_and_runs_netsh_once(self):
        tool_dir = self.group.tool_directory()
        result = self.group.run(tool_dir)
        self.assert_ran_as_usual(result)
        self.assert_address_set(result)
        self.assertEqual(len(result.runs), 1, result)
        self.assert_exited_in_order(result)
        run = result.runs[0]
        self.assert_started_the_system_netsh(run)
        self.assertEqual(run["command_line"], netsh_command_line(self.NAME))
        for parser in ("command_line_to_argv", "wmain_argv"):
            with self.subTest(parser=parser):
                argv = run[parser]
                self.assertEqual(argv, netsh_argv(self.NAME))
                self.assertEqual(len(argv), 10)
                self.assertEqual(argv[5:7], ["name=", self.NAME])

    def test_standard_streams_of_netsh(self):
        # The tool's own standard input holds bytes: netsh must not get it.
        result = self.group.run(stdin=b"not for netsh\n")
        self.assertEqual(len(result.runs), 1, result)
        self.assert_address_set(result)
        run = result.runs[0]
        self.assertEqual(run["stdin"]["type"], "char")
        self.assertTrue(run["stdin"]["nul_device"], run["stdin"])
        self.assertEqual(run["stdin"]["read"], "eof")
        for stream in ("stdout", "stderr"):
            with self.subTest(stream=stream):
                self.assertEqual(run[stream], {"type": "pipe", "console": False})

    def test_installer_switches_run_as_usual_and_other_arguments_change_nothing(self):
        for args in ([], ["/quiet"], ["/S", "/norestart"], ["-QN", "/VerySilent", "-passive"]):
            with self.subTest(args=args):
                result = self.group.run(args=args)
                self.assert_ran_as_usual(result)
                self.assert_address_set(result)
                self.assertEqual([run["command_line"] for run in result.runs],
                                 [netsh_command_line(self.NAME)])
        # Near misses of the flags, text, and values the tool might be
        # thought to take: refused, naming the first, and nothing runs.
        other_address = "10.0.0.1" if ADDRESS != "10.0.0.1" else "10.0.0.2"
        for args in (["--helpful", "/hh", "-?x"], ["--versions", "--dry-run=no"],
                     ["", "x y", '"q"'], ["Ethérnet", "日本語"], [TARGET_MAC, other_address],
                     ["/quiet", "-v"]):
            with self.subTest(args=args):
                result = self.group.run(args=args)
                self.assertEqual(result.status, 160, result)
                self.assertEqual(result.stdout, b"", result)
                self.assertEqual(result.runs, [], result)
                self.assert_nothing_changed(result)
                named = next(arg for arg in args if arg != "/quiet")
                shown = "".join(c if " " <= c <= "~" else f"<U+{ord(c):04X}>" for c in named)
                self.assertTrue(result.stderr.decode().startswith(
                    f'set-static-ip: unknown argument "{shown}"\n'), result)

    def test_netsh_that_succeeds_is_not_shown(self):
        # Its output is drained, all 4 MiB of each stream, and thrown away.
        result = self.group.run(mode="flood")
        self.assert_ran_as_usual(result)
        self.assert_address_set(result)
        self.assert_exited_in_order(result)
        exit_record = result.log[-1]
        self.assertEqual(exit_record["exit_code"], 0)
        for stream in ("stdout_bytes", "stderr_bytes"):
            self.assertEqual(exit_record[stream], 4 * 1024 * 1024)

    def test_netsh_that_fails_is_shown_with_status_1(self):
        result = self.group.run(mode="fail")
        self.assertEqual(result.stdout, announcement(self.NAME), result)
        self.assertEqual(result.stderr, (
            f'set-static-ip: netsh failed for adapter "{self.NAME}" with exit status 1:\n'
            "netsh_recorder: simulated failure\r\n"
            "netsh_recorder: simulated failure\n").encode(), result)
        self.assertEqual(result.status, 1, result)
        self.assertEqual(result.log[-1]["exit_code"], 1)
        self.assert_nothing_changed(result)

    def test_no_standard_output_handle_at_all(self):
        # A launcher hands the tool a null standard-output handle: the line has
        # nowhere to go and is dropped, and the run goes on.
        tool_dir = self.group.tool_directory()
        shutil.copy(wine_netns.probe_exe(), os.path.join(tool_dir, "wine_probe.exe"))
        probe = self.group.run(tool_dir, ["launch-without-stdout",
                                          wine_netns.windows_path(os.path.join(
                                              tool_dir, "wine_probe.exe")), "stdout-write"],
                               program="wine_probe.exe")
        self.assertRegex(probe.stderr.decode(), r"^handle=none ")

        tool = wine_netns.windows_path(os.path.join(tool_dir, "set-static-ip.exe"))
        result = self.group.run(tool_dir, ["launch-without-stdout", tool],
                                program="wine_probe.exe")
        self.assertEqual(result.stdout, b"", result)
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.status, 0, result)
        self.assertEqual([run["wmain_argv"] for run in result.runs], [netsh_argv(self.NAME)])
        self.assert_address_set(result)

    def test_standard_output_that_cannot_be_written(self):
        # (stdout, the Win32 error Wine reports for a write there, whether the
        # line is dropped silently). Only ERROR_INVALID_HANDLE (6) is dropped;
        # anything else ends the run before netsh starts.
        table = [("closed", 6, True), ("full", 112, False), ("broken", 233, False)]
        for stdout, error, dropped in table:
            with self.subTest(stdout=stdout):
                probe = self.group.probe("stdout-write", stdout=stdout)
                self.assertRegex(probe.stderr.decode(), rf"handle=present .* ok=0 error={error}\b")

                result = self.group.run(stdout=stdout)
                if dropped:
                    self.assertEqual(result.stderr, b"", result)
                    self.assertEqual(result.status, 0, result)
                    self.assertEqual([run["wmain_argv"] for run in result.runs],
                                     [netsh_argv(self.NAME)])
                    self.assert_address_set(result)
                else:
                    self.assertRegex(result.stderr, rb"^set-static-ip: failed printing to "
                                     rb"stdout: \S.*\n$", result)
                    self.assertIn(str(error).encode(), result.stderr)
                    self.assertEqual(result.status, 101, result)
                    self.assertEqual(result.log, [], result)
                    self.assert_nothing_changed(result)


class TwoAdaptersMatch(GroupCase):
    # List order is not name order, so a sorted walk would show.
    INTERFACES = [
        Interface("aa-other", other_mac(2)),
        Interface("zz-first", TARGET_MAC),
        Interface("mm-other", near_target(5, 0x10)),
        Interface("aa-second", TARGET_MAC),
    ]

    def test_one_run_after_the_other_in_list_order(self):
        # The tool's standard output and the recorder append to the same file,
        # and the recorder sleeps before it logs its exit: a second line
        # written before the first netsh has exited lands before that exit.
        shared = os.path.join(self.group.directory("shared"), "events")
        result = self.group.run(stdout=shared, log=shared, mode="sleep:700")
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.status, 0, result)
        events = [entry if isinstance(entry, bytes) else (entry["event"], entry["wmain_argv"][6]
                                                           if entry["event"] == "start" else None)
                  for entry in result.log]
        self.assertEqual(events, [
            announcement("zz-first").rstrip(b"\n"), ("start", "zz-first"), ("exit", None),
            announcement("aa-second").rstrip(b"\n"), ("start", "aa-second"), ("exit", None),
        ])
        self.assert_exited_in_order(result)
        first_exit, second_start = result.log[2], result.log[4]
        self.assertLessEqual(first_exit["time_us"], second_start["time_us"])
        self.assert_address_set(result)

    def test_netsh_that_cannot_be_started_ends_the_run(self):
        # The system's netsh.exe is a directory. It is there, starting it
        # fails, and nothing else is tried: recorders beside the tool and on
        # the PATH stay idle.
        self.group.place_system_netsh("directory")
        self.addCleanup(self.group.place_system_netsh, "recorder")
        tool_dir = self.group.tool_directory(planted_netsh=True)
        on_path = self.group.tool_directory(planted_netsh=True)
        result = self.group.run(tool_dir, winepath=on_path)
        self.assertEqual(result.stdout, announcement("zz-first"), result)
        self.assertRegex(result.stderr, rb"^set-static-ip: failed to execute process: \S.*\n$",
                         result)
        self.assertEqual(result.status, 101, result)
        self.assertEqual(result.log, [], result)
        self.assert_nothing_changed(result)


class ManyAdapters(GroupCase):
    # 120 adapters: more than the first 15000-byte query can hold.
    COUNT = 120
    INTERFACES = [Interface(f"many{i:03}", other_mac(0x100 + i)) for i in range(COUNT - 1)] + [
        Interface("many-target", TARGET_MAC)
    ]

    def test_the_enlarged_query_finds_the_last_adapter(self):
        probe = self.group.probe("adapter-query")
        match = re.search(rb"answer=(\d+) size=(\d+)", probe.stdout)
        self.assertIsNotNone(match, probe)
        self.assertEqual(int(match[1]), 111, "the first query must overflow")  # BUFFER_OVERFLOW
        self.assertGreater(int(match[2]), 15000)

        result = self.group.run()
        self.assertEqual(result.stdout, announcement("many-target"), result)
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.status, 0, result)
        self.assertEqual([run["wmain_argv"] for run in result.runs], [netsh_argv("many-target")])
        self.assert_address_set(result)
