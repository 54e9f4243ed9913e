#!/usr/bin/env python3
"""The benchmark's sizes, each in a namespace of the tests' fixture.

    bench/run.py --build DIR [--pairs N] [--warmup N]

Run by bench/run once it has built DIR. For each size (3 and 120 adapters:
loopback and veth ends, the first of them with the target address) it opens
a wine_netns group whose namespace holds exactly those adapters (the veth
peers sit in a second namespace) on a copy of DIR's template prefix, checks
that the baseline lists them with one match, and runs bench/measure.py inside
the namespace. Both programs start the netsh recorder, which stands as
netsh.exe in the system directory of the group's Wine prefix, and carries
the change out on the namespace's interface, for both alike. Then the tool
with --if-needed against a plain run of it on that adapter, which holds the
address by then. The target address is the one DIR's exe was built with.
"""

import argparse
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixture"))

import wine_netns  # noqa: E402
from wine_netns import Interface  # noqa: E402

SIZES = (3, 120)
# A run of either program takes well under a second; this bounds a stuck one.
RUN_TIMEOUT = 60


def interfaces(adapters):
    """The adapters after loopback: the target, then others."""
    macs = [wine_netns.built_in_settings().target_mac] + [
        wine_netns.other_mac(i) for i in range(2, adapters)]
    return [Interface(f"b{i}", mac) for i, mac in enumerate(macs, 1)]


def measure_size(options, template, adapters):
    with wine_netns.Group(template, interfaces(adapters),
                          namespace=f"ssip-bench-{os.getpid()}", peer_namespace=True) as group:
        # The target connected, so that the tool's confirmation judges what it
        # has, as on a machine where the change takes effect at once.
        group.connect("b1")
        tool_dir = group.tool_directory()
        baseline_dir = group.directory("baseline")
        shutil.copy(os.path.join(options.build, "bench", "baseline.exe"), baseline_dir)
        baseline_netsh = wine_netns.SYSTEM_NETSH

        # Wine's services are up by now; check the set-up before anything is
        # timed: the listing sees every interface, one matches.
        listing = group.run(baseline_dir, [baseline_netsh, "--list"], program="baseline.exe",
                            stdin=None)
        counts = [line for line in listing.stdout.decode(errors="replace").splitlines()
                  if line.startswith("adapters:")]
        print(f"{adapters} adapters wanted; {counts[0].strip() if counts else ''}")
        if not any(line.startswith(f"adapters: {adapters}, matches: 1") for line in counts):
            sys.exit(f"error: the namespace does not show {adapters} adapters with one match")

        log = os.path.join(group.directory("log"), "netsh.jsonl")
        # The tool and the baseline, then --if-needed against a plain run;
        # only the last starts netsh.
        runs = 3 * (options.pairs + options.warmup)
        measured = subprocess.run(group.command(
            sys.executable, os.path.join(HERE, "measure.py"),
            "--wine", wine_netns.WINE, "--tool", os.path.join(tool_dir, "set-static-ip.exe"),
            "--baseline", os.path.join(baseline_dir, "baseline.exe"), "--netsh", baseline_netsh,
            "--wineserver-pid", str(group.wineserver_pid()), "--pairs", str(options.pairs),
            "--warmup", str(options.warmup), "--run-timeout", str(RUN_TIMEOUT),
            "--label", f"{adapters} adapters", "--if-needed"),
            env=group.env(NETSH_RECORDER_LOG=wine_netns.windows_path(log),
                          NETSH_RECORDER_MODE="ok"),
            timeout=RUN_TIMEOUT * (4 * (options.pairs + options.warmup) + 1))
        if measured.returncode != 0:
            # measure.py has said why; the namespace still goes on the way out.
            sys.exit(measured.returncode if measured.returncode > 0 else 1)
        # Every timed and warm-up run started the recorder exactly once,
        # but --if-needed on the adapter that the runs before left as asked.
        starts = len([entry for entry in wine_netns.read_log(log)
                      if isinstance(entry, dict) and entry["event"] == "start"])
        if starts != runs:
            sys.exit(f"error: the netsh recorder ran {starts} times, expected {runs}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the build directory")
    parser.add_argument("--pairs", type=int, default=30)
    parser.add_argument("--warmup", type=int, default=3)
    options = parser.parse_args()
    wine_netns.end_on_signals()
    sys.stdout.reconfigure(line_buffering=True)  # in order with measure.py's lines

    wine_netns.use_build(options.build)
    # A Wine prefix made once per build directory, copied for each size.
    template = os.path.join(options.build, "bench-wineprefix")
    wine_netns.make_template_prefix(template)
    for adapters in SIZES:
        measure_size(options, template, adapters)


if __name__ == "__main__":
    main()
