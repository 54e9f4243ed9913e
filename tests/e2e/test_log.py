"""--log under Wine: the record a run appends, with the adapter's addresses
as Windows listed them before the change, the same in the dry run; whole
records from runs started at once; the UTC time and the computer's name on
every line."""

import concurrent.futures
import datetime
import os
import re
import socket

from e2e_case import (ADDRESS, MASK, TARGET_MAC, GroupCase, Interface, announcement, near_target)
import wine_netns

LINE = re.compile(r"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ) (\S+) (.*)")


def records(text):
    """The log's records: each a list of (time, computer, text) for its
    lines, a record starting at its "set-static-ip ..." line."""
    found = []
    for line in text.splitlines():
        match = LINE.fullmatch(line)
        assert match, f"a line without the time and the computer: {line!r}"
        if match[3].startswith("set-static-ip "):
            found.append([])
        assert found, f"a line before the first record: {line!r}"
        found[-1].append(match.groups())
    return found


class AddressAlreadyThere(GroupCase):
    NAME = "log-target"
    ADDRESSES = ("10.9.8.7/24", "172.16.5.4/12")
    INTERFACES = [Interface("log-near", near_target(5, 0x01), ("10.9.9.9/24",)),
                  Interface(NAME, TARGET_MAC, ADDRESSES)]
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
        self.assertRegex(texts[0], r"\Aset-static-ip [0-9.]+( \(commit [0-9a-f]{40}\))?: "
                         + re.escape(first) + r"\Z")
        self.assertEqual(texts[1], f"built in: adapter {TARGET_MAC}, address {ADDRESS}, "
                                   f"mask {MASK}")
        self.assertTrue(texts[2].startswith("arguments: "), texts)
        self.assertEqual(texts[3:], lines + [f"exit status {status}"])
        self.assertEqual(len({(time, computer) for time, computer, _ in record}), 1, record)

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
        time, computer, _ = record[0]
        stamp = datetime.datetime.strptime(time, "%Y-%m-%dT%H:%M:%SZ").replace(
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
            f'netsh refused the change for "{self.NAME}" with exit status 1',
            "netsh: netsh_recorder: simulated failure",
            "netsh: netsh_recorder: simulated failure",
        ], 1)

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
        found = records(self.read(path))
        self.assertEqual(len(found), count, found)
        for record in found:
            self.assert_record(record, "run", [f'match "{self.NAME}" {self.HAS}'], 0)
