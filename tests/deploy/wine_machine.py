#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
"""One machine for the PowerShell recipes' tests: a network namespace of the
end-to-end fixture (wine_netns.Group) with its Wine prefix and wineserver,
held open for as long as its caller (RecipeHarness.psm1) keeps this process's
standard input open.

    wine_machine.py --build BUILD_JSON (--adapter | --no-adapter | --no-network)

--adapter: the built-in hardware address on a connected adapter with an
address of its own, beside one other adapter; --no-adapter: the other
adapter alone; --no-network: no adapter at all (for the tool's stand-ins).

It writes one JSON line on standard output: the namespace, the command that
starts a Windows program there under Wine (before the program's path), the
environment to start it with, the netsh recorder's log and the directory the
machine's files go in. Then it answers lines on standard input, one JSON
line each: "addresses" (the namespace's IPv4 addresses by interface),
"stored" (the stored configuration by adapter name). At end of input it
removes the machine and exits.
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixture"))
import wine_netns  # noqa: E402
from wine_netns import Interface  # noqa: E402

# What the matching adapter has before any run, so that a run has something
# to change.
FIRST_ADDRESS = "10.20.30.40/24"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    kind = parser.add_mutually_exclusive_group(required=True)
    kind.add_argument("--adapter", dest="kind", action="store_const", const="adapter")
    kind.add_argument("--no-adapter", dest="kind", action="store_const", const="no-adapter")
    kind.add_argument("--no-network", dest="kind", action="store_const", const="no-network")
    options = parser.parse_args()
    with open(options.build, encoding="utf-8") as file:
        build = json.load(file)
    wine_netns.use_binaries(build["tool"], build["recorder"], build["probe"], build["settings"])
    wine_netns.make_template_prefix(build["template"])
    wine_netns.end_on_signals()

    other = Interface("other", wine_netns.other_mac(1))
    interfaces = {
        "adapter": [Interface("match", wine_netns.TARGET_MAC, (FIRST_ADDRESS,)), other],
        "no-adapter": [other],
        "no-network": [],
    }[options.kind]
    with wine_netns.Group(build["template"], interfaces, peer_namespace=True) as group:
        for interface in interfaces:
            group.connect(interface.name)
        files = group.directory("machine")
        log = os.path.join(files, "netsh.jsonl")
        env = group.env(NETSH_RECORDER_LOG=wine_netns.windows_path(log), NETSH_RECORDER_MODE="ok")
        print(json.dumps({"namespace": group.namespace, "command": group.command(wine_netns.WINE),
                          "env": env, "netsh_log": log, "files": files,
                          "settings": vars(wine_netns.built_in_settings())}), flush=True)
        for line in sys.stdin:
            request = line.strip()
            if request == "addresses":
                answer = group.addresses()
            elif request == "stored":
                answer = group.stored()
            else:
                answer = {"error": f"unknown request {request!r}"}
            print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
