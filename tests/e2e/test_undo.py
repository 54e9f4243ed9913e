"""--undo: each matching adapter that holds what a run leaves, live or
stored, is put back on DHCP with one netsh run; any other is left alone,
and --check --undo says whether an undo would change anything."""

import os
import re
import time

from e2e_case import (ADDRESS, MASK, STORED_DHCP, TARGET_MAC, GroupCase, Interface, assigned,
                      netsh_argv, netsh_dhcp_argv, other_mac, prefix_length, stored_static,
                      undo_announcement)
import netns
import wine_netns


class Undo(GroupCase):
    """Three matches: UP connected, DOWN without link, MIXED connected and
    set by hand after a run, to someone else's address with the built-in
    one beside it. Listed in that order after the others."""

    UP, MIXED, DOWN = "ud-up", "ud-mixed", "ud-down"
    MATCHES = (UP, MIXED, DOWN)
    OLD = {UP: "10.1.2.3/24", MIXED: "10.1.2.5/24", DOWN: "10.1.2.4/24"}
    SOMEONE_ELSES = "10.5.5.5"
    INTERFACES = [Interface(UP, TARGET_MAC, (OLD[UP],)),
                  Interface("ud-peer", other_mac(0x81)),
                  Interface(MIXED, TARGET_MAC, (OLD[MIXED],)),
                  Interface("ud-other", other_mac(0x82), ("10.9.9.9/24",)),
                  Interface(DOWN, TARGET_MAC, (OLD[DOWN],))]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.group.connect(cls.UP)
        cls.group.connect(cls.MIXED)

    def set_up_after_a_run(self):
        """What a run leaves on UP and DOWN, and MIXED then set by hand:
        someone else's address stored, and live with the built-in address
        beside it. Returns what each match holds."""
        result = self.group.run()
        self.assertEqual(result.status, 0, result)
        self.assertEqual([run["wmain_argv"] for run in result.runs],
                         [netsh_argv(name) for name in self.MATCHES], result)
        self.netsh_by_hand(self.MIXED, "static", self.SOMEONE_ELSES, MASK)
        netns.add_address(self.group.namespace, self.MIXED, assigned())
        holds = {self.UP: [assigned()],
                 self.MIXED: [f"{self.SOMEONE_ELSES}/{prefix_length(MASK)}", assigned()],
                 self.DOWN: [assigned()]}
        self.assertEqual({name: self.group.addresses(name) for name in self.MATCHES}, holds)
        return holds

    def assert_unchanged(self, holds, stored, result):
        self.assertEqual(result.log, [], result)
        self.assertEqual({name: self.group.addresses(name) for name in self.MATCHES}, holds,
                         result)
        self.assertEqual(self.group.addresses("ud-other"), ["10.9.9.9/24"], result)
        self.assertEqual(self.group.stored(), stored, result)

    def check_text(self, verdicts, summary):
        """--check --undo's lines for the matches' (name, set by this tool,
        held text) in list order, then the summary (which the count of
        adapters listed follows), as a pattern of the whole output."""
        lines = "".join(f'{"set by this tool" if ours else "not set by this tool"} "{name}" '
                        f"{held}\n" for name, ours, held in verdicts)
        return rf"\A{re.escape(lines + summary)} \(\d+ listed\)\n\Z"

    def test_undo_puts_back_what_a_run_set_and_nothing_else(self):
        # Before any run: nothing to undo, in every spelling.
        before = {name: [self.OLD[name]] for name in self.MATCHES}
        untouched = self.check_text(
            [(name, False, f"has IPv4 {self.OLD[name]}; stores nothing") for name in self.MATCHES],
            "nothing to undo: 3 matching adapters not set by this tool")
        for args in (["--check", "--undo"], ["/undo", "/check"], ["-UNDO", "-Check"]):
            with self.subTest(args=args):
                check = self.group.run(args=args)
                self.assertRegex(check.stdout.decode(), untouched)
                self.assertEqual(check.status, 0, check)
                self.assertEqual(check.stderr, b"", check)
                self.assert_unchanged(before, {}, check)
        nothing = self.group.run(args=["--undo"])
        self.assertEqual((nothing.stdout, nothing.stderr, nothing.status), (b"", b"", 0), nothing)
        self.assert_unchanged(before, {}, nothing)

        holds = self.set_up_after_a_run()
        stored = {self.UP: stored_static(), self.DOWN: stored_static(),
                  self.MIXED: stored_static(address=self.SOMEONE_ELSES)}
        self.assertEqual(self.group.stored(), stored)
        held = {name: f'has IPv4 {", ".join(holds[name])}; stores static '
                      f'{stored[name]["IPAddress"][0]} {MASK}' for name in self.MATCHES}

        # Detection for an uninstall: something to undo.
        check = self.group.run(args=["--check", "--Undo"])
        self.assertRegex(check.stdout.decode(), self.check_text(
            [(name, name != self.MIXED, held[name]) for name in self.MATCHES],
            "an undo would change 2 of 3 matching adapters"))
        self.assertEqual(check.status, 1, check)
        self.assertEqual(check.stderr, b"", check)
        self.assert_unchanged(holds, stored, check)
        # A dry run of it changes nothing, and shows the command it would run.
        dry = self.group.run(args=["--undo", "--dry-run"])
        self.assertEqual(dry.status, 0, dry)
        self.assertEqual(dry.stderr, b"", dry)
        shown = dry.stdout.decode()
        self.assertTrue(shown.startswith("set-static-ip "), shown)
        self.assertIn(" dry run, undo: nothing is changed.\n", shown)
        self.assertEqual(re.findall(r"command line: (.*)\n", shown), [
            f'"netsh" interface ipv4 set address name= {name} dhcp' for name in (self.UP,
                                                                               self.DOWN)])
        self.assertRegex(shown, r"\n3 of \d+ adapters match, 2 set by this tool: a real undo "
                                r"runs netsh 2 times\.\n\Z")
        self.assert_unchanged(holds, stored, dry)

        path = self.log_path()
        result = self.group.run(args=["--undo", "--log", wine_netns.windows_path(path)])
        self.assertEqual(result.stdout, undo_announcement(self.UP) + undo_announcement(self.DOWN),
                         result)
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.status, 0, result)
        self.assertEqual([run["wmain_argv"] for run in result.runs],
                         [netsh_dhcp_argv(self.UP), netsh_dhcp_argv(self.DOWN)], result)
        self.assertEqual([run["command_line"] for run in result.runs], [
            f'"netsh" interface ipv4 set address name= {name} dhcp' for name in (self.UP,
                                                                               self.DOWN)])
        for run in result.runs:
            self.assert_started_the_system_netsh(run)
        self.assertEqual({name: self.group.addresses(name) for name in self.MATCHES},
                         {self.UP: [], self.MIXED: holds[self.MIXED], self.DOWN: []}, result)
        self.assertEqual(self.group.addresses("ud-other"), ["10.9.9.9/24"], result)
        self.assertEqual(self.group.stored(), {**stored, self.UP: STORED_DHCP,
                                               self.DOWN: STORED_DHCP}, result)
        back = "has no IPv4 address, DHCP on; stores DHCP"
        self.assertEqual(self.record(path, "undo", 0), [
            *(f'match "{name}" has IPv4 {", ".join(holds[name])}' for name in self.MATCHES),
            f'set by this tool "{self.UP}": {held[self.UP]}',
            f'back on DHCP "{self.UP}": {back}',
            f'not set by this tool "{self.MIXED}": {held[self.MIXED]}',
            f'set by this tool "{self.DOWN}": {held[self.DOWN]}',
            f'back on DHCP "{self.DOWN}": {back}'])

        # Afterwards a run would change them again, and nothing is left to
        # undo.
        self.assertEqual(self.group.run(args=["--check"]).status, 1)
        after = self.group.run(args=["--check", "--undo"])
        self.assertRegex(after.stdout.decode(), self.check_text(
            [(self.UP, False, "has no IPv4 address; stores DHCP"),
             (self.MIXED, False, held[self.MIXED]),
             (self.DOWN, False, "has no IPv4 address; stores DHCP")],
            "nothing to undo: 3 matching adapters not set by this tool"))
        self.assertEqual(after.status, 0, after)
        again = self.group.run(args=["--undo"])
        self.assertEqual((again.stdout, again.status, again.runs), (b"", 0, []), again)

    def test_an_undo_that_does_not_take_is_named(self):
        # (netsh's mode, what UP and DOWN hold and store after it, or None
        # where the undo took: UP is connected and judged by both, DOWN
        # only by what it stores)
        kept = f"has IPv4 {assigned()}"
        table = [("store-only", {self.UP: f"{kept}, DHCP on; stores DHCP", self.DOWN: None}),
                 ("no-store", {name: f"has no IPv4 address; stores static {ADDRESS} {MASK}"
                               for name in (self.UP, self.DOWN)})]
        for mode, not_back in table:
            with self.subTest(mode=mode):
                self.group.restore_addresses()
                self.group.clear_stored()
                self.set_up_after_a_run()
                result = self.group.run(args=["/Undo"], mode=mode)
                self.assertEqual(result.stdout,
                                 undo_announcement(self.UP) + undo_announcement(self.DOWN), result)
                self.assertEqual(result.stderr.decode(), "".join(
                    f'set-static-ip: netsh exited 0, but "{name}" is not back on DHCP: {why}\n'
                    for name, why in not_back.items() if why), result)
                self.assertEqual(result.status, 1, result)
        # netsh refusing: named in its words, and nothing changes.
        self.group.restore_addresses()
        self.group.clear_stored()
        holds = self.set_up_after_a_run()
        stored = self.group.stored()
        result = self.group.run(args=["--undo"], mode="fail")
        self.assertEqual(result.stdout, undo_announcement(self.UP) + undo_announcement(self.DOWN),
                         result)
        self.assertEqual(result.stderr.decode(), "".join(
            f'set-static-ip: netsh failed for adapter "{name}" with exit status 1:\n'
            "netsh_recorder: simulated failure\r\nnetsh_recorder: simulated failure\n"
            for name in (self.UP, self.DOWN)), result)
        self.assertEqual(result.status, 1, result)
        self.assertEqual({name: self.group.addresses(name) for name in self.MATCHES}, holds)
        self.assertEqual(self.group.stored(), stored)

    def test_an_adapter_set_by_hand_during_an_earlier_undo_is_left_alone(self):
        # UP's netsh takes 6 s; meanwhile DOWN, which a run set too, is set
        # by hand to someone else's address, live and stored. Just before
        # its own netsh, DOWN is judged again and left alone.
        holds = self.set_up_after_a_run()
        path = self.log_path()
        recorder_log = os.path.join(self.group.directory("log"), "netsh.jsonl")
        undo = self.group.start(args=["--undo", "--log", wine_netns.windows_path(path)],
                                mode="sleep:6000", log=recorder_log)
        deadline = time.monotonic() + 30
        while not wine_netns.read_log(recorder_log) and not undo.done():
            self.assertLess(time.monotonic(), deadline, "UP's netsh never started")
            time.sleep(0.05)
        self.netsh_by_hand(self.DOWN, "static", self.SOMEONE_ELSES, MASK)
        self.assertNotIn("exit", [entry["event"] for entry in wine_netns.read_log(recorder_log)
                                  if isinstance(entry, dict)], "set by hand too late")
        result = undo.result()
        by_hand = f"{self.SOMEONE_ELSES}/{prefix_length(MASK)}"
        self.assertEqual([run["wmain_argv"] for run in result.runs],
                         [netsh_dhcp_argv(self.UP)], result)
        # It left the by-hand netsh's change in place: set while UP's slept.
        self.assertEqual(self.group.addresses(self.DOWN), [by_hand], result)
        self.assertEqual(self.group.stored(self.DOWN), stored_static(address=self.SOMEONE_ELSES))
        now = f"has IPv4 {by_hand}; stores static {self.SOMEONE_ELSES} {MASK}"
        self.assertEqual(result.stdout.decode(), undo_announcement(self.UP).decode() +
                         f'left alone "{self.DOWN}": no longer as this tool left it: {now}\n',
                         result)
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.status, 0, result)
        self.assertEqual(self.group.addresses(self.UP), [], result)
        self.assertEqual(self.group.addresses(self.MIXED), holds[self.MIXED], result)
        record = self.record(path, "undo", 0)
        self.assertEqual(record[-2:], [
            f'set by this tool "{self.DOWN}": has IPv4 {assigned()}; stores static {ADDRESS} '
            f"{MASK}",
            f'not set by this tool "{self.DOWN}": {now}'], record)

    def test_undo_refuses_if_needed_and_changes_nothing(self):
        result = self.group.run(args=["--undo", "--if-needed"])
        self.assertEqual(result.status, 160, result)
        self.assertEqual(result.stdout, b"", result)
        self.assertTrue(result.stderr.decode().startswith(
            'set-static-ip: "--undo" does not go with --if-needed; give one of them\n'), result)
        self.assertEqual(result.log, [], result)
        self.assert_nothing_changed(result)
