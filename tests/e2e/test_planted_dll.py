"""A DLL dropped beside the tool is never loaded, from the first instruction
of its process to the last: Windows' DLLs come from the system directory
only, even when Wine is told to prefer a native DLL (which makes it search
the application's directory first, as Windows does for any DLL that is not
a KnownDLL)."""

import os
import re
import shutil

from e2e_case import ONE_MATCH, ONE_MATCH_INTERFACES, GroupCase, announcement, netsh_argv
import wine_netns

# The DLLs planted: the one the tool lists adapters with and those Wine's IP
# Helper loads in turn; the system's random number generator, which the tool
# takes the pipe names from; and CryptoAPI's, which a stack protector's
# run-time that seeds itself through CryptoAPI loads before wmain.
PLANTED = ["iphlpapi.dll", "dnsapi.dll", "nsi.dll", "bcrypt.dll", "cryptbase.dll",
           "cryptsp.dll", "rsaenh.dll"]

# The tool's arguments for each planting: a run, and one that only prints
# the version (start-up alone).
REQUESTS = [[], ["--version"]]

# A line of WINEDEBUG=+pid,+loaddll: process, thread, the path loaded.
LOADED = re.compile(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L"([^"]+)"')


def planted_dll():
    return os.environ["SSIP_E2E_PLANTED_DLL"]


class PlantedDll(GroupCase):
    NAME = ONE_MATCH
    INTERFACES = ONE_MATCH_INTERFACES

    def plant(self, name):
        """A tool directory with the stand-in beside the exe as `name`, and
        wine_probe there too; the environment that prefers it and names
        the file it announces itself in."""
        tool_dir = self.group.tool_directory()
        shutil.copy(planted_dll(), os.path.join(tool_dir, name))
        shutil.copy(wine_netns.probe_exe(), os.path.join(tool_dir, "wine_probe.exe"))
        announced = os.path.join(self.group.directory("planted"), "loaded")
        stem = name[:-len(".dll")]
        env = {"WINEDLLOVERRIDES": f"{wine_netns.DLL_OVERRIDES};{stem}=n,b",
               "PLANTED_DLL_LOG": wine_netns.windows_path(announced)}
        return tool_dir, env, announced

    @staticmethod
    def announcements(path):
        if not os.path.exists(path):
            return []
        with open(path, encoding="ascii") as file:
            return file.read().splitlines()

    def assert_as_usual(self, args, result):
        """A run announced the class's adapter and started netsh once;
        --version printed its line and started nothing."""
        if args:
            self.assertEqual(result.status, 0, result)
            self.assertRegex(result.stdout, rb"^set-static-ip \S+", result)
            self.assertEqual(result.runs, [], result)
            self.assert_nothing_changed(result)
        else:
            self.assertEqual(result.stdout, announcement(self.NAME), result)
            self.assertEqual(result.status, 0, result)
            self.assertEqual([run["wmain_argv"] for run in result.runs],
                             [netsh_argv(self.NAME)])
            self.assert_address_set(result)

    def test_a_program_that_searches_its_own_directory_takes_the_stand_in(self):
        # The planting works: wine_probe's LoadLibraryW takes the stand-in.
        for name in PLANTED:
            with self.subTest(name=name):
                tool_dir, env, announced = self.plant(name)
                self.group.run(tool_dir, ["load-library", name], program="wine_probe.exe",
                               env=env)
                # (the name as the loader spelt it: as imported, or as planted)
                self.assertEqual([line.lower() for line in self.announcements(announced)],
                                 ["planted " + wine_netns.windows_path(
                                     os.path.join(tool_dir, name)).lower()])

    def test_the_tool_runs_as_usual_and_never_loads_it(self):
        for name in PLANTED:
            for args in REQUESTS:
                with self.subTest(name=name, args=args):
                    tool_dir, env, announced = self.plant(name)
                    result = self.group.run(tool_dir, args, env=env)
                    self.assertEqual(self.announcements(announced), [], result)
                    self.assertEqual(result.stderr, b"", result)
                    self.assert_as_usual(args, result)

    def test_every_dll_of_the_tool_comes_from_the_system_directory(self):
        system = "c:\\windows\\system32\\"
        for name in PLANTED:
            for args in REQUESTS:
                with self.subTest(name=name, args=args):
                    tool_dir, env, announced = self.plant(name)
                    result = self.group.run(tool_dir, args,
                                            env=dict(env, WINEDEBUG="+pid,+loaddll"))
                    self.assert_as_usual(args, result)
                    # netsh's lines come on the same stream: the tool's
                    # process is the one that loaded the exe.
                    lines = result.stderr.decode("utf-8", errors="replace").splitlines()
                    loaded = [(match[1], match[2].replace("\\\\", "\\")) for line in lines
                              for match in [LOADED.search(line)] if match]
                    exe = wine_netns.windows_path(os.path.join(tool_dir, "set-static-ip.exe"))
                    tool = [pid for pid, path in loaded if path.lower() == exe.lower()]
                    self.assertEqual(len(tool), 1, lines)
                    dlls = [path for pid, path in loaded
                            if pid == tool[0] and path.lower() != exe.lower()]
                    if not args:
                        self.assertIn(system + "iphlpapi.dll", [path.lower() for path in dlls],
                                      lines)
                    self.assertEqual([path for path in dlls
                                      if not path.lower().startswith(system)], [], lines)
                    self.assertEqual(self.announcements(announced), [])
