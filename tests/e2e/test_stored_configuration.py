"""An adapter without link is judged by what it stores, what it gets after a
restart (netsh writes it; the netsh recorder does too): the confirmation
after netsh, --check and --if-needed agree on it, so that a management
system that detects, remediates and detects again stops after one run."""

import re

from e2e_case import (ADDRESS, MASK, OLD_ADDRESS, OLD_INTERFACES, OLD_MATCH, STORED_DHCP,
                      GroupCase, announcement, assigned, mask_of, netsh_argv, prefix_length,
                      stored_static)
import wine_netns


def other_length():
    """A prefix length that is not the built-in mask's."""
    return 16 if prefix_length(MASK) != 16 else 8


def stores_text(stored):
    """How the tool names a stored configuration (Group.stored()) that is
    not as a run leaves it."""
    if stored is None:
        return "nothing"
    if stored["EnableDHCP"] == 1:
        return "DHCP"
    return f"static {' '.join(stored['IPAddress'])} {' '.join(stored['SubnetMask'])}"


class AdapterWithoutLink(GroupCase):
    NAME = OLD_MATCH
    OLD = OLD_ADDRESS
    INTERFACES = OLD_INTERFACES

    def assert_check(self, result, stored):
        """--check's answer for the one match, judged by what it stores."""
        done = stored == stored_static()
        line = (f'{"as asked " if done else "differs  "} "{self.NAME}" not connected; stores '
                f"{stores_text(stored)}\n")
        summary = ("nothing to do: 1 matching adapter as a run leaves it" if done
                   else "a run would change 1 of 1 matching adapter")
        self.assertRegex(result.stdout.decode(),
                         rf"\A{re.escape(line + summary)} \(\d+ listed\)\n\Z")
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.status, 0 if done else 1, result)
        self.assertEqual(result.log, [], result)

    def test_a_run_is_judged_by_what_it_stored(self):
        # (netsh's mode, what the adapter then holds, what it stores; the
        # run is confirmed exactly when that is as a run leaves it)
        wrong_mask = stored_static(mask=mask_of(other_length()))
        table = [("ok", [assigned()], stored_static()),
                 # Windows holding the address back until the link is up
                 ("store-only", [self.OLD], stored_static()),
                 ("no-store", [assigned()], None),
                 ("noop", [self.OLD], None),
                 (f"stored-prefix:{other_length()}", [assigned()], wrong_mask)]
        for mode, holds, stored in table:
            with self.subTest(mode=mode):
                self.group.restore_addresses()
                self.group.clear_stored()
                confirmed = stored == stored_static()
                path = self.log_path()
                result = self.group.run(args=["--log", wine_netns.windows_path(path)], mode=mode)
                self.assertEqual(result.stdout, announcement(self.NAME), result)
                self.assertEqual([run["wmain_argv"] for run in result.runs],
                                 [netsh_argv(self.NAME)], result)
                self.assertEqual(self.group.addresses(self.NAME), holds, result)
                self.assertEqual(self.group.stored(), {self.NAME: stored} if stored else {})
                confirmation = (
                    f'confirmed "{self.NAME}": stored static {ADDRESS} {MASK}; takes effect '
                    "once it is connected")
                if confirmed:
                    self.assertEqual(result.stderr, b"", result)
                    self.assertEqual(result.status, 0, result)
                    verdict = confirmation
                else:
                    self.assertEqual(result.stderr.decode(), (
                        f'set-static-ip: netsh exited 0, but "{self.NAME}" does not store '
                        f"{ADDRESS} {MASK}: stores {stores_text(stored)}\n"), result)
                    self.assertEqual(result.status, 1, result)
                    verdict = f'not confirmed "{self.NAME}": stores {stores_text(stored)}'
                self.assertEqual(self.record(path, "run", result.status), [
                    f'match "{self.NAME}" has IPv4 {self.OLD}', verdict])

                # Detection agrees with the run, and so does a run only
                # where needed: no netsh after a confirmed run; after one
                # that was not, netsh again (carrying it out this time).
                self.assert_check(self.group.run(args=["--check"]), stored)
                path = self.log_path()
                again = self.group.run(args=["--if-needed", "--log",
                                             wine_netns.windows_path(path)])
                self.assertEqual(again.stderr, b"", again)
                self.assertEqual(again.status, 0, again)
                if confirmed:
                    self.assertEqual((again.stdout, again.runs), (b"", []), again)
                    self.assertEqual(self.record(path, "run, only where needed", 0)[1:], [
                        f'already as asked "{self.NAME}": netsh not run'])
                    self.assertEqual(self.group.addresses(self.NAME), holds, again)
                else:
                    self.assertEqual(again.stdout, announcement(self.NAME), again)
                    self.assertEqual([run["wmain_argv"] for run in again.runs],
                                     [netsh_argv(self.NAME)], again)
                    self.assertEqual(self.record(path, "run, only where needed", 0)[1:],
                                     [confirmation])
                self.assertEqual(self.group.stored(self.NAME), stored_static())

    def test_check_judges_what_is_stored_not_what_is_listed(self):
        # (how the adapter is set by hand before the check: the recorder's
        # command and mode, or None for nothing; what it then holds, what
        # it stores, --check's status). Wine, like Windows for an adapter
        # without link, may list an address that is not stored, and leave
        # out one that is.
        table = [(None, [self.OLD], None, 1),  # never set
                 ((("static", ADDRESS, MASK), "no-store"), [assigned()], None, 1),
                 ((("static", ADDRESS, MASK), "store-only"), [self.OLD], stored_static(), 0),
                 ((("static", ADDRESS, mask_of(other_length())), "ok"),
                  [f"{ADDRESS}/{other_length()}"], stored_static(mask=mask_of(other_length())),
                  1),
                 ((("dhcp",), "store-only"), [self.OLD], STORED_DHCP, 1)]
        for by_hand, holds, stored, status in table:
            with self.subTest(by_hand=by_hand):
                self.group.restore_addresses()
                self.group.clear_stored()
                if by_hand is not None:
                    command, mode = by_hand
                    self.netsh_by_hand(self.NAME, *command, mode=mode)
                self.assertEqual(self.group.addresses(self.NAME), holds)
                self.assertEqual(self.group.stored(self.NAME), stored)
                result = self.group.run(args=["--check"])
                self.assert_check(result, stored)
                self.assertEqual(result.status, status, result)
                self.assertEqual(self.group.addresses(self.NAME), holds, result)
                self.assertEqual(self.group.stored(self.NAME), stored, result)
