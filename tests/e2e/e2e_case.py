"""What the end-to-end cases share: the built-in settings of the tool under
test and the texts they give, and a test class that owns one Group for all
its tests and checks the adapters' addresses after a run."""

import os
import re
import unittest

import wine_netns
# What the tool was built with (run_e2e.py names its build's settings file),
# and the fixture's pieces the cases use.
from wine_netns import ADDRESS, MASK, TARGET_MAC  # noqa: F401
from wine_netns import Interface, mac_with_byte_changed, other_mac  # noqa: F401


def announcement(name):
    """The line the tool prints for an adapter, as bytes."""
    return f'netsh interface ipv4 set address name="{name}" static {ADDRESS} {MASK} \n'.encode()


def undo_announcement(name):
    """The line the tool prints for an adapter it puts back on DHCP."""
    return f'netsh interface ipv4 set address name="{name}" dhcp\n'.encode()


def netsh_dhcp_argv(name):
    """The argument vector netsh must see for an undo, program name first."""
    return ["netsh", "interface", "ipv4", "set", "address", "name=", name, "dhcp"]


def mask_of(length):
    """The dotted-decimal mask of a prefix length."""
    bits = (0xFFFFFFFF << (32 - length)) & 0xFFFFFFFF
    return ".".join(str(bits >> shift & 0xFF) for shift in (24, 16, 8, 0))


def stored_static(address=None, mask=None):
    """A static configuration as netsh stores it (Group.stored()): the
    built-in address and mask unless others are given."""
    return {"EnableDHCP": 0, "IPAddress": [address or ADDRESS], "SubnetMask": [mask or MASK]}


# DHCP as netsh stores it.
STORED_DHCP = {"EnableDHCP": 1, "IPAddress": ["0.0.0.0"], "SubnetMask": ["0.0.0.0"]}


def prefix_length(mask):
    """The number of leading one bits of a dotted-decimal mask."""
    bits = int.from_bytes(bytes(int(part) for part in mask.split(".")), "big")
    return 32 - (~bits & 0xFFFFFFFF).bit_length()


def assigned():
    """What a run leaves on a matching adapter: the built-in address with the
    prefix length of the built-in mask ("192.168.55.100/24")."""
    return f"{ADDRESS}/{prefix_length(MASK)}"


def netsh_argv(name):
    """The argument vector netsh must see, program name first."""
    return ["netsh", "interface", "ipv4", "set", "address", "name=", name, "static", ADDRESS,
            MASK]


def netsh_command_line(written_name):
    """The command line, given how the name is written on it."""
    return f'"netsh" interface ipv4 set address name= {written_name} static {ADDRESS} {MASK}'


def near_target(index, flip):
    """The target with the bits `flip` of byte `index` inverted: an address
    that must not match."""
    return mac_with_byte_changed(TARGET_MAC, index, flip)


def reversed_target():
    """The target's bytes in reverse order, bit 0 of the new first byte
    cleared (a veth adapter takes no group address)."""
    values = [int(byte, 16) for byte in reversed(TARGET_MAC.split(":"))]
    values[0] &= 0xFE
    return ":".join(f"{value:02X}" for value in values)


# The adapters that classes share, under the names their cases use: the
# classes with the same INTERFACES (and SYSTEM_NETSH) take one group in turn
# (plan()), and a group's start costs more CPU than most classes' cases.
#
# One match beside a near miss (its last byte differs), neither with an address.
ONE_MATCH = "lan-target"
ONE_MATCH_INTERFACES = [Interface("near", near_target(5, 0x01)), Interface(ONE_MATCH, TARGET_MAC)]
# A match with an address of its own beside another adapter with one.
OLD_MATCH, OLD_OTHER = "old-target", "old-other"
OLD_ADDRESS, OTHER_ADDRESS = "10.1.2.3/24", "10.9.9.9/24"
OLD_INTERFACES = [Interface(OLD_OTHER, other_mac(0x71), (OTHER_ADDRESS,)),
                  Interface(OLD_MATCH, TARGET_MAC, (OLD_ADDRESS,))]
# No match: near misses (in the last byte, in the first, the bytes reversed)
# and another adapter.
NO_MATCH_INTERFACES = [interface for interface in [
    Interface("last-byte", near_target(5, 0x01)),  # differs only in the last byte
    Interface("first-byte", near_target(0, 0x04)),
    Interface("reversed", reversed_target()),
    Interface("other", other_mac(1)),
] if interface.mac != TARGET_MAC]  # a target that reads the same both ways
# Two matches, listed in an order that is not their names' (a sorted walk
# would show), beside a near miss and another adapter.
FIRST_MATCH, SECOND_MATCH = "zz-first", "aa-second"
TWO_MATCHES_INTERFACES = [Interface("aa-other", other_mac(2)), Interface(FIRST_MATCH, TARGET_MAC),
                          Interface("mm-other", near_target(5, 0x10)),
                          Interface(SECOND_MATCH, TARGET_MAC)]
# A match with two addresses beside a near miss with one.
ADDRESSES_MATCH, ADDRESSES_NEAR = "two-target", "two-near"
MATCH_ADDRESSES = ("10.9.8.7/24", "172.16.5.4/12")
ADDRESSES_INTERFACES = [Interface(ADDRESSES_NEAR, near_target(5, 0x01), (OTHER_ADDRESS,)),
                        Interface(ADDRESSES_MATCH, TARGET_MAC, MATCH_ADDRESSES)]


def terminal_text(shown):
    """What a terminal shows of Wine's console output `shown` (bytes): cursor
    moves forward as the spaces they stand for, the other control sequences
    (cursor visibility, erase to the end of line) and carriage returns
    dropped. Lines that the console wrapped stay wrapped."""
    shown = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m[1] or 1), shown)
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).replace(b"\r", b"")


def group_key(case_class):
    """What makes two classes' groups alike: the interfaces (names, hardware
    addresses, addresses, in order) and what stands as the system netsh."""
    return (tuple((interface.name, interface.mac.upper(), tuple(interface.addresses))
                  for interface in case_class.INTERFACES), case_class.SYSTEM_NETSH)


class _SharedGroup:
    """A group that the classes of one group_key() take in turn."""

    def __init__(self, group):
        self.group = group
        self.failed = []  # the tests of any of its classes that failed


def plan(suite):
    """The tests of `suite` with the classes of the same group_key() one
    after the other (in the order each key first comes), so that they take
    one group in turn (GroupCase.setUpClass): a group's start (its
    namespace, prefix and Wine's services) costs 2 to 3 s of CPU, more
    than most classes' cases. Order within a class is kept."""
    def tests_of(item):
        if isinstance(item, unittest.TestSuite):
            for each in item:
                yield from tests_of(each)
        else:
            yield item

    by_class = {}
    for test in tests_of(suite):
        by_class.setdefault(type(test), []).append(test)
    by_key = {}
    for case_class in by_class:
        key = group_key(case_class) if issubclass(case_class, GroupCase) else case_class
        by_key.setdefault(key, []).append(case_class)
    ordered = unittest.TestSuite()
    for key, classes in by_key.items():
        if isinstance(key, tuple):
            GroupCase.planned[key] = GroupCase.planned.get(key, 0) + len(classes)
        for case_class in classes:
            ordered.addTests(by_class[case_class])
    return ordered


def close_passed_on():
    """Closes the groups passed on to classes that did not come (a run cut
    short)."""
    while GroupCase._passed_on:
        GroupCase._passed_on.popitem()[1].group.close()


class GroupCase(unittest.TestCase):
    """Subclasses set INTERFACES (and SYSTEM_NETSH, what stands as netsh.exe
    in the system directory: wine_netns.Group); self.group is theirs, or
    one they share: the classes that plan() put one after the other take the
    same group in turn while it is reusable() (each test starts from the
    group as it was made: setUp()).

    With SSIP_E2E_KEEP=1, a group one of whose tests failed is kept rather
    than removed (wine_netns.Group.keep())."""

    INTERFACES = []
    SYSTEM_NETSH = "recorder"
    # By group_key(): the classes that plan() put in the run and that have
    # not yet left their group, and the group they pass on.
    planned = {}
    _passed_on = {}

    def setUp(self):
        # Every test starts from the group as it was made, whatever an
        # earlier test's run (of this class or of one before that had the
        # group) left: nothing of it still running and the Windows
        # directories as they were, the addresses the interfaces were made
        # with, and nothing stored.
        left = self.group.state_left_over()
        if left is not None:
            self.fail(f"an earlier test left this behind: {left}")
        self.group.restore_addresses()
        self.group.clear_stored()

    @classmethod
    def setUpClass(cls):
        shared = cls._passed_on.pop(group_key(cls), None)
        if shared is None:
            group = wine_netns.Group(os.environ["SSIP_E2E_TEMPLATE"], cls.INTERFACES,
                                     system_netsh=cls.SYSTEM_NETSH)
            group.__enter__()
            shared = _SharedGroup(group)
        cls._shared = shared
        cls.group = shared.group
        cls.failed = shared.failed
        cls.addClassCleanup(cls.leave_group)

    @classmethod
    def leave_group(cls):
        key = group_key(cls)
        later = cls.planned.get(key, 1) - 1
        cls.planned[key] = later
        if later > 0 and cls.group.reusable() and not cls.failed:
            cls._passed_on[key] = cls._shared
        elif cls.failed and wine_netns.keep_requested():
            cls.group.keep("failed: " + ", ".join(cls.failed))
        else:
            cls.group.close()

    def run(self, result=None):
        """Runs the test and notes in `failed` the ones that failed."""
        if result is None:
            return super().run(result)
        before = len(result.failures) + len(result.errors)
        outcome = super().run(result)
        if len(result.failures) + len(result.errors) > before:
            type(self).failed.append(self.id())
        return outcome

    def log_path(self):
        """A fresh path for the tool's log (--log)."""
        return os.path.join(self.group.directory("logs"), "set-static-ip.log")

    def record(self, path, what="run", status=None, starts=False):
        """The texts of the one record in the log at `path` after the
        arguments line, up to the status line, which says `status` when
        given; the first line names `what` was asked. The "starting netsh
        for ..." line before each netsh is left out unless `starts`
        (test_log's run killed while its netsh runs is about those)."""
        with open(path, encoding="utf-8") as file:
            # After the time, the computer and the run's mark.
            lines = [line.split(" ", 3)[3] for line in file.read().splitlines()]
        self.assertEqual(lines[0].split(": ")[-1], what, lines)
        self.assertTrue(lines[2].startswith("arguments: "), lines)
        if status is not None:
            self.assertEqual(lines[-1], f"exit status {status}", lines)
        return [line for line in lines[3:-1]
                if starts or not line.startswith("starting netsh for ")]

    def netsh_by_hand(self, name, *command, mode="ok"):
        """Runs the netsh recorder by itself on the adapter `name`, as an
        administrator would run netsh, with `command` after the name
        ("static", ADDRESS, MASK or "dhcp") and the recorder's `mode`: it
        sets, or only stores (mode "store-only"), what a case starts from."""
        tool_dir = self.group.tool_directory(planted_netsh=True)
        result = self.group.run(tool_dir, ["interface", "ipv4", "set", "address", "name=", name,
                                           *command], program="netsh.exe", mode=mode)
        self.assertEqual(result.status, 0, result)
        return result

    def declared_addresses(self):
        """The IPv4 addresses of the class's interfaces as they were made,
        as Group.addresses() lists them (interfaces without any left out)."""
        return {interface.name: list(interface.addresses) for interface in self.INTERFACES
                if interface.addresses}

    def assert_address_set(self, result, late=()):
        """After a run that succeeded: each of the class's interfaces (and
        the `late` ones, which a case added: Group.add_interface()) whose
        hardware address is the target holds exactly assigned(), and every
        other interface (loopback and a filler too) exactly what it was made
        with. Then puts those back, so that a later run of the same test
        starts where this one did."""
        expected = self.declared_addresses()
        for interface in [*self.INTERFACES, *late]:
            if interface.mac.upper() == TARGET_MAC:
                expected[interface.name] = [assigned()]
        self.assertEqual(self.group.addresses(), expected, result)
        self.group.restore_addresses()

    def assert_nothing_changed(self, result):
        """After a run that netsh refused, or that started no netsh: every
        interface holds exactly the addresses it was made with."""
        self.assertEqual(self.group.addresses(), self.declared_addresses(), result)

    def assert_ran_as_usual(self, result):
        """The run announced the class's one adapter (NAME), wrote nothing
        to standard error and ended with status 0."""
        self.assertEqual(result.stdout, announcement(self.NAME), result)
        self.assertEqual(result.stderr, b"", result)
        self.assertEqual(result.status, 0, result)

    def assert_started_the_system_netsh(self, run):
        """The run was the system directory's netsh.exe (the recorder there,
        not Wine's own), in the system directory."""
        self.assertEqual(run["module"].lower(), wine_netns.SYSTEM_NETSH.lower(), run)
        self.assertEqual(run["cwd"].rstrip("\\").lower(), wine_netns.SYSTEM_DIRECTORY.lower(), run)

    def assert_exited_in_order(self, result):
        """Every run of the recorder logged its exit."""
        events = [(entry["event"], entry["pid"]) for entry in result.log
                  if isinstance(entry, dict)]
        expected = []
        for run in result.runs:
            expected += [("start", run["pid"]), ("exit", run["pid"])]
        self.assertEqual(events, expected, result)
