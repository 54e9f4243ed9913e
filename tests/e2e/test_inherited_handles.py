"""netsh inherits its three standard handles and nothing else of the tool:
neither the tool's own handles nor what its caller passed down to it."""

import os
import re
import shutil
import time

from e2e_case import ONE_MATCH, ONE_MATCH_INTERFACES, GroupCase
import wine_netns

NETSH_SLEEP_MS = 4000


class InheritedHandles(GroupCase):
    NAME = ONE_MATCH
    INTERFACES = ONE_MATCH_INTERFACES

    def test_netsh_inherits_exactly_its_standard_handles(self):
        # The tool's own standard handles are inheritable (Wine makes them so)
        # and must not reach netsh beyond what it is given.
        result = self.group.run()
        self.assertEqual(result.status, 0, result)
        self.assertEqual(len(result.runs), 1, result)
        run = result.runs[0]
        self.assertEqual(len(set(run["std_handles"])), 3, run)
        self.assertEqual(run["inheritable_handles"], sorted(run["std_handles"]), run)
        self.assert_address_set(result)

    def wait_for_exit(self, log):
        """The recorder's "exit" record, once it has written it."""
        end = time.monotonic() + NETSH_SLEEP_MS / 1000 + 30
        while time.monotonic() < end:
            for entry in wine_netns.read_log(log):
                if isinstance(entry, dict) and entry["event"] == "exit":
                    return entry
            time.sleep(0.2)
        self.fail("netsh never logged its exit")

    def test_a_callers_pipe_ends_with_the_tool_not_with_netsh(self):
        # A caller hands the tool an inheritable pipe and kills the tool while
        # netsh sleeps: the pipe must end then, not when netsh exits.
        tool_dir = self.group.tool_directory()
        shutil.copy(wine_netns.probe_exe(), os.path.join(tool_dir, "wine_probe.exe"))
        log = os.path.join(self.group.directory("log"), "netsh.jsonl")
        tool = wine_netns.windows_path(os.path.join(tool_dir, "set-static-ip.exe"))
        result = self.group.run(tool_dir, ["kill-when-started", wine_netns.windows_path(log), tool],
                                program="wine_probe.exe", log=log,
                                mode=f"sleep:{NETSH_SLEEP_MS}")
        self.assertEqual(result.status, 0, result)
        # (after the tool's line, on the same standard output)
        times = re.search(rb"\nkilled_us=(\d+) pipe_end_us=(\d+)\r?\n$", result.stdout)
        self.assertIsNotNone(times, result)
        pipe_end = int(times[2])
        netsh_exit = self.wait_for_exit(log)
        # netsh made the change after the tool was gone.
        self.assert_address_set(result)
        runs = [entry for entry in wine_netns.read_log(log)
                if isinstance(entry, dict) and entry["event"] == "start"]
        self.assertEqual(len(runs), 1, result)
        self.assertLess(pipe_end, netsh_exit["time_us"],
                        "the caller's pipe ended only when netsh exited")
        self.assertLess(pipe_end - int(times[1]), NETSH_SLEEP_MS * 1000 // 2)
        # The caller's pipe was among the tool's inheritable handles, yet
        # netsh holds only its own three.
        self.assertEqual(runs[0]["inheritable_handles"], sorted(runs[0]["std_handles"]), runs)
