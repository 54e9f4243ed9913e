"""The netsh recorder as the other cases rely on it: it carries out the
static or dhcp command it is given on the namespace's interface of that
name, as Wine then lists it, and stores it under that adapter's key, per its
mode; it refuses any other command, and a name that has no interface ends it
at once; an interface connected is listed as up."""

import os
import subprocess

from e2e_case import (ADDRESS, ADDRESSES_INTERFACES, ADDRESSES_MATCH, ADDRESSES_NEAR, MASK,
                      MATCH_ADDRESSES, OTHER_ADDRESS, STORED_DHCP, TARGET_MAC, GroupCase, Interface,
                      assigned, mask_of, other_mac, prefix_length, stored_static)
import wine_netns

IF_OPER_STATUS_UP, IF_OPER_STATUS_DOWN = 1, 2


def other_prefix():
    """A prefix length that is not the mask's."""
    length = prefix_length(MASK)
    return length + 1 if length < 32 else length - 1


def listed(case):
    """What Wine lists for each adapter of the case's group, as the tool
    would list it again: {name: (OperStatus, [address/prefix, ...])}."""
    probe = case.group.probe("adapters")
    case.assertEqual(probe.status, 0, probe)
    found = {}
    for line in probe.stdout.decode().splitlines():
        name, oper, ipv4 = line.rsplit(" ", 2)
        found[name] = (int(oper.removeprefix("oper=")),
                       [a for a in ipv4.removeprefix("ipv4=").split(",") if a])
    return found


class Modes(GroupCase):
    NAME = ADDRESSES_MATCH
    BEFORE = list(MATCH_ADDRESSES)
    INTERFACES = ADDRESSES_INTERFACES

    def test_each_mode_on_the_matching_adapter(self):
        # (mode, the tool's status, what the matching adapter holds after,
        # what is stored for it after: None for nothing). Each row after one
        # that stored starts from nothing stored. The adapter is not
        # connected: the tool judges what it stores.
        table = [
            ("ok", 0, [assigned()], stored_static()),
            ("noop", 1, self.BEFORE, None),
            ("out:done%0D%0A,sleep:50", 0, [assigned()], stored_static()),
            (f"prefix:{other_prefix()}", 0, [f"{ADDRESS}/{other_prefix()}"], stored_static()),
            (f"stored-prefix:{other_prefix()}", 1, [assigned()],
             stored_static(mask=mask_of(other_prefix()))),
            ("store-only", 0, self.BEFORE, stored_static()),
            ("no-store", 1, [assigned()], None),
            ("fail", 1, self.BEFORE, None),
            ("store-only,exit:5", 1, self.BEFORE, None),
        ]
        for mode, status, after, stored in table:
            with self.subTest(mode=mode):
                self.group.restore_addresses()
                self.group.clear_stored()
                result = self.group.run(mode=mode)
                self.assertEqual(result.status, status, result)
                self.assertEqual(self.group.addresses(), {ADDRESSES_NEAR: [OTHER_ADDRESS],
                                                          self.NAME: after}, result)
                changed = after != self.BEFORE
                self.assertEqual(result.runs[0]["apply"], after[0] if changed else None, result)
                self.assertEqual(result.log[-1]["applied"], after[0] if changed else None, result)
                self.assertEqual(result.runs[0]["store"], stored, result)
                self.assertEqual(result.log[-1]["stored"], stored, result)
                # Under the matching adapter's own key, no other.
                self.assertEqual(self.group.stored(), {self.NAME: stored} if stored else {},
                                 result)
                # Windows' view of it.
                listed_now = listed(self)
                self.assertEqual(listed_now[self.NAME], (IF_OPER_STATUS_DOWN, after), listed_now)
                self.assertEqual(listed_now[ADDRESSES_NEAR][1], [OTHER_ADDRESS], listed_now)

    def test_a_command_it_does_not_carry_out(self):
        # Started by hand with other arguments: (arguments, exit status, what
        # it says). Nothing changes.
        command = ["interface", "ipv4", "set", "address", "name=", self.NAME, "static", ADDRESS]
        table = [
            (["show", "interface"], 90,
             "not a set address command: 2 arguments, not 7 (dhcp) or 9 (static)"),
            (command[:7], 90, 'not a set address command: argument 7 is "static", not "dhcp"'),
            (command[:6] + ["dhcp", ADDRESS, MASK], 90,
             'not a set address command: argument 7 is "dhcp", not "static"'),
            (["interface", "ipv6"] + command[2:] + [MASK], 90,
             'not a set address command: argument 2 is "ipv6", not "ipv4"'),
            (command + ["255.0.255.0"], 90, 'a bad mask: "255.0.255.0"'),
            (command[:5] + ["no-such-if"] + command[6:] + [MASK], 91,
             'no change to interface "no-such-if": Device "no-such-if" does not exist.'),
        ]
        tool_dir = self.group.tool_directory(planted_netsh=True)
        for args, status, said in table:
            with self.subTest(args=args):
                result = self.group.run(tool_dir, args, program="netsh.exe", timeout=8)
                self.assertEqual(result.status, status, result)
                self.assertIn(f"netsh_recorder: {said}".encode(), result.stderr)
                self.assertEqual(result.log[-1]["applied"], None, result)
                self.assertEqual(result.log[-1]["stored"], None, result)
                self.assertIn(said, result.log[-1]["apply_error"])
                self.assert_nothing_changed(result)
                self.assertEqual(self.group.stored(), {}, result)
        # Stored only, for a name no adapter is listed by: nothing stored.
        result = self.group.run(tool_dir, command[:5] + ["no-such-if"] + command[6:] + [MASK],
                                program="netsh.exe", mode="store-only", timeout=8)
        self.assertEqual(result.status, 91, result)
        self.assertIn(b'netsh_recorder: nothing stored: no adapter "no-such-if" is listed',
                      result.stderr)
        self.assertEqual(self.group.stored(), {}, result)
        # The same by hand, whole: carried out.
        result = self.group.run(tool_dir, command + [MASK], program="netsh.exe")
        self.assertEqual(result.status, 0, result)
        self.assertEqual(self.group.stored(), {self.NAME: stored_static()}, result)
        self.assert_address_set(result)

    def test_dhcp_takes_the_addresses_away_and_stores_dhcp(self):
        # Each row after a static command, as an undo comes; the other
        # adapter keeps its address and stores nothing.
        tool_dir = self.group.tool_directory(planted_netsh=True)
        command = ["interface", "ipv4", "set", "address", "name=", self.NAME]
        # (mode, what the adapter holds after, what is stored for it after)
        table = [("ok", [], STORED_DHCP),
                 ("store-only", [assigned()], STORED_DHCP),
                 ("no-store", [], stored_static())]
        for mode, after, stored in table:
            with self.subTest(mode=mode):
                static = self.group.run(tool_dir, command + ["static", ADDRESS, MASK],
                                        program="netsh.exe")
                self.assertEqual(static.status, 0, static)
                self.assertEqual(self.group.stored(self.NAME), stored_static(), static)
                result = self.group.run(tool_dir, command + ["dhcp"], program="netsh.exe",
                                        mode=mode)
                self.assertEqual(result.status, 0, result)
                self.assertEqual(result.log[-1]["applied"],
                                 None if mode == "store-only" else "dhcp", result)
                self.assertEqual(self.group.addresses(), {ADDRESSES_NEAR: [OTHER_ADDRESS],
                                                          **({self.NAME: after} if after else {})},
                                 result)
                self.assertEqual(listed(self)[self.NAME], (IF_OPER_STATUS_DOWN, after))
                self.assertEqual(self.group.stored(), {self.NAME: stored}, result)


class ConnectedAdapter(GroupCase):
    NAME = "rec-up"
    # rec-up's veth peer is rec-peer; rec-down's is a filler.
    INTERFACES = [Interface("rec-peer", other_mac(0x62)), Interface(NAME, TARGET_MAC),
                  Interface("rec-down", other_mac(0x63))]

    def test_listed_as_up_and_the_address_lands(self):
        before = listed(self)
        self.assertEqual(before[self.NAME][0], IF_OPER_STATUS_DOWN, before)
        self.group.connect(self.NAME)
        result = self.group.run()
        self.assert_ran_as_usual(result)
        self.assert_address_set(result)
        # (assert_address_set put the old addresses back: run again to look)
        self.assertEqual(self.group.run().status, 0)
        after = listed(self)
        self.assertEqual(after[self.NAME], (IF_OPER_STATUS_UP, [assigned()]), after)
        self.assertEqual(after["rec-peer"][0], IF_OPER_STATUS_UP, after)
        self.assertEqual(after["rec-down"], (IF_OPER_STATUS_DOWN, []), after)
