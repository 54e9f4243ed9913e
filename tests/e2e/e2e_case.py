"""What the end-to-end cases share: the expected texts and a test class that
owns one Group for all its tests."""

import os
import re
import unittest

import wine_netns
from wine_netns import TARGET_MAC, Interface  # noqa: F401  (re-exported for the cases)

ADDRESS = "192.168.55.100"
MASK = "255.255.255.0"


def announcement(name):
    """The line the tool prints for an adapter, as bytes."""
    return f'netsh interface ipv4 set address name="{name}" static {ADDRESS} {MASK} \n'.encode()


def netsh_argv(name):
    """The argument vector netsh must see, program name first."""
    return ["netsh", "interface", "ipv4", "set", "address", "name=", name, "static", ADDRESS,
            MASK]


def netsh_command_line(written_name):
    """The command line, given how the name is written on it."""
    return f'"netsh" interface ipv4 set address name= {written_name} static {ADDRESS} {MASK}'


def terminal_text(shown):
    """What a terminal shows of Wine's console output `shown` (bytes): cursor
    moves forward as the spaces they stand for, the other control sequences
    (cursor visibility, erase to the end of line) and carriage returns
    dropped. Lines that the console wrapped stay wrapped."""
    shown = re.sub(rb"\x1b\[(\d*)C", lambda m: b" " * int(m[1] or 1), shown)
    return re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown).replace(b"\r", b"")


def other_mac(n):
    """A hardware address that is not the target (locally administered)."""
    return f"02:00:00:00:{n // 256:02X}:{n % 256:02X}"


class GroupCase(unittest.TestCase):
    """Subclasses set INTERFACES (and SYSTEM_NETSH); self.group is theirs."""

    INTERFACES = []
    SYSTEM_NETSH = True

    @classmethod
    def setUpClass(cls):
        cls.group = wine_netns.Group(os.environ["SSIP_E2E_TEMPLATE"], cls.INTERFACES,
                                     system_netsh=cls.SYSTEM_NETSH)
        cls.group.__enter__()
        cls.addClassCleanup(cls.group.close)

    def assert_recorded_by_stand_in(self, run, directory):
        """The run was the recorder copied as netsh.exe into `directory`, not
        any other netsh (Wine's own among them)."""
        self.assertEqual(run["module"],
                         wine_netns.windows_path(os.path.join(directory, "netsh.exe")))

    def assert_exited_in_order(self, result):
        """Every run of the recorder logged its exit."""
        events = [(entry["event"], entry["pid"]) for entry in result.log
                  if isinstance(entry, dict)]
        expected = []
        for run in result.runs:
            expected += [("start", run["pid"]), ("exit", run["pid"])]
        self.assertEqual(events, expected, result)
