#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The set-static-ip developers
# SPDX-License-Identifier: MIT
"""deploy/ansible-tasks.yml run by Debian's ansible-playbook on this machine,
with the Windows modules it names played by stand-ins (there is no Windows
here, nor the ansible.windows collection):

- ansible.windows.win_powershell, asked for the exe's version, answers with
  the real FileVersion of the file and whether its FileFlags mark a
  pre-release (a tool stand-in built with that version resource), or
  `missing` when there is none, as the task's script does;
- ansible.windows.win_command records its argv, and whether it was called in
  check mode, in the host's log, and answers with the status the host's case
  gives for those arguments.

So the tasks' own logic runs for real: the version guard, which task runs
after which status, what counts as changed or failed, check mode.

A table's cases run in one ansible-playbook run, side by side (a fifth
less CPU than a run for each, half the time): one play over as many hosts
as cases, each host this machine with the case's variables, statuses and
log, as a play over many Windows hosts runs the tasks for each; a case is
judged by its host's lines and counts alone.

    test_ansible.py --tasks deploy/ansible-tasks.yml --standin VERSION=EXE ... --work DIR
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import unittest

OPTIONS = None
TIMEOUT = 120

WIN_POWERSHELL = r'''#!/usr/bin/python3
# The stand-in for ansible.windows.win_powershell: the FileVersion of
# parameters.Path and whether it is a pre-release (read from its version
# resource), or "missing".
import os
import pefile
from ansible.module_utils.basic import AnsibleModule

VS_FF_PRERELEASE = 0x2

def version_info(path):
    image = pefile.PE(path, fast_load=True)
    image.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    fixed = getattr(image, "VS_FIXEDFILEINFO", [])
    prerelease = bool(fixed and fixed[0].FileFlags & fixed[0].FileFlagsMask & VS_FF_PRERELEASE)
    for info in getattr(image, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                if b"FileVersion" in table.entries:
                    return {"version": table.entries[b"FileVersion"].decode(),
                            "prerelease": prerelease}
    return {"version": "", "prerelease": prerelease}

module = AnsibleModule(argument_spec={"script": {"type": "str", "required": True},
                                      "parameters": {"type": "dict", "default": {}}},
                       supports_check_mode=False)
path = module.params["parameters"]["Path"]
result = (version_info(path) if os.path.isfile(path)
          else {"version": "missing", "prerelease": False})
module.exit_json(changed=False, result=result)
'''

WIN_COMMAND = r'''#!/usr/bin/python3
# The stand-in for ansible.windows.win_command: records argv (and "check
# mode" when called in it) in DEPLOY_TEST_LOG, answers with the status that
# the JSON file DEPLOY_TEST_STATUSES gives its arguments (joined by spaces).
# It takes check mode, so that only the tasks themselves keep the run from
# being called in it.
import json
import os
from ansible.module_utils.basic import AnsibleModule

module = AnsibleModule(argument_spec={"argv": {"type": "list", "elements": "str"}},
                       supports_check_mode=True)
argv = module.params["argv"]
with open(os.environ["DEPLOY_TEST_LOG"], "a", encoding="utf-8") as log:
    log.write(json.dumps(argv + (["(check mode)"] if module.check_mode else [])) + "\n")
with open(os.environ["DEPLOY_TEST_STATUSES"], encoding="utf-8") as statuses:
    rc = json.load(statuses)[" ".join(argv[1:])]
module.exit_json(changed=True, rc=rc, stdout="", stderr="")
'''


class AnsibleTasks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.abspath(OPTIONS.work)
        shutil.rmtree(cls.work, ignore_errors=True)
        modules = os.path.join(cls.work, "collections", "ansible_collections", "ansible",
                               "windows", "plugins", "modules")
        os.makedirs(modules)
        for name, text in (("win_powershell.py", WIN_POWERSHELL), ("win_command.py", WIN_COMMAND)):
            with open(os.path.join(modules, name), "w", encoding="utf-8") as file:
                file.write(text)
        with open(os.path.join(modules, "..", "..", "galaxy.yml"), "w", encoding="utf-8") as file:
            file.write("namespace: ansible\nname: windows\nversion: 0.0.0\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def write(self, name, value):
        """Writes `value` as JSON to the work directory's file `name`."""
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as file:
            json.dump(value, file)
        return path

    def playbook(self):
        """One play of the tasks over every host of the inventory, each
        stand-in told the host's log and statuses."""
        return self.write("playbook.yml", [{
            "hosts": "all", "gather_facts": False,
            "environment": {"DEPLOY_TEST_LOG": "{{ deploy_test_log }}",
                            "DEPLOY_TEST_STATUSES": "{{ deploy_test_statuses }}"},
            "tasks": [{"ansible.builtin.include_tasks": os.path.abspath(OPTIONS.tasks)}]}])

    def env(self):
        return {"PATH": "/usr/bin:/bin", "HOME": self.work, "LANG": "C.UTF-8",
                "ANSIBLE_COLLECTIONS_PATH": os.path.join(self.work, "collections"),
                "ANSIBLE_LOCAL_TEMP": os.path.join(self.work, "tmp"),
                "ANSIBLE_REMOTE_TEMP": os.path.join(self.work, "tmp"),
                "ANSIBLE_PYTHON_INTERPRETER": "/usr/bin/python3",
                "ANSIBLE_NOCOLOR": "1", "ANSIBLE_LOCALHOST_WARNING": "0",
                "ANSIBLE_INVENTORY_UNPARSED_WARNING": "0",
                # Each module handed to its Python on standard input, not
                # through a file of its own and the shell commands around it.
                "ANSIBLE_PIPELINING": "True"}

    def plays(self, cases, check_mode=False):
        """Runs the tasks for each case (a dict of version, state, statuses,
        exe, more), all in one ansible-playbook run (--check with
        check_mode), a host of its own for each. For each case, in order:
        its status (ansible-playbook's for a run of that host alone: 2 when
        a task of it failed, else 0), its lines of the output (those that
        name its host), the commands run for it and its counts of changed
        and failed tasks."""
        hosts = {}
        for number, case in enumerate(cases):
            name = f"case{number}"
            variables = {"set_static_ip_exe": case.get("exe") or
                         OPTIONS.standins[case.get("version", "2.1.0")],
                         "set_static_ip_log": r"C:\Logs\set-static-ip.log"}
            if case.get("state"):
                variables["set_static_ip_state"] = case["state"]
            variables.update(case.get("more") or {})
            log = os.path.join(self.work, f"{name}.jsonl")
            if os.path.exists(log):
                os.remove(log)
            hosts[name] = {**variables, "ansible_connection": "local", "deploy_test_log": log,
                           "deploy_test_statuses": self.write(f"{name}-statuses.json",
                                                              case.get("statuses") or {})}
        inventory = self.write("inventory.json", {"all": {"hosts": hosts}})
        command = ["ansible-playbook", "-i", inventory, self.playbook()]
        if check_mode:
            command.append("--check")
        done = subprocess.run(command, env=self.env(), capture_output=True, text=True,
                              timeout=TIMEOUT, check=False)
        recap = done.stdout[done.stdout.rfind("PLAY RECAP"):].splitlines()[1:]
        results = []
        for name, variables in hosts.items():
            calls = []
            if os.path.exists(variables["deploy_test_log"]):
                with open(variables["deploy_test_log"], encoding="utf-8") as file:
                    calls = [" ".join(json.loads(line)[1:]) for line in file]
            [line] = [line for line in recap if line.split()[:1] == [name]] or [""]
            counts = dict(part.split("=") for part in line.split() if "=" in part)
            failed = counts.get("failed", "0") != "0" or counts.get("unreachable", "0") != "0"
            output = "\n".join(each for each in done.stdout.splitlines() if f"[{name}]" in each)
            results.append((2 if failed else 0, f"{output}\n{line}", calls, counts))
        # The run's own status says whether any host failed (and a run that
        # never got to its recap leaves no counts: every case then fails).
        self.assertEqual(done.returncode != 0, any(code for code, _, _, _ in results),
                         done.stdout + done.stderr)
        self.assertTrue(recap, done.stdout + done.stderr)
        return results

    def test_it_passes_the_syntax_check(self):
        done = subprocess.run(["ansible-playbook", "-i", "localhost,", "--syntax-check",
                               self.playbook()], env=self.env(), capture_output=True,
                              text=True, timeout=TIMEOUT, check=False)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_present_runs_only_when_the_check_says_1(self):
        run = r"--if-needed --log C:\Logs\set-static-ip.log"
        cases = [
            # (check's status, run's status, failed, calls, changed)
            (0, None, False, ["--check"], "0"),
            (1, 0, False, ["--check", run], "1"),
            (1, 1, True, ["--check", run], "0"),
            (101, None, True, ["--check"], "0"),
            (160, None, True, ["--check"], "0"),
        ]
        results = self.plays([{"statuses": {"--check": check, run: status}}
                              for check, status, _, _, _ in cases])
        for (check, status, failed, calls, changed), result in zip(cases, results):
            with self.subTest(check=check, run=status):
                code, output, made, counts = result
                self.assertEqual(code != 0, failed, output)
                self.assertEqual(made, calls)
                self.assertEqual(counts.get("changed"), changed, output)

    def test_absent_undoes_only_when_the_check_says_1(self):
        undo = r"--undo --log C:\Logs\set-static-ip.log"
        cases = [(0, None, False, ["--check --undo"], "0"),
                 (1, 0, False, ["--check --undo", undo], "1"),
                 (1, 1, True, ["--check --undo", undo], "0"),
                 (160, None, True, ["--check --undo"], "0")]
        results = self.plays([{"state": "absent",
                               "statuses": {"--check --undo": check, undo: status}}
                              for check, status, _, _, _ in cases])
        for (check, status, failed, calls, changed), result in zip(cases, results):
            with self.subTest(check=check, undo=status):
                code, output, made, counts = result
                self.assertEqual(code != 0, failed, output)
                self.assertEqual(made, calls)
                self.assertEqual(counts.get("changed"), changed, output)

    def test_check_mode_previews_the_change_and_runs_only_the_check(self):
        # (state, check's arguments, its status): --check shows changed where
        # the real run changes (the present and absent tables hold the real
        # runs to the same counts); the run task is never called in check mode.
        run = {"present": r"--if-needed --log C:\Logs\set-static-ip.log",
               "absent": r"--undo --log C:\Logs\set-static-ip.log"}
        cases = [(state, check, status, changed)
                 for state, check in (("present", "--check"), ("absent", "--check --undo"))
                 for status, changed in ((0, "0"), (1, "1"))]
        results = self.plays([{"state": state, "statuses": {check: status, run[state]: 0}}
                              for state, check, status, _ in cases], check_mode=True)
        for (state, check, status, changed), result in zip(cases, results):
            with self.subTest(state=state, check=status):
                code, output, made, counts = result
                self.assertEqual(code, 0, output)
                self.assertEqual(made, [check])
                self.assertEqual(counts.get("changed"), changed, output)

    def test_an_old_unreadable_pre_release_or_missing_exe_fails_before_any_call(self):
        cases = {"1.0.0": "needs 2.1.0 or later", "2.0.0": "needs 2.1.0 or later",
                 "none": "needs 2.1.0 or later", "2.2.0-pre": "is a pre-release build of 2.2.0",
                 "missing": "is not there"}
        results = self.plays([
            {"exe": os.path.join(self.work, "no-such.exe"), "statuses": {"--check": 1}}
            if version == "missing" else {"version": version, "statuses": {"--check": 1}}
            for version in cases])
        for (version, message), result in zip(cases.items(), results):
            with self.subTest(version):
                code, output, made, _ = result
                self.assertNotEqual(code, 0, output)
                self.assertIn(message, output)
                self.assertEqual(made, [])

    def test_a_version_from_2_1_0_on_is_accepted_as_a_number_and_a_pre_release_when_allowed(self):
        # 10.0.0 is below 2.1.0 as text.
        cases = {"2.1.0": {}, "10.0.0": {},
                 "2.2.0-pre": {"set_static_ip_allow_prerelease": True}}
        results = self.plays([{"version": version, "statuses": {"--check": 0}, "more": more}
                              for version, more in cases.items()])
        for version, result in zip(cases, results):
            with self.subTest(version):
                code, output, made, _ = result
                self.assertEqual(code, 0, output)
                self.assertEqual(made, ["--check"])


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tasks", required=True)
    parser.add_argument("--standin", action="append", default=[], metavar="VERSION=EXE")
    parser.add_argument("--work", required=True)
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.standins = {version: os.path.abspath(path) for version, path in
                        (each.split("=", 1) for each in OPTIONS.standin)}
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
