"""--log under Wine: the record a run appends, with the adapter's addresses
as Windows listed them before the change, the same in the dry run; whole
records from runs started at once, told apart by their mark even once the
lines are sorted; the UTC time, the computer's name and the run's mark on
every line; the start of a run that is killed; format characters in a name
shown by their numbers. And what --log never opens: a pipe, a device, a
file reached through a link along the path."""

import concurrent.futures
import datetime
import itertools
import os
import re
import shutil
import signal
import socket
import time

from e2e_case import (ADDRESS, ADDRESSES_INTERFACES, ADDRESSES_MATCH, MASK, MATCH_ADDRESSES,
                      NO_MATCH_INTERFACES, OLD_ADDRESS, OLD_INTERFACES, OLD_MATCH, ONE_MATCH,
                      ONE_MATCH_INTERFACES, TARGET_MAC, GroupCase, Interface, announcement,
                      assigned, other_mac)
import wine_netns

# The start time, the computer, the run's mark (process id, '-', the start's
# millisecond), the text.
LINE = re.compile(r"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ) (\S+) (\d+-\d{3}) (.*)")


def records(lines):
    """The records in `lines` (a log's text, or its lines in any order):
    each a list of (time, computer, text) for the lines of one run, in the
    order they stand, by the run's mark; the records in the order their
    first lines stand. Each run's lines name one time and computer, and
    start at its "set-static-ip ..." line when they stand in order."""
    if isinstance(lines, str):
        lines = lines.splitlines()
    found = {}
    for line in lines:
        match = LINE.fullmatch(line)
        assert match, f"a line without the time, the computer and the mark: {line!r}"
        stamp, computer, mark, text = match.groups()
        found.setdefault((stamp, computer, mark), []).append((stamp, computer, text))
    marks = [mark for _, _, mark in found]
    assert len(marks) == len(set(marks)), f"one mark on two times or computers: {found}"
    return list(found.values())


def processes_with(marker):
    """The ids of this machine's processes whose command line holds
    `marker` (a path or name only this case's run was given)."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                if marker.encode() in file.read():
                    found.append(int(pid))
        except OSError:
            pass  # ended meanwhile
    return found


def run_under_probe(group, probe_args, tool_args):
    """wine_probe with `probe_args`, then the tool's Windows path and
    `tool_args`: the probe starts the tool as the hostile or impatient
    caller it plays (hold-file: a reader holding the log; pipe-server: a
    pipe server waiting for it). The probe's result, with the tool's netsh
    runs."""
    tool_dir = group.tool_directory()
    shutil.copy(wine_netns.probe_exe(), os.path.join(tool_dir, "wine_probe.exe"))
    tool = wine_netns.windows_path(os.path.join(tool_dir, "set-static-ip.exe"))
    return group.run(tool_dir, [*probe_args, tool, *tool_args], program="wine_probe.exe")


class AddressAlreadyThere(GroupCase):
    NAME = ADDRESSES_MATCH
    ADDRESSES = MATCH_ADDRESSES
    INTERFACES = ADDRESSES_INTERFACES
    HAS = "has IPv4 " + ", ".join(ADDRESSES)

    def log_path(self):
        return os.path.join(self.group.directory("logs"), "set-static-ip.log")

    def read(self, path):
        with open(path, encoding="utf-8") as file:
            return file.read()

    def assert_record(self, record, first, lines, status):
        """One record: the version line ending with `first`, the built-in
        values, `lines` after the arguments, the status last; the same time
        and computer on every line."""
        texts = [text for _, _, text in record]
        self.assertRegex(texts[0], r"\Aset-static-ip [0-9.]+(-pre)?( \(commit [0-9a-f]{40}\))?: "
                         + re.escape(first) + r"\Z")
        self.assertEqual(texts[1], f"built in: adapter {TARGET_MAC}, address {ADDRESS}, "
                                   f"mask {MASK}")
        self.assertTrue(texts[2].startswith("arguments: "), texts)
        self.assertEqual(texts[3:], lines + [f"exit status {status}"])

    def test_the_dry_run_and_the_log_show_the_address_before_the_change(self):
        path = self.log_path()
        before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        dry = self.group.run(args=["--dry-run", "--log", wine_netns.windows_path(path)])
        after = datetime.datetime.now(datetime.timezone.utc)
        self.assertEqual(dry.status, 0, dry)
        self.assertEqual(dry.runs, [], dry)
        self.assert_nothing_changed(dry)
        self.assertIn(f'\nmatch     "{self.NAME}" {TARGET_MAC}\n          {self.HAS}\n',
                      dry.stdout.decode())
        [record] = records(self.read(path))
        self.assert_record(record, "dry run, nothing is changed",
                           [f'match "{self.NAME}" {self.HAS}'], 0)
        # The time in UTC, and this computer's name as Windows gives it.
        started, computer, _ = record[0]
        stamp = datetime.datetime.strptime(started, "%Y-%m-%dT%H:%M:%SZ").replace(
            tzinfo=datetime.timezone.utc)
        self.assertTrue(before <= stamp <= after, (before, stamp, after))
        self.assertEqual(computer.lower(), socket.gethostname().split(".")[0].lower())

        # A run that netsh refuses, appended to the same log; its output is
        # that of the run without the log.
        logged = self.group.run(args=[f"/log:{wine_netns.windows_path(path)}"], mode="fail")
        plain = self.group.run(mode="fail")
        self.assertEqual(logged.status, 1, logged)
        self.assertEqual((logged.stdout, logged.stderr), (plain.stdout, plain.stderr))
        self.assertEqual(logged.stdout, announcement(self.NAME))
        self.assert_nothing_changed(logged)
        first, second = records(self.read(path))
        self.assertEqual(first, record)
        self.assert_record(second, "run", [
            f'match "{self.NAME}" {self.HAS}',
            f'starting netsh for "{self.NAME}", which stores nothing',
            f'netsh refused the change for "{self.NAME}" with exit status 1',
            "netsh: netsh_recorder: simulated failure",
            "netsh: netsh_recorder: simulated failure",
        ], 1)

    def test_a_reader_that_shares_only_reading_delays_the_run_which_then_appends(self):
        path = self.log_path()
        windows = wine_netns.windows_path(path)
        first = self.group.run(args=["--log", windows])
        self.assert_ran_as_usual(first)
        self.group.restore_addresses()
        # The reader holds the log for 2 s from before the run starts.
        held = run_under_probe(self.group, ["hold-file", windows, "2000"], [f"--log={windows}"])
        self.assertEqual(held.status, 0, held)
        self.assertEqual(len(held.runs), 1, held)
        self.assertEqual(held.stderr, b"", held)
        times = dict(item.split(b"=") for item in held.stdout.split(b"\n")[-2].split())
        self.assertGreaterEqual(int(times[b"ended_ms"]), int(times[b"let_go_ms"]), held)
        self.assertGreaterEqual(int(times[b"let_go_ms"]), 2000, held)
        self.assert_address_set(held)
        found = records(self.read(path))
        self.assertEqual(len(found), 2, found)
        self.assertEqual(found[1][-1][2], "exit status 0", found)

    def test_runs_started_at_once_append_whole_records(self):
        path = self.log_path()
        count = 4
        with concurrent.futures.ThreadPoolExecutor(count) as pool:
            results = list(pool.map(
                lambda _: self.group.run(args=["--log=" + wine_netns.windows_path(path)]),
                range(count)))
        for result in results:
            self.assert_ran_as_usual(result)
            self.assertEqual(len(result.runs), 1, result)
        self.assert_address_set(results)
        text = self.read(path)
        found = records(text)
        self.assertEqual(len(found), count, found)
        # What each run listed depends on when it listed: the addresses it
        # was made with, before any netsh; the address, after one; or none,
        # while a netsh swaps them (ip removes the old addresses, then adds
        # the new one). The adapter is not connected: the change is judged by
        # what it stores, which each run's netsh stores alike.
        has = rf"has (IPv4 {re.escape(assigned())}|no IPv4 address)"
        stored = rf"(nothing|static {re.escape(ADDRESS)} {re.escape(MASK)})"
        for record in found:
            self.assert_record(record[:3] + record[6:], "run", [], 0)
            self.assertRegex(record[3][2], rf'\Amatch "{self.NAME}" ({re.escape(self.HAS)}|{has})\Z')
            self.assertRegex(record[4][2], rf'\Astarting netsh for "{self.NAME}", which stores '
                             rf"{stored}\Z")
            self.assertEqual(record[5][2], f'confirmed "{self.NAME}": stored static {ADDRESS} '
                             f"{MASK}; takes effect once it is connected")
        # Each run's parts are written whole: its three first lines stand
        # together, then its match and its netsh's start, and its last two.
        marks = [LINE.fullmatch(line)[3] for line in text.splitlines()]
        self.assertEqual(len(set(marks)), count, marks)
        for mark in set(marks):
            own = [i for i, other in enumerate(marks) if other == mark]
            self.assertEqual(len(own), 7, (mark, marks))
            for part in (own[:3], own[3:5], own[5:]):
                self.assertEqual(part, list(range(part[0], part[0] + len(part))), (mark, marks))
        # Sorted as a collector may sort them, every line still names its
        # run: the same records, line for line.
        self.assertEqual(sorted(map(sorted, records(sorted(text.splitlines())))),
                         sorted(map(sorted, found)))


class KilledWhileNetshRuns(GroupCase):
    """A run killed while its netsh runs: its record holds how far it got."""

    NAME = OLD_MATCH
    INTERFACES = OLD_INTERFACES

    def test_the_record_holds_the_adapter_and_that_netsh_started(self):
        path = self.log_path()
        windows = wine_netns.windows_path(path)
        netsh_log = os.path.join(self.group.directory("netsh"), "netsh.jsonl")
        # netsh sleeps a minute before it would change anything.
        running = self.group.start(args=["--log", windows], mode="sleep:60000", log=netsh_log,
                                   timeout=240)

        def netsh_started():
            return any(isinstance(entry, dict) and entry.get("event") == "start"
                       for entry in wine_netns.read_log(netsh_log))

        try:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not netsh_started():
                time.sleep(0.1)
            self.assertTrue(netsh_started(), "netsh not started within 60 s")
            # While netsh runs, the record already says what the adapter
            # had and that netsh started for it.
            with open(path, encoding="utf-8") as file:
                [record] = records(file.read())
        finally:
            for pid in processes_with(windows) + processes_with(self.NAME):
                os.kill(pid, signal.SIGKILL)
        result = running.result(timeout=60)
        self.assertNotEqual(result.status, 0, result)
        texts = [text for _, _, text in record]
        self.assertEqual(texts[3:], [f'match "{self.NAME}" has IPv4 {OLD_ADDRESS}',
                                     f'starting netsh for "{self.NAME}", which stores nothing'])
        self.assertEqual(texts[2], f'arguments: "--log" "{windows}"')
        # Killed, it wrote nothing more, and netsh changed nothing.
        with open(path, encoding="utf-8") as file:
            self.assertEqual(records(file.read()), [record])
        self.assertEqual(self.group.addresses(), self.declared_addresses())


class HeldLog(GroupCase):
    """A reader holds the log, sharing reading only, for longer than the
    tool waits for it: the run goes on all the same, its record in a file of
    its own beside the log."""

    NAME = ONE_MATCH
    INTERFACES = ONE_MATCH_INTERFACES

    def test_the_run_goes_on_and_records_beside_the_log(self):
        logs = self.group.directory("logs")
        path = os.path.join(logs, "set-static-ip.log")
        windows = wine_netns.windows_path(path)
        first = self.group.run(args=["--log", windows])
        self.assert_ran_as_usual(first)
        self.group.restore_addresses()
        self.group.clear_stored()
        held = run_under_probe(self.group, ["hold-file", windows, "16000"], [f"--log={windows}"])
        self.assertEqual(held.status, 0, held)
        self.assertEqual(len(held.runs), 1, held)
        # It waited for the log (10 s) and then went on while it was still
        # held (the reader lets go only after 16 s): its record is beside
        # the log, and the log has the first run's alone.
        [own] = [name for name in os.listdir(logs) if name != "set-static-ip.log"]
        self.assertRegex(own, r"\Aset-static-ip\.log\.\d{8}T\d{6}Z-\d+-\d{3}\.log\Z")
        own_windows = wine_netns.windows_path(os.path.join(logs, own))
        # In the system's words for a sharing violation.
        words = re.fullmatch(rf'set-static-ip: the log "{re.escape(windows)}" is held by another '
                             rf"process: (.*\(Win32 error 32\)); this run's record goes to "
                             rf'"{re.escape(own_windows)}"\n', held.stderr.decode())
        self.assertIsNotNone(words, held)
        self.assert_address_set(held)
        with open(os.path.join(logs, own), encoding="utf-8") as file:
            [record] = records(file.read())
        texts = [text for _, _, text in record]
        self.assertEqual(texts[3], f'log held: "{windows}" is held by another process '
                                   f"({words[1]}); this run's record is here")
        self.assertEqual(texts[-1], "exit status 0")
        # The log itself has the first run's record alone.
        with open(path, encoding="utf-8") as file:
            self.assertEqual(len(records(file.read())), 1)


class NothingMatches(GroupCase):
    """No adapter has the built-in hardware address: --wait looks for one
    for as long as it was asked to."""

    INTERFACES = NO_MATCH_INTERFACES

    def log_path(self):
        return os.path.join(self.group.directory("logs"), "set-static-ip.log")

    def read(self, path):
        with open(path, encoding="utf-8") as file:
            return file.read()

    def test_a_wait_that_finds_nothing_says_the_seconds_asked_for(self):
        path = self.log_path()
        result = self.group.run(args=["--wait", "10", "--log", wine_netns.windows_path(path)])
        self.assertEqual(result.status, 0, result)
        self.assertEqual(result.runs, [], result)
        self.assertEqual(result.stderr.decode(),
                         f"set-static-ip: no adapter matches {TARGET_MAC} after waiting 10 s\n")
        [record] = records(self.read(path))
        self.assertRegex(record[3][2], r"\Ano adapter matches \(\d+ listed\) after waiting 10 s\Z")
        self.assertEqual([text for _, _, text in record[4:]], ["exit status 0"])

    def test_a_run_killed_while_it_waits_leaves_its_start(self):
        path = self.log_path()
        windows = wine_netns.windows_path(path)
        running = self.group.start(args=["--wait", "120", "--log", windows], timeout=240)

        def started():
            return os.path.exists(path) and self.read(path).endswith("\n")

        try:
            # Its start is appended as soon as the log is open, long before
            # the wait ends.
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not started():
                time.sleep(0.1)
            self.assertTrue(started(), "no start within 60 s")
        finally:
            for pid in processes_with(windows):
                os.kill(pid, signal.SIGKILL)
        result = running.result(timeout=60)
        self.assertNotEqual(result.status, 0, result)
        [record] = records(self.read(path))
        texts = [text for _, _, text in record]
        self.assertEqual(len(texts), 3, texts)
        self.assertRegex(texts[0], r"\Aset-static-ip [0-9.]+(-pre)?( \(commit [0-9a-f]{40}\))?: run\Z")
        self.assertEqual(texts[1], f"built in: adapter {TARGET_MAC}, address {ADDRESS}, "
                                   f"mask {MASK}")
        self.assertEqual(texts[2], f'arguments: "--wait" "120" "--log" "{windows}"')


class FormatCharactersInAName(GroupCase):
    # U+202E RIGHT-TO-LEFT OVERRIDE (three bytes of UTF-8: a Linux name may
    # hold it) would show the rest of the record's line turned around.
    NAME = "lan\u202eusb"
    INTERFACES = [Interface("peer-format", other_mac(0x62)), Interface(NAME, TARGET_MAC)]

    def test_the_record_shows_them_by_number_and_the_announcement_as_they_are(self):
        path = os.path.join(self.group.directory("logs"), "set-static-ip.log")
        result = self.group.run(args=["--log", wine_netns.windows_path(path)])
        self.assert_ran_as_usual(result)
        with open(path, encoding="utf-8") as file:
            [record] = records(file.read())
        self.assertEqual(record[3][2], 'match "lan<U+202E>usb" has no IPv4 address')


class WhatIsNoPlainFile(GroupCase):
    """Paths that lead elsewhere than to a file of their own: the run stops
    with 101 before anything is listed, and writes nothing anywhere."""

    NAME = ONE_MATCH
    INTERFACES = ONE_MATCH_INTERFACES
    _pipes = itertools.count()

    def assert_stopped_first(self, result, diagnostic):
        self.assertEqual(result.status, 101, result)
        self.assertEqual(result.runs, [], result)
        self.assertEqual(result.stderr.decode(), f"set-static-ip: {diagnostic}\n")
        self.assertNotIn(b"netsh interface", result.stdout)

    def test_a_pipe_server_gets_no_connection(self):
        # The server listens at \\.\pipe\<name>; the tool is handed the
        # pipe's name in either form that Windows opens it by.
        for form in ("\\\\.\\pipe\\", "\\\\?\\pipe\\"):
            with self.subTest(form=form):
                name = f"ssip-log-{os.getpid()}-{next(self._pipes)}"
                result = run_under_probe(self.group, ["pipe-server", "\\\\.\\pipe\\" + name],
                                         [f"--log={form}{name}"])
                # Not even a connection at a level the server could not act
                # at: the pipe is never opened.
                self.assertEqual(result.stdout.split(), [b"connected=0", b"level=none"], result)
                self.assert_stopped_first(
                    result, f'the log "{form}{name}" is not a path to a file: the \\\\.\\ and '
                            "\\\\?\\ forms lead to devices and the system's other objects")

    def test_a_link_along_the_path_is_not_written_through(self):
        # Wine follows a Unix symbolic link as Windows follows a junction; the
        # path the handle has then names the link's target.
        for there in (None, b"an earlier record\n"):
            with self.subTest(there=there):
                logs = self.group.directory("logs")
                target = os.path.join(logs, "target")
                os.mkdir(target)
                os.symlink(target, os.path.join(logs, "link"))
                if there is not None:
                    with open(os.path.join(target, "set-static-ip.log"), "wb") as file:
                        file.write(there)
                asked = wine_netns.windows_path(os.path.join(logs, "link", "set-static-ip.log"))
                reached = wine_netns.windows_path(os.path.join(target, "set-static-ip.log"))
                result = self.group.run(args=["--log", asked])
                self.assert_stopped_first(
                    result, f'the log "{asked}" leads through a link or junction, which the tool '
                            f'does not write through, to "{reached}"')
                # A log made there is removed again; one that was there is left.
                self.assertEqual(os.listdir(target), [] if there is None else ["set-static-ip.log"])
                if there is not None:
                    with open(os.path.join(target, "set-static-ip.log"), "rb") as file:
                        self.assertEqual(file.read(), there)

    def test_a_device_s_name_is_refused_before_anything_is_opened(self):
        logs = self.group.directory("logs")
        for name in ("NUL", "COM1", "nul.txt", "Com1 .log", "aux."):
            with self.subTest(name=name):
                asked = wine_netns.windows_path(os.path.join(logs, name))
                result = self.group.run(args=["--log", asked])
                self.assert_stopped_first(
                    result, f'the log "{asked}" is not a path to a file: its last part is a '
                            "device's name (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, "
                            "CONIN$, CONOUT$), whatever follows it after a '.'")
                self.assertEqual(os.listdir(logs), [])

    def test_a_plain_folder_takes_the_log_by_any_form_of_its_path(self):
        logs = self.group.directory("logs")
        path = os.path.join(logs, "set-static-ip.log")
        windows = wine_netns.windows_path(path)
        # (the argument, the current directory)
        forms = [(windows, None), (windows.replace("\\", "/"), None),
                 ("set-static-ip.log", logs),
                 (f"..\\{os.path.basename(logs)}\\set-static-ip.log", logs)]
        for count, (asked, cwd) in enumerate(forms, 1):
            with self.subTest(asked=asked):
                result = self.group.run(args=["--log=" + asked], cwd=cwd)
                self.assert_ran_as_usual(result)
                self.assertEqual(len(result.runs), 1, result)
                with open(path, encoding="utf-8") as file:
                    self.assertEqual(len(records(file.read())), count)
