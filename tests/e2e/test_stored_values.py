"""What an adapter stores comes from the registry, where whoever may write
there can write anything: a value with control characters is shown escaped
on every screen and in the record, a value of another type than netsh writes
is named and counts as not stored as a run stores it (nothing stops), and a
value of hundreds of kilobytes is shown cut to a few hundred characters."""

from e2e_case import (ADDRESS, MASK, OLD_ADDRESS, OLD_INTERFACES, OLD_MATCH, GroupCase, assigned,
                      netsh_argv, stored_static, undo_announcement)
import netns
import wine_netns

# Shown as it is, it would end its line, go up one, erase that line and put
# a false verdict in its place ("%XX": wine_probe's store-value).
RAW = f"{ADDRESS}%0A%1B[1A%1B[2K          already as a run leaves it"
SHOWN = f"{ADDRESS}<U+000A><U+001B>[1A<U+001B>[2K          already as a run leaves it"


class StoredValues(GroupCase):
    NAME = OLD_MATCH
    OLD = OLD_ADDRESS
    INTERFACES = OLD_INTERFACES

    def store_as_a_run_does(self):
        """The stored configuration as a run leaves it; the interface keeps
        what it has."""
        self.netsh_by_hand(self.NAME, "static", ADDRESS, MASK, mode="store-only")

    def read_log_bytes(self, path):
        with open(path, "rb") as file:
            return file.read()

    def test_control_characters_in_a_stored_value_are_shown_by_their_numbers(self):
        self.store_as_a_run_does()
        self.group.store_value(self.NAME, "IPAddress", "multi-sz", RAW)
        stores = f"static {SHOWN} {MASK}"
        table = [(["--dry-run"], f"\n          not connected; stores {stores}\n"
                                 "          not as a run leaves it\n"),
                 (["--undo", "--dry-run"], f"\n          stores {stores}\n"
                                           "          not set by this tool: an undo leaves it alone\n"),
                 (["--check"], f'differs   "{self.NAME}" not connected; stores {stores}\n'),
                 (["--check", "--undo"],
                  f'not set by this tool "{self.NAME}" has IPv4 {self.OLD}; stores {stores}\n')]
        for args, shown in table:
            with self.subTest(args=args):
                result = self.group.run(args=args)
                self.assertIn(shown, result.stdout.decode(), result)
                self.assertNotIn(b"\x1b", result.stdout, result)
                self.assertEqual(result.stderr, b"", result)
                self.assertEqual(result.runs, [], result)

        # The built-in address alone, live: an undo takes it back. A netsh
        # that changes nothing leaves it so, and the report and the record
        # show what it stores as --check does.
        netns.set_addresses(self.group.namespace, self.NAME, [assigned()])
        path = self.log_path()
        result = self.group.run(args=["--undo", "--log", wine_netns.windows_path(path)],
                                mode="noop")
        self.assertEqual(result.stdout, undo_announcement(self.NAME), result)
        held = f"has IPv4 {assigned()}; stores {stores}"
        self.assertEqual(result.stderr.decode(), f'set-static-ip: netsh exited 0, but '
                         f'"{self.NAME}" is not back on DHCP: {held}\n', result)
        self.assertEqual(result.status, 1, result)
        self.assertEqual(self.record(path, "undo", 1), [
            f'match "{self.NAME}" has IPv4 {assigned()}',
            f'set by this tool "{self.NAME}": {held}',
            f'not back on DHCP "{self.NAME}": {held}'])
        self.assertNotIn(b"\x1b", self.read_log_bytes(path))

    def test_a_value_of_another_type_is_named_and_stops_nothing(self):
        self.store_as_a_run_does()
        self.group.store_value(self.NAME, "EnableDHCP", "sz", "0")
        odd = "EnableDHCP of type REG_SZ"
        check = self.group.run(args=["--check"])
        self.assertTrue(check.stdout.decode().startswith(
            f'differs   "{self.NAME}" not connected; stores {odd}\n'), check)
        self.assertEqual((check.stderr, check.status), (b"", 1), check)
        for args in (["--check", "--undo"], ["--undo"]):
            with self.subTest(args=args):
                # Neither the address live nor what a run stores: nothing to undo.
                result = self.group.run(args=args)
                self.assertEqual((result.stderr, result.status, result.runs), (b"", 0, []),
                                 result)
        dry = self.group.run(args=["--undo", "--dry-run"])
        self.assertIn(f"\n          stores {odd}\n", dry.stdout.decode(), dry)
        self.assertEqual(dry.status, 0, dry)

        # A run goes ahead, and netsh writes the value as it does.
        path = self.log_path()
        result = self.group.run(args=["--log", wine_netns.windows_path(path)])
        self.assertEqual([run["wmain_argv"] for run in result.runs], [netsh_argv(self.NAME)],
                         result)
        self.assertEqual((result.stderr, result.status), (b"", 0), result)
        self.assertEqual(self.group.stored(self.NAME), stored_static())
        self.assertEqual(self.record(path, "run", 0), [
            f'match "{self.NAME}" has IPv4 {self.OLD}',
            f'confirmed "{self.NAME}": stored static {ADDRESS} {MASK}; takes effect once it is '
            "connected"])

    def test_a_value_of_hundreds_of_kilobytes_is_shown_cut(self):
        self.store_as_a_run_does()
        count = 36410
        self.group.store_value(self.NAME, "IPAddress", "multi-sz", "10.0.0.1", count)
        whole = f"static 10.0.0.1 {MASK}" + ", 10.0.0.1 (no mask)" * (count - 1)
        shown = f"{whole[:256]}\u2026 ({len(whole)} characters)"
        path = self.log_path()
        check = self.group.run(args=["--check", "--log", wine_netns.windows_path(path)])
        self.assertTrue(check.stdout.decode().startswith(
            f'differs   "{self.NAME}" not connected; stores {shown}\n'), check.stdout[:600])
        self.assertLess(len(check.stdout), 600)
        self.assertEqual((check.stderr, check.status), (b"", 1), check)
        self.assertEqual(self.record(path, "check, nothing is changed", 1)[1:],
                         [f'differs "{self.NAME}": not connected; stores {shown}'])
        self.assertLess(len(self.read_log_bytes(path)), 1500)
        for args in (["--dry-run"], ["--undo", "--dry-run"]):
            with self.subTest(args=args):
                dry = self.group.run(args=args)
                self.assertIn(f"stores {shown}\n", dry.stdout.decode(), dry.stdout[:2000])
                self.assertLess(len(dry.stdout), 1500)
