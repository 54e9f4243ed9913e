"""A local process that knows the tool's process id cannot stop the run by
taking the names of its capture pipes first."""

import os
import shutil

from e2e_case import ONE_MATCH, ONE_MATCH_INTERFACES, GroupCase, netsh_argv
import wine_netns


class SquattedPipeNames(GroupCase):
    NAME = ONE_MATCH
    INTERFACES = ONE_MATCH_INTERFACES

    def test_the_run_goes_on(self):
        # "create": the names made before the tool runs; "open": the names
        # opened over and over while it runs.
        for how in ("create", "open"):
            with self.subTest(how=how):
                tool_dir = self.group.tool_directory()
                shutil.copy(wine_netns.probe_exe(), os.path.join(tool_dir, "wine_probe.exe"))
                tool = wine_netns.windows_path(os.path.join(tool_dir, "set-static-ip.exe"))
                result = self.group.run(tool_dir, ["squat-pipes", how, tool],
                                        program="wine_probe.exe")
                self.assert_ran_as_usual(result)
                self.assert_address_set(result)
                self.assertEqual([run["wmain_argv"] for run in result.runs],
                                 [netsh_argv(self.NAME)])
