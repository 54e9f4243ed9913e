#!/usr/bin/env python3
"""Times set-static-ip against the baseline under Wine, in alternating pairs.

Run by bench/run.py inside the benchmark's network namespace, with
WINEPREFIX set and its wineserver already running (so neither program pays
for starting it). Each run is `wine64 <exe>` with standard output and error
on /dev/null.

What is counted:

  wall  from starting wine64 until it has exited (the program has waited for
        netsh by then);
  cpu   user + system time of every process of the run: the wine64 process
        of the program and the netsh recorder it starts. Wine starts a new
        Windows process detached from its parent, so this script makes
        itself the child subreaper and reaps those orphans to have their
        times in RUSAGE_CHILDREN. The wineserver is one shared process that
        serves both programs; its time is not in the per-run figure and is
        reported apart, as the total of each program's runs (it moves in
        clock ticks, too coarse for one run);
  peak  the largest resident set of the program's own wine64 process
        (ru_maxrss of that one process, as wait4 reports it when it is
        reaped): what the program itself and the DLLs it loads take, without
        the netsh it starts.

The pairs alternate which program goes first. The figures are the medians
over the pairs of tool/baseline, for wall and cpu time, and each program's
median peak.

With --if-needed, pairs of the tool with --if-needed and the plain tool
follow, on the same adapter, which the runs before have left as a run leaves
it: the one with --if-needed lists the adapters once and starts nothing, the
plain one runs netsh and lists them again. The figures are then the medians
of plain/if-needed: how many times faster --if-needed is there.
"""

import argparse
import ctypes
import os
import resource
import signal
import statistics
import subprocess
import sys
import threading
import time

PR_SET_CHILD_SUBREAPER = 36


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def process_ticks(pid):
    """utime + stime of one process, in clock ticks."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def reap_orphans(deadline_s=5.0):
    """Waits for every process left over from a run (the netsh recorder)."""
    end = time.monotonic() + deadline_s
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            if time.monotonic() > end:
                sys.exit("error: a process of the run did not end")
            time.sleep(0.001)


def run_once(command, timeout):
    """Runs one program; returns (wall seconds, cpu seconds, peak KiB)."""
    cpu_before = cpu_seconds()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    limit = threading.Timer(timeout, process.kill)
    limit.start()
    # wait4, not subprocess's wait: it also tells this process's own peak.
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    limit.cancel()
    process.returncode = os.waitstatus_to_exitcode(status)  # reaped: Popen must not wait
    reap_orphans()
    if process.returncode != 0:
        sys.exit(f"error: {command} exited with {process.returncode}")
    return wall, cpu_seconds() - cpu_before, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine", required=True)
    parser.add_argument("--tool", required=True, help="set-static-ip.exe")
    parser.add_argument("--baseline", required=True, help="baseline.exe")
    parser.add_argument("--netsh", required=True, help="Windows path of the baseline's netsh.exe")
    parser.add_argument("--wineserver-pid", type=int, required=True)
    parser.add_argument("--pairs", type=int, default=30)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--label", default="")
    parser.add_argument("--run-timeout", type=float, default=60, help="seconds one run may take")
    parser.add_argument("--if-needed", action="store_true",
                        help="also time --if-needed against a plain run, both of the tool")
    args = parser.parse_args()
    # Interrupted, this process just ends: bench/run stops what it started.
    for number in (signal.SIGINT, signal.SIGTERM):
        signal.signal(number, signal.SIG_DFL)

    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("error: cannot become the child subreaper")

    programs = {
        "tool": [args.wine, args.tool],
        "baseline": [args.wine, args.baseline, args.netsh],
    }
    times, server_ticks = time_pairs(programs, args)
    print(f"{args.label}: {args.pairs} pairs after {args.warmup} warm-up pairs")
    report(programs, times, server_ticks, "tool", "baseline")

    if args.if_needed:
        programs = {"if-needed": [args.wine, args.tool, "--if-needed"],
                    "plain": [args.wine, args.tool]}
        times, server_ticks = time_pairs(programs, args)
        print(f"{args.label}, the adapter already as a run leaves it: {args.pairs} pairs "
              f"after {args.warmup} warm-up pairs")
        report(programs, times, server_ticks, "plain", "if-needed")


def time_pairs(programs, args):
    """Times the two `programs` in alternating pairs after the warm-up:
    each one's (wall, cpu, peak) samples, and its wineserver ticks."""
    for _ in range(args.warmup):
        for command in programs.values():
            run_once(command, args.run_timeout)
    first, second = programs
    times = {name: [] for name in programs}
    server_ticks = {name: 0 for name in programs}
    for pair in range(args.pairs):
        order = [first, second] if pair % 2 == 0 else [second, first]
        for name in order:
            ticks_before = process_ticks(args.wineserver_pid)
            times[name].append(run_once(programs[name], args.run_timeout))
            server_ticks[name] += process_ticks(args.wineserver_pid) - ticks_before
    return times, server_ticks


def report(programs, times, server_ticks, over, under):
    """Each program's medians, and the median of the pairs' ratios
    over/under."""
    wall_ratios = [t[0] / b[0] for t, b in zip(times[over], times[under])]
    cpu_ratios = [t[1] / b[1] for t, b in zip(times[over], times[under])]
    tick = os.sysconf("SC_CLK_TCK")

    def median_ms(name, which):
        return 1000 * statistics.median(sample[which] for sample in times[name])

    def median_peak_mib(name):
        return statistics.median(sample[2] for sample in times[name]) / 1024

    for name in programs:
        print(f"  {name:9} wall median {median_ms(name, 0):7.1f} ms   "
              f"cpu median {median_ms(name, 1):7.1f} ms   "
              f"wineserver total {1000 * server_ticks[name] / tick:6.0f} ms   "
              f"peak median {median_peak_mib(name):5.1f} MiB")
    print(f"  median ratio {over}/{under}: wall {statistics.median(wall_ratios):.3f}   "
          f"cpu {statistics.median(cpu_ratios):.3f}")


if __name__ == "__main__":
    main()
