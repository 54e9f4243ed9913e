#!/usr/bin/env python3
"""The demo's runs, in a namespace of the end-to-end tests' fixture.

    scripts/demo.py BUILD_DIR

Run by scripts/demo once it has built BUILD_DIR (the windows preset). Says
what the exe built there looks for, makes a namespace with four adapters
(one that matches, with an address already on it, and one near miss),
connects the matching one, and runs set-static-ip.exe there under Wine with
the netsh recorder as the system's netsh.exe: a dry run (the adapter's
address now, nothing started), --check before the change (1), netsh taking
the change (status 0, confirmed) and the address on the namespace's
interface after it, --check after it (0), --if-needed starting no netsh,
netsh refusing the change (status 1), what netsh was handed, and --undo
giving the adapter DHCP again. Then, in a second namespace with no match,
--wait for an adapter the demo adds 3 s after the start. No line it prints
is wider than 80 columns. Exits 0 when each run ended as it should, 1
otherwise.
"""

import contextlib
import os
import subprocess
import sys
import textwrap
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixture"))

import wine_netns  # noqa: E402
from wine_netns import Interface  # noqa: E402

TOOL_TIMEOUT = 120
WIDTH = 80
# The address the matching adapter has before the runs.
CURRENT_ADDRESS = "10.20.30.40/24"
TIMED_OUT = 124  # the status timeout(1) gives
# How long the --wait run may wait, and when the demo adds the adapter.
WAIT_SECONDS = 30
WAIT_ADDED_AFTER = 3
# What netsh says, and its status, when it is run without elevation.
REFUSAL = "The requested operation requires elevation (Run as administrator)."
REFUSAL_MODE = f"out:{REFUSAL}%0D%0A,exit:1"


def prefix_length(mask):
    """The number of leading one bits of a dotted-decimal mask."""
    bits = int.from_bytes(bytes(int(part) for part in mask.split(".")), "big")
    return 32 - (~bits & 0xFFFFFFFF).bit_length()


def near_miss(mac):
    """`mac` with its last byte changed: one bit away, and no match."""
    return wine_netns.mac_with_byte_changed(mac, 5, 0x01)


def say(text=""):
    """One line of the demo's own text, wrapped between words should a value
    (the namespace's name, an address) make it wider than WIDTH."""
    print(textwrap.fill(text, WIDTH, break_on_hyphens=False) if len(text) > WIDTH else text,
          flush=True)


def say_wrapped(first, text, rest=None):
    """`text` after `first`, cut into lines of at most WIDTH columns; the
    lines after the first start with `rest` (default: `first` with "+" for
    its last mark), so a reader sees where a line of the tool goes on."""
    if rest is None:
        rest = first[:-2] + "+ "
    prefix = first
    while True:
        room = WIDTH - len(prefix)
        # After the last space that fits, if any: a word stays whole.
        cut = room if len(text) <= room else text.rfind(" ", 0, room) + 1 or room
        say(prefix + text[:cut])
        text = text[cut:]
        if not text:
            return
        prefix = rest


@contextlib.contextmanager
def still_at_work(every=10):
    """A line every `every` seconds while the block runs: Wine's first start
    in a new prefix takes half a minute, which must not look hung."""
    done = threading.Event()
    started = time.monotonic()

    def tick():
        while not done.wait(every):
            say(f"    after {time.monotonic() - started:.0f} s: still at work")

    ticker = threading.Thread(target=tick, daemon=True)
    ticker.start()
    try:
        yield
    finally:
        done.set()
        ticker.join()


def show(result):
    """The tool's output as it wrote it, and its exit status."""
    for name, data in (("standard output", result.stdout), ("standard error", result.stderr)):
        say(f"  {name}:" + ("" if data else " (nothing)"))
        for line in data.decode("utf-8", errors="replace").splitlines():
            say_wrapped("    | ", line)
    say(f"  exit status {result.status}; netsh started {len(result.runs)} time(s)")


def step(group, lines, args=(), mode="ok"):
    """One run of the demo: what it is to show (`lines`), then the run and
    what it wrote; its Result."""
    say()
    for line in lines:
        say(line)
    result = run(group, mode, args)
    show(result)
    return result


def show_addresses(group):
    """What the namespace's interfaces hold now, as Linux lists it."""
    say(f"  The addresses on the interfaces now (ip -n {group.namespace} -4 addr show):")
    shown = wine_netns.netns.run(["ip", "-n", group.namespace, "-4", "addr", "show"])
    for line in shown.stdout.decode("utf-8", errors="replace").splitlines():
        say_wrapped("    | ", line)


def run(group, mode, args=()):
    tool_dir = group.tool_directory()
    log = os.path.join(group.directory("log"), "netsh.jsonl")
    try:
        return group.run(tool_dir, args, mode=mode, stdin=None, log=log, timeout=TOOL_TIMEOUT)
    except subprocess.TimeoutExpired:
        return wine_netns.Result(b"", b"(timed out)\n", TIMED_OUT, wine_netns.read_log(log))


def show_wait(template, target, address, mask):
    """--wait, in a namespace of its own: Wine goes on listing an adapter it
    has once seen, so the first namespace always has a match. The matching
    adapter is added WAIT_ADDED_AFTER seconds after the tool started; True
    when the tool waited for it and set its address."""
    late = Interface("Dock-LAN", target.lower())
    namespace = f"ssip-demo-{os.getpid()}-late"
    say("Run 9: --wait, in a second namespace whose only adapter, Wi-Fi, does not")
    say(f"match ({namespace}). The tool starts with --wait {WAIT_SECONDS} and looks")
    say(f"again about once a second; {WAIT_ADDED_AFTER} s after the start the demo adds "
        f"{late.name}")
    say("with the matching hardware address and connects it, as when a laptop is")
    say("docked. Preparing Wine in that namespace...")
    with wine_netns.Group(template, [Interface("Wi-Fi", wine_netns.other_mac(1))],
                          namespace=namespace) as group:
        record = os.path.join(group.directory("logs"), "set-static-ip.log")
        args = ["--wait", str(WAIT_SECONDS), "--log", wine_netns.windows_path(record)]
        started = time.monotonic()
        running = group.start(group.tool_directory(), args, mode="ok", stdin=None,
                              timeout=TOOL_TIMEOUT)
        say(f"  {0:4.1f} s  the tool starts: set-static-ip.exe {' '.join(args[:2])} --log FILE")
        time.sleep(WAIT_ADDED_AFTER)
        group.add_interface(late)
        group.connect(late.name)
        say(f"  {time.monotonic() - started:4.1f} s  the demo has added and connected {late.name}")
        try:
            result = running.result()
        except subprocess.TimeoutExpired:
            result = wine_netns.Result(b"", b"(timed out)\n", TIMED_OUT, [])
        say(f"  {time.monotonic() - started:4.1f} s  the tool has ended")
        show(result)
        say("  What the record (FILE) says of the wait and of the adapter:")
        with contextlib.suppress(OSError), open(record, encoding="utf-8") as file:
            for line in file:
                if " waited " in line or f'"{late.name}"' in line:
                    say_wrapped("    | ", line.rstrip("\n"))
        landed = group.addresses(late.name) == [f"{address}/{prefix_length(mask)}"]
        return result.status == 0 and len(result.runs) == 1 and landed


def main():
    build = sys.argv[1]
    wine_netns.end_on_signals()
    wine_netns.use_build(build)
    # The end-to-end tests' template prefix of this build (tests/CMakeLists.txt).
    template = os.path.abspath(os.path.join(build, "e2e-wineprefix"))
    # What the exe holds: the hardware address in the upper-case form the
    # tool compares, the address and the mask.
    settings = wine_netns.built_in_settings()
    target, address, mask = settings.target_mac, settings.static_ip, settings.subnet_mask

    # Linux interface names hold no space (see run 4); the matching one has
    # a double quote instead, which the command line must carry as well.
    match_name = 'Ethernet"2"'
    interfaces = [
        Interface("Wi-Fi", wine_netns.other_mac(1)),
        Interface(match_name, target.lower(), (CURRENT_ADDRESS,)),
        Interface("VPN", wine_netns.other_mac(2)),
        Interface("Büro-LAN", near_miss(target).lower()),
    ]
    namespace = f"ssip-demo-{os.getpid()}"

    say(f"set-static-ip.exe, as built in {build}, looks for the adapter")
    say(f"whose hardware address is {target} and gives it {address}")
    say(f"mask {mask}.")
    say()
    say(f"It runs here under Wine, in a throwaway network namespace of its own ({namespace}), "
        "whose only adapters are made by this demo. The netsh.exe in the system directory "
        "of its throwaway Wine prefix, the only netsh the tool runs, is the tests' "
        "netsh recorder (tests/netsh_recorder): it logs how it was started and, as netsh "
        "does, gives the adapter the address, on the namespace's interface of that name. "
        "Nothing else on this machine changes, and the namespace and its files are "
        "removed at the end.")
    say()
    with wine_netns.Group(template, interfaces, namespace=namespace, wine=False) as group:
        say("The adapters, with the hardware address in the upper-case form the tool")
        say("compares:")
        width = max(len(interface.name) for interface in interfaces)
        say(f"  {'lo':<{width}}  (loopback: no hardware address)")
        for interface in interfaces:
            mac = interface.mac.upper()
            note = ("  <- matches" if mac == target
                    else "  <- near miss: the last byte differs" if mac == near_miss(target)
                    else "")
            say(f"  {interface.name:<{width}}  {mac}{note}")
        say(f"{match_name} has the address {CURRENT_ADDRESS} now; a run gives it {address}.")
        say()
        say("Preparing Wine inside the namespace (a few seconds; the first time half a")
        say("minute more)...")
        with still_at_work():
            wine_netns.make_template_prefix(template)
            group.start_wine()

        say()
        say(f"The demo connects {match_name} (link up, as with its cable in), so that")
        say("the tool judges what the adapter holds after each change.")
        group.connect(match_name)

        ok = True
        say()
        say("Lines of the tool wider than the screen go on after a \"+\".")
        dry = step(group, [
            "Run 1: --dry-run. The tool lists the adapters, shows what the match has",
            "now and the netsh a run would start, starts nothing and ends with 0.",
        ], ["--dry-run"])
        ok &= dry.status == 0 and not dry.runs and f"has IPv4 {CURRENT_ADDRESS}\n".encode() \
            in dry.stdout

        before = step(group, [
            "Run 2: --check, before the change: a run would change the match, so 1.",
        ], ["--check"])
        ok &= before.status == 1 and not before.runs

        first = step(group, [
            "Run 3: netsh takes the change. The tool prints one line for the match,",
            "runs netsh once, finds the address on the adapter and ends with 0.",
        ])
        ok &= first.status == 0 and len(first.runs) == 1 and not first.stderr
        show_addresses(group)
        landed = group.addresses(match_name) == [f"{address}/{prefix_length(mask)}"]
        say(f"  {address} stands in place of {CURRENT_ADDRESS}." if landed
            else f"  {match_name} does not hold exactly {address}.")
        ok &= landed

        after = step(group, [
            "Run 4: --check, after it: nothing to do, so 0.",
        ], ["--check"])
        ok &= after.status == 0 and not after.runs

        needed = step(group, [
            "Run 5: --if-needed leaves an adapter that is already right alone: no line,",
            "no netsh, 0.",
        ], ["--if-needed"])
        ok &= needed.status == 0 and not needed.runs and not needed.stdout

        second = step(group, [
            "Run 6: netsh refuses, as it does without elevation: the recorder prints",
            f'"{REFUSAL}"',
            "and exits 1. The tool passes netsh's words on to standard error and ends",
            "with 1.",
        ], mode=REFUSAL_MODE)
        ok &= second.status == 1 and REFUSAL.encode() in second.stderr

        say()
        say("Run 7: what netsh was handed in run 3, as the recorder logged it. The tool")
        say("writes the adapter's name so that netsh reads it back unchanged: a name")
        say("with a space or a tab goes in double quotes, and a double quote inside it")
        say('gets a backslash. On Windows, "Ethernet 2" stands as name= "Ethernet 2".')
        say("Linux interface names cannot hold a space, so this demo shows the rule")
        say("with the double quotes in its adapter's name. netsh's C run-time split the")
        say("line back into these arguments (one a line, between [ ]):")
        for recorded in first.runs:
            say_wrapped("  program:      ", recorded["module"], "  " + " " * 14)
            say_wrapped("  command line: ", recorded["command_line"], "  " + " " * 14)
            for index, argument in enumerate(recorded["wmain_argv"]):
                say_wrapped(f"  argv[{index}] ", f"[{argument}]", "           ")
        ok &= bool(first.runs) and first.runs[0]["wmain_argv"][5:7] == ["name=", match_name]

        undo = step(group, [
            "Run 8: --undo takes the change back: the match holds the tool's address,",
            "so it gets one line and netsh with dhcp in place of the address; the",
            "tool finds the address gone and DHCP stored, and ends with 0.",
        ], ["--undo"])
        left = group.addresses(match_name)
        say(f"  {match_name} holds {', '.join(left) if left else 'no IPv4 address'} now "
            "(no DHCP server answers here).")
        ok &= (undo.status == 0 and [recorded["wmain_argv"][5:] for recorded in undo.runs]
               == [["name=", match_name, "dhcp"]] and not left)

    say()
    ok &= show_wait(template, target, address, mask)
    say()
    say("Each run ended as it should." if ok else "A run did not end as it should (above).")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
