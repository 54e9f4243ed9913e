#!/usr/bin/env python3
"""The demo's run, in a namespace of the end-to-end tests' fixture.

    scripts/demo.py BUILD_DIR

Run by scripts/demo once it has built BUILD_DIR (the windows preset). Makes a
namespace with four veth adapters, shows them, runs set-static-ip.exe there
under Wine with the netsh recorder as netsh.exe beside it, and shows what
netsh was asked to do. Exits with the tool's status.
"""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixture"))

import wine_netns  # noqa: E402
from wine_netns import Interface  # noqa: E402

TOOL_TIMEOUT = 120
TIMED_OUT = 124  # the status timeout(1) gives


def interfaces():
    """veth pairs: the target (written in lower case, as `ip link` shows it),
    a near miss (last byte differs) and two others. Each pair's first adapter
    gets the lower index, so `ip -br link` lists it first, as Wine does."""
    target = wine_netns.built_in_settings().target_mac
    near = wine_netns.mac_with_byte_changed(target, 5, 0x01)
    return [
        Interface("Wi-Fi", wine_netns.other_mac(1)), Interface("Ethernet-2", target.lower()),
        Interface("VPN", wine_netns.other_mac(2)), Interface("Büro-LAN", near.lower()),
    ]


def show_netsh_runs(log):
    runs = wine_netns.Result(b"", b"", 0, wine_netns.read_log(log)).runs
    if not runs:
        print("netsh was not started")
    for number, run in enumerate(runs, 1):
        print(f"run {number}: {run['module']}")
        print(f"  command line: {run['command_line']}")
        for index, argument in enumerate(run["wmain_argv"]):
            print(f"  argv[{index}] = {json.dumps(argument, ensure_ascii=False)}")


def main():
    build = sys.argv[1]
    wine_netns.end_on_signals()
    sys.stdout.reconfigure(line_buffering=True)  # in order with what the commands print
    wine_netns.use_build(build)
    # The end-to-end tests' template prefix of this build (tests/CMakeLists.txt).
    template = os.path.abspath(os.path.join(build, "e2e-wineprefix"))

    namespace = f"ssip-demo-{os.getpid()}"
    print(f"=== a private network namespace, {namespace} ===")
    with wine_netns.Group(template, interfaces(), namespace=namespace, wine=False) as group:
        wine_netns.netns.run(["ip", "-n", namespace, "-br", "link"], stdout=None)

        print("=== preparing Wine inside the namespace (a few seconds) ===")
        wine_netns.make_template_prefix(template)
        group.start_wine()
        tool_dir = group.tool_directory()

        print("=== set-static-ip.exe ===")
        log = os.path.join(group.directory("log"), "netsh.jsonl")
        try:
            status = group.run(tool_dir, stdin=None, stdout="inherit", log=log,
                               timeout=TOOL_TIMEOUT).status
        except subprocess.TimeoutExpired:
            status = TIMED_OUT
        print(f"=== exit status: {status} ===")

        print("=== what netsh was asked to do ===")
        show_netsh_runs(log)
    return status


if __name__ == "__main__":
    sys.exit(main())
