"""When netsh refuses the change: what it said reaches standard error, decoded
from the OEM code page, and the tool exits 1 after handling every adapter."""

from e2e_case import (FIRST_MATCH, SECOND_MATCH, TWO_MATCHES_INTERFACES, GroupCase, announcement,
                      terminal_text)

KEEP = 64 * 1024  # what the tool keeps of each of netsh's streams
FLOOD = 4 * 1024 * 1024  # what the recorder's flood writes to each stream

# A refusal in code page 437, Wine's default OEM code page: 0x8E is "Ä",
# 0x94 "ö" and 0x81 "ü".
REFUSAL_437 = "%8Enderung nicht m%94glich: erh%94hte Rechte n%94tig."
REFUSAL = "Änderung nicht möglich: erhöhte Rechte nötig."


def header(name, status):
    return f'set-static-ip: netsh failed for adapter "{name}" with exit status {status}'


class NetshRefuses(GroupCase):
    FIRST, SECOND = FIRST_MATCH, SECOND_MATCH
    INTERFACES = TWO_MATCHES_INTERFACES

    def setUp(self):
        super().setUp()
        probe = self.group.probe("code-pages")
        self.assertEqual(probe.stdout, b"console=0 oem=437\r\n", "no console, OEM code page 437")

    def assert_both_handled(self, result):
        self.assertEqual(result.stdout, announcement(self.FIRST) + announcement(self.SECOND),
                         result)
        self.assertEqual([run["wmain_argv"][6] for run in result.runs], [self.FIRST, self.SECOND])
        self.assert_exited_in_order(result)

    def test_what_netsh_said_and_status_1(self):
        # (recorder mode, what each diagnostic says after its header, the status
        # it shows); the tool exits 1 for each.
        table = [
            (f"out:%0D%0A{REFUSAL_437}%0D%0A%0D%0A,err:Fehler %81berall%0D%0A,exit:1",
             f":\n{REFUSAL}\r\n\r\nFehler überall\n", 1),
            ("out:Element not found.%0D%0A,exit:1", ":\nElement not found.\n", 1),
            ("exit:3221225477", " and wrote nothing\n", "3221225477 (0xC0000005)"),
        ]
        for mode, body, shown_status in table:
            with self.subTest(mode=mode):
                result = self.group.run(mode=mode)
                self.assertEqual(result.status, 1, result)
                self.assert_both_handled(result)
                expected = "".join(header(name, shown_status) + body
                                   for name in (self.FIRST, self.SECOND))
                self.assertEqual(result.stderr.decode("utf-8"), expected, result)
                self.assert_nothing_changed(result)

    def test_the_same_text_on_a_console(self):
        # Wine gives a program on a terminal a console, whose output code page
        # is the OEM one too; the text goes out through WriteConsoleW.
        probe = self.group.probe("code-pages", pty=True)
        self.assertEqual(terminal_text(probe.stdout), b"console=437 oem=437\n", probe)

        result = self.group.run(mode=f"err:{REFUSAL_437}%0D%0A,exit:1", pty=True)
        self.assertEqual(result.status, 1, result)
        self.assert_nothing_changed(result)
        # The terminal shows it as UTF-8.
        shown = terminal_text(result.stdout)
        for name in (self.FIRST, self.SECOND):
            with self.subTest(name=name):
                self.assertIn(f"{header(name, 1)}:\n{REFUSAL}\n".encode(), shown)

    def test_a_flood_keeps_standard_error_bounded(self):
        result = self.group.run(mode="flood,exit:1")
        self.assertEqual(result.status, 1, result)
        self.assert_both_handled(result)
        self.assertEqual(result.log[1]["stdout_bytes"], FLOOD)
        self.assertEqual(result.log[1]["stderr_bytes"], FLOOD)
        dropped = FLOOD - KEEP
        expected = "".join(
            f"{header(name, 1)}:\n" + "o" * KEEP + "\n" + "e" * KEEP + "\n"
            f"({dropped} bytes of standard output and {dropped} bytes of standard error left out)\n"
            for name in (self.FIRST, self.SECOND))
        self.assertEqual(len(result.stderr), len(expected))
        self.assert_nothing_changed(result)
        self.assertTrue(result.stderr.decode() == expected, "the diagnostics differ")

    def test_a_netsh_that_succeeds_leaves_standard_error_empty(self):
        for mode in ("ok", "out:Ok.%0D%0A,err:warning%0D%0A", "flood"):
            with self.subTest(mode=mode):
                result = self.group.run(mode=mode)
                self.assertEqual(result.stderr, b"", result)
                self.assertEqual(result.status, 0, result)
                self.assert_both_handled(result)
                self.assert_address_set(result)
