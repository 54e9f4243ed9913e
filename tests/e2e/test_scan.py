"""The whole tool under Wine: which adapters it picks, what it prints, how it
starts netsh and waits for it, and what it does when output fails."""

import os
import re
import shutil
import time

from e2e_case import (ADDRESS, MASK, NO_MATCH_INTERFACES, ONE_MATCH, ONE_MATCH_INTERFACES,
                      TARGET_MAC, TWO_MATCHES_INTERFACES, GroupCase, Interface, announcement,
                      assigned, mask_of, netsh_argv, netsh_command_line, other_mac,
                      prefix_length)
import netns
import wine_netns


class NoAdapterMatches(GroupCase):
    INTERFACES = NO_MATCH_INTERFACES

    def test_nothing_written_and_netsh_never_started(self):
        result = self.group.run()
        self.assertEqual(result.stdout, b"", result)
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.log, [], result)
        self.assert_address_set(result)

    def test_check_and_a_wait_that_runs_out_say_that_nothing_matches(self):
        path = os.path.join(self.group.directory("logs"), "set-static-ip.log")
        check = self.group.run(args=["--check"])
        started = time.monotonic()
        waited = self.group.run(args=["--wait", "2", "--log", wine_netns.windows_path(path)])
        took = time.monotonic() - started
        refused = self.group.run(args=["--wait", "0"])
        self.assertRegex(check.stdout.decode(),
                         rf"\Anothing to do: no adapter matches {TARGET_MAC} \(\d+ listed\)\n\Z")
        self.assertEqual(waited.stdout, b"", waited)
        self.assertEqual(waited.stderr.decode(), f"set-static-ip: no adapter matches {TARGET_MAC} "
                                                 "after waiting 2 s\n")
        self.assertGreaterEqual(took, 2, waited)
        with open(path, encoding="utf-8") as file:
            self.assertRegex(file.read(), r" no adapter matches \(\d+ listed\) after waiting 2 s\n"
                                          r".* exit status 0\n\Z")
        self.assertEqual(refused.status, 160, refused)
        self.assertTrue(refused.stderr.decode().startswith(
            'set-static-ip: "--wait" needs a number of seconds from 1 to 3600, not "0"\n'), refused)
        for result in (check, waited, refused):
            self.assertEqual(result.status, 160 if result is refused else 0, result)
            self.assertEqual(result.log, [], result)
        self.assert_nothing_changed(waited)


class AdapterComesLate(GroupCase):
    """--wait: the matching adapter is added two seconds after the tool
    started (ARGS), and is found. Wine goes on listing an interface it has
    once seen, with the hardware address it had then, even after it is
    gone: each way of waiting needs a group of its own."""

    ARGS = ["--log", "LOG", "--wait", "30"]
    LATE = Interface("late-target", TARGET_MAC)
    INTERFACES = [Interface("early", other_mac(5))]

    def test_an_adapter_that_comes_while_the_tool_waits_is_taken(self):
        path = os.path.join(self.group.directory("logs"), "set-static-ip.log")
        running = self.group.start(args=[wine_netns.windows_path(path) if arg == "LOG" else arg
                                         for arg in self.ARGS])
        self.listed = time.monotonic()
        if "LOG" in self.ARGS:
            # The record's start goes out just before the first listing,
            # where the wait is counted from.
            deadline = self.listed + 60
            while time.monotonic() < deadline and not (os.path.exists(path)
                                                       and os.path.getsize(path)):
                time.sleep(0.05)
            self.listed = time.monotonic()
        time.sleep(2)
        self.group.add_interface(self.LATE)
        result = running.result()
        self.ended = time.monotonic()
        self.assertEqual(result.stderr, b"", result)
        self.assert_took_the_late_adapter(result, path)

    def assert_took_the_late_adapter(self, result, path):
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.stdout, announcement(self.LATE.name), result)
        self.assertEqual([run["wmain_argv"] for run in result.runs],
                         [netsh_argv(self.LATE.name)], result)
        with open(path, encoding="utf-8") as file:
            record = file.read()
        # At least a pause, and no more than from the record's start to the
        # end, rounded to the second.
        waited = re.search(r" waited ([0-9]+) s for a matching adapter\n", record)
        self.assertIsNotNone(waited, record)
        self.assertGreaterEqual(int(waited[1]), 1, record)
        self.assertLessEqual(int(waited[1]), round(self.ended - self.listed), record)
        self.assertIn(f' confirmed "{self.LATE.name}": stored static {ADDRESS} {MASK}; takes '
                      "effect once it is connected\n", record)
        self.assert_address_set(result, late=[self.LATE])


class CheckWaitsForALateAdapter(AdapterComesLate):
    ARGS = ["--check", "--wait=30"]

    def assert_took_the_late_adapter(self, result, _path):
        self.assertEqual(result.status, 1, result)
        self.assertRegex(result.stdout.decode(), rf'\Adiffers   "{self.LATE.name}" not connected; '
                         r"stores nothing\na run would change 1 of 1 matching adapter "
                         r"\(\d+ listed\)\n\Z")
        self.assertEqual(result.log, [], result)
        self.assert_nothing_changed(result)


class DryRunWaitsForALateAdapter(AdapterComesLate):
    ARGS = ["/wait:30", "--dry-run"]

    def assert_took_the_late_adapter(self, result, _path):
        self.assertEqual(result.status, 0, result)
        self.assertIn(f'\nmatch     "{self.LATE.name}" {TARGET_MAC}\n', result.stdout.decode())
        self.assertRegex(result.stdout.decode(), r"\n1 of \d+ adapters matches: a real run runs "
                                                 r"netsh once\.\n\Z")
        self.assertEqual(result.log, [], result)
        self.assert_nothing_changed(result)


class OneAdapterMatches(GroupCase):
    NAME = ONE_MATCH
    INTERFACES = ONE_MATCH_INTERFACES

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
    INTERFACES = TWO_MATCHES_INTERFACES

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


def other_prefix():
    """A prefix length that is not the built-in mask's."""
    return 16 if prefix_length(MASK) != 16 else 8


class TwoMatchesWithOtherAddresses:
    """Two matches, each holding another address, so that a change that did
    not take on the first shows that the walk still goes on to the second;
    connected when CONNECTED."""

    FIRST, SECOND = "cf-first", "cf-second"
    OLD = {FIRST: "10.1.2.3/24", SECOND: "10.1.2.4/24"}
    INTERFACES = [Interface(FIRST, TARGET_MAC, (OLD[FIRST],)),
                  Interface(SECOND, TARGET_MAC, (OLD[SECOND],)),
                  Interface("cf-other", other_mac(3), ("10.9.9.9/24",))]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if cls.CONNECTED:
            cls.group.connect(cls.FIRST)  # and its veth peer, the second

    def hold(self, holds):
        """Gives the matches the addresses `holds` names for them (a dict of
        lists); the others keep their old address. Returns what each holds."""
        now = {name: holds.get(name, [self.OLD[name]]) for name in (self.FIRST, self.SECOND)}
        for name, addresses in now.items():
            netns.set_addresses(self.group.namespace, name, addresses)
        return now


class ChangeConfirmed(TwoMatchesWithOtherAddresses, GroupCase):
    """After netsh exits 0 the tool lists the adapters again and judges each
    changed adapter there; connected, the address must be there."""

    CONNECTED = True

    def test_a_change_that_did_not_take_is_named_and_the_walk_goes_on(self):
        # (netsh's mode, what each adapter then holds, or None: its old
        # address, and what it stores when that is not as a run leaves it).
        # Connected, an adapter is judged by what it holds; not connected, by
        # what it stores.
        wrong_prefix = f"{ADDRESS}/{other_prefix()}"
        wrong_mask = f"static {ADDRESS} {mask_of(other_prefix())}"
        table = [("ok", assigned(), None), ("noop", None, "nothing"),
                 (f"prefix:{other_prefix()}", wrong_prefix, None),
                 (f"stored-prefix:{other_prefix()}", assigned(), wrong_mask),
                 ("store-only", None, None)]
        for mode, holds, stores in table:
            with self.subTest(mode=mode):
                self.group.restore_addresses()  # whatever a failed row left
                self.group.clear_stored()
                path = self.log_path()
                result = self.group.run(args=["--log", wine_netns.windows_path(path)], mode=mode)
                # Standard output stays exactly the announcements.
                self.assertEqual(result.stdout,
                                 announcement(self.FIRST) + announcement(self.SECOND), result)
                self.assertEqual([run["wmain_argv"] for run in result.runs],
                                 [netsh_argv(self.FIRST), netsh_argv(self.SECOND)], result)
                now = {name: holds or self.OLD[name] for name in (self.FIRST, self.SECOND)}
                taken = holds == assigned() if self.CONNECTED else stores is None
                if not self.CONNECTED:
                    verdicts = [f'confirmed "{name}": stored static {ADDRESS} {MASK}; takes effect '
                                "once it is connected" if taken
                                else f'not confirmed "{name}": stores {stores}' for name in now]
                elif taken:
                    verdicts = [f'confirmed "{name}": has IPv4 {now[name]}' for name in now]
                else:
                    verdicts = [f'not confirmed "{name}": has IPv4 {now[name]}' for name in now]
                self.assertEqual(self.record(path), [
                    f'match "{name}" has IPv4 {self.OLD[name]}' for name in now] + verdicts)
                if taken:
                    self.assertEqual(result.stderr, b"", result)
                    self.assertEqual(result.status, 0, result)
                elif self.CONNECTED:
                    self.assertEqual(result.stderr.decode(), "".join(
                        f'set-static-ip: netsh exited 0, but "{name}" does not hold '
                        f"{assigned()}: has IPv4 {now[name]}\n" for name in now), result)
                    self.assertEqual(result.status, 1, result)
                else:
                    self.assertEqual(result.stderr.decode(), "".join(
                        f'set-static-ip: netsh exited 0, but "{name}" does not store '
                        f"{ADDRESS} {MASK}: stores {stores}\n" for name in now), result)
                    self.assertEqual(result.status, 1, result)
                if holds == assigned():
                    self.assert_address_set(result)
                else:
                    self.assertEqual(self.group.addresses(), {
                        **self.declared_addresses(), **{name: [now[name]] for name in now}},
                        result)
                    self.group.restore_addresses()

    def test_check_answers_in_every_spelling_and_changes_nothing(self):
        right = [assigned()]
        spellings = ["--check", "/check", "-check", "/CHECK", "--Check", "-cHeCk"]
        # (what the matches hold, the status; the others keep the old address)
        table = [({}, 1),  # before a run
                 ({self.FIRST: right, self.SECOND: right}, 0),  # after a run
                 ({self.FIRST: right + ["10.7.7.7/8"], self.SECOND: right}, 1),
                 ({self.FIRST: right, self.SECOND: [f"{ADDRESS}/{other_prefix()}"]}, 1)]
        for holds, status in table:
            now = self.hold(holds)
            lines = "".join(
                f'{"as asked " if now[name] == right else "differs  "} "{name}" has IPv4 '
                f'{", ".join(now[name])}\n' for name in now)
            differing = sum(now[name] != right for name in now)
            summary = (f"a run would change {differing} of 2 matching adapters" if differing
                       else "nothing to do: 2 matching adapters as a run leaves them")
            for spelling in spellings:
                with self.subTest(holds=holds, spelling=spelling):
                    result = self.group.run(args=[spelling])
                    self.assertEqual(result.status, status, result)
                    self.assertEqual(result.stderr, b"", result)
                    self.assertRegex(result.stdout.decode(),
                                     rf"\A{re.escape(lines + summary)} \(\d+ listed\)\n\Z")
                    # Nothing started, nothing changed.
                    self.assertEqual(result.log, [], result)
                    self.assertEqual(self.group.addresses(), {
                        **self.declared_addresses(), **now}, result)
        # The record of a check says that it changed nothing.
        self.group.restore_addresses()
        path = self.log_path()
        result = self.group.run(args=["--log=" + wine_netns.windows_path(path), "/Check"])
        self.assertEqual(result.status, 1, result)
        self.assertEqual(result.log, [], result)
        self.assertEqual(self.record(path, "check, nothing is changed", 1), [
            f'match "{name}" has IPv4 {self.OLD[name]}' for name in self.OLD] + [
            f'differs "{name}": has IPv4 {self.OLD[name]}' for name in self.OLD])
        self.assert_nothing_changed(result)

    def test_if_needed_changes_only_the_adapters_that_differ(self):
        right = [assigned()]
        # (what the matches hold, the ones a run changes), each in another
        # spelling of the flag.
        table = [({self.FIRST: right, self.SECOND: right}, [], "--if-needed"),
                 ({self.FIRST: right}, [self.SECOND], "/IF-NEEDED"),
                 ({self.SECOND: right}, [self.FIRST], "-if-needed"),
                 ({}, [self.FIRST, self.SECOND], "--If-Needed")]
        for holds, changed, spelling in table:
            with self.subTest(holds=holds):
                before = self.hold(holds)
                path = self.log_path()
                result = self.group.run(args=[spelling, "--log", wine_netns.windows_path(path)])
                self.assertEqual(result.stdout, b"".join(map(announcement, changed)), result)
                self.assertEqual([run["wmain_argv"] for run in result.runs],
                                 [netsh_argv(name) for name in changed], result)
                self.assertEqual(result.stderr, b"", result)
                self.assertEqual(result.status, 0, result)
                self.assertEqual(self.record(path, "run, only where needed", 0), [
                    f'match "{name}" has IPv4 {", ".join(before[name])}' for name in before] + [
                    f'confirmed "{name}": has IPv4 {assigned()}' if name in changed
                    else f'already as asked "{name}": netsh not run' for name in before])
                self.assert_address_set(result)


class ChangeJudgedByWhatIsStoredWhenNotConnected(TwoMatchesWithOtherAddresses, GroupCase):
    """The same adapters, not connected: Windows may hold a static address
    back until the link is up, so whatever they then hold, the change
    counts when it is stored."""

    CONNECTED = False
    test_a_change_that_did_not_take_is_named_and_the_walk_goes_on = (
        ChangeConfirmed.test_a_change_that_did_not_take_is_named_and_the_walk_goes_on)
