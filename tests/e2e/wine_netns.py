"""Runs set-static-ip.exe under Wine inside a private network namespace.

A Group is one network namespace with veth adapters of chosen names and
hardware addresses, one copy of a template Wine prefix, and one wineserver
started inside the namespace, so every Wine process of the group (the tool,
the netsh stand-in, Wine's own services) sees only the group's adapters.
Cases that share adapters share a group. Leaving the group (the `with`
block) stops its wineserver and removes the namespace and every file, on
every path.

The binaries come from the environment that CTest sets:

    SSIP_E2E_TOOL       set-static-ip.exe
    SSIP_E2E_RECORDER   netsh_recorder.exe, the recording netsh stand-in
    SSIP_E2E_PROBE      wine_probe.exe
    SSIP_E2E_TEMPLATE   directory of the template Wine prefix (made once)
"""

import dataclasses
import itertools
import json
import os
import shlex
import shutil
import subprocess
import tempfile

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
NAMESPACE_PREFIX = "ssip-e2e-"
TARGET_MAC = "3A:E8:67:9D:62:08"

# Every subprocess gets a limit, so that nothing can hang CI.
COMMAND_TIMEOUT = 60
PREFIX_TIMEOUT = 300

_counter = itertools.count()


def tool_exe():
    return os.environ["SSIP_E2E_TOOL"]


def recorder_exe():
    return os.environ["SSIP_E2E_RECORDER"]


def probe_exe():
    return os.environ["SSIP_E2E_PROBE"]


def windows_path(path):
    """The Wine name of a Unix path (Wine maps Z: to /)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def _run(command, **kwargs):
    kwargs.setdefault("timeout", COMMAND_TIMEOUT)
    kwargs.setdefault("check", True)
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command, **kwargs)


def _wine_env(prefix, **more):
    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": os.environ.get("HOME", "/root"),
        # Wine converts Unix names (interface names among them) by the locale.
        "LANG": "C.UTF-8",
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
    }
    env.update({key: value for key, value in more.items() if value is not None})
    return env


# ---- Namespaces and prefixes --------------------------------------------------


def namespace_unavailable():
    """None when this process can make a network namespace, else why not."""
    if shutil.which("ip") is None:
        return "the ip command (iproute2) is not installed"
    name = f"{NAMESPACE_PREFIX}probe-{os.getpid()}"
    try:
        made = _run(["ip", "netns", "add", name], check=False)
    except (OSError, subprocess.SubprocessError) as error:
        return f"ip netns add failed: {error}"
    if made.returncode != 0:
        return "cannot create a network namespace (needs root): " + made.stderr.decode(
            errors="replace"
        ).strip()
    _run(["ip", "netns", "del", name], check=False)
    return None


def remove_stale_namespaces():
    """Removes namespaces left by earlier runs of this fixture that died."""
    listing = _run(["ip", "netns", "list"], check=False).stdout.decode(errors="replace")
    for line in listing.splitlines():
        name = line.split(" ")[0]
        if not name.startswith(NAMESPACE_PREFIX):
            continue
        owner = name[len(NAMESPACE_PREFIX):].split("-")[0]
        if owner.isdigit() and os.path.exists(f"/proc/{owner}"):
            continue  # a run in progress
        _run(["ip", "netns", "del", name], check=False)


def make_template_prefix(path):
    """Creates the template Wine prefix at `path` unless a complete one is there."""
    stamp = os.path.join(path, ".ssip-e2e-complete")
    version = _run([WINE, "--version"]).stdout.decode().strip()
    if os.path.exists(stamp):
        with open(stamp, encoding="utf-8") as file:
            if file.read().strip() == version:
                return
    shutil.rmtree(path, ignore_errors=True)
    env = _wine_env(path)
    try:
        _run([WINE, "wineboot", "-i"], env=env, timeout=PREFIX_TIMEOUT)
        _run([WINESERVER, "-w"], env=env, timeout=PREFIX_TIMEOUT)
    finally:
        _run([WINESERVER, "-k"], env=env, check=False)
    with open(stamp, "w", encoding="utf-8") as file:
        file.write(version + "\n")


# ---- Results --------------------------------------------------------------------


@dataclasses.dataclass
class Result:
    stdout: bytes
    stderr: bytes
    status: int
    log: list  # the recorder's JSON objects, and b"..." for any other line

    @property
    def runs(self):
        """The recorder's "start" records: one per netsh run."""
        return [entry for entry in self.log if isinstance(entry, dict) and entry["event"] == "start"]

    def __str__(self):
        return f"status={self.status} stdout={self.stdout!r} stderr={self.stderr!r} log={self.log!r}"


def read_log(path):
    entries = []
    if not os.path.exists(path):
        return entries
    with open(path, "rb") as file:
        for line in file.read().split(b"\n"):
            if line.startswith(b"{"):
                entries.append(json.loads(line.decode("utf-8")))
            elif line:
                entries.append(line)
    return entries


# ---- The group ----------------------------------------------------------------------


@dataclasses.dataclass
class Interface:
    name: str
    mac: str


class Group:
    """One namespace, Wine prefix and wineserver; see the module's description.

    `interfaces` are created in list order with increasing interface indexes
    (the order in which Wine lists them), in veth pairs of neighbours; an odd
    one out is paired with a filler placed before all of them. The loopback
    adapter, which has no hardware address, is always listed first.
    """

    def __init__(self, template, interfaces, *, system_netsh=True):
        self.template = template
        self.interfaces = list(interfaces)
        self.system_netsh = system_netsh
        self.namespace = None
        self.root = None
        self.prefix = None

    def __enter__(self):
        try:
            self._open()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _open(self):
        self.root = tempfile.mkdtemp(prefix="ssip-e2e-")
        self.namespace = f"{NAMESPACE_PREFIX}{os.getpid()}-{next(_counter)}"
        _run(["ip", "netns", "add", self.namespace])

        pairs = [(2 * i, 2 * i + 1) for i in range(len(self.interfaces) // 2)]
        for first, second in pairs:
            a, b = self.interfaces[first], self.interfaces[second]
            self._ip("link", "add", a.name, "index", str(10 + first), "address", a.mac,
                     "type", "veth", "peer", "name", b.name, "index", str(10 + second),
                     "address", b.mac)
        if len(self.interfaces) % 2:
            last = self.interfaces[-1]
            self._ip("link", "add", "filler", "index", "5", "address", "02:00:00:00:00:05",
                     "type", "veth", "peer", "name", last.name,
                     "index", str(10 + len(self.interfaces) - 1), "address", last.mac)

        self.prefix = os.path.join(self.root, "prefix")
        _run(["cp", "-a", self.template, self.prefix])
        if not self.system_netsh:
            # Nothing named netsh.exe in the system or the Windows directory.
            os.remove(os.path.join(self.prefix, "drive_c/windows/system32/netsh.exe"))
            assert not os.path.exists(os.path.join(self.prefix, "drive_c/windows/netsh.exe"))
        # A wineserver of the group's own, inside the namespace, kept running
        # (-p) until close() stops it.
        # It leaves a daemon behind, which must not hold our pipes.
        _run(["ip", "netns", "exec", self.namespace, WINESERVER, "-p"],
             env=_wine_env(self.prefix), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The first program of a wineserver starts Wine's services, which stay
        # and keep the Unix standard streams they were given. Started here,
        # they hold /dev/null rather than the pipes of some case.
        probe_dir = self.directory("warm-up")
        shutil.copy(probe_exe(), os.path.join(probe_dir, "wine_probe.exe"))
        _run(["ip", "netns", "exec", self.namespace, WINE,
              os.path.join(probe_dir, "wine_probe.exe"), "adapter-query"],
             env=_wine_env(self.prefix), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
             stderr=subprocess.DEVNULL, cwd=probe_dir)

    def _ip(self, *args):
        _run(["ip", "-n", self.namespace, *args])

    def close(self):
        if self.prefix is not None and os.path.isdir(self.prefix):
            _run([WINESERVER, "-k"], env=_wine_env(self.prefix), check=False)
            _run([WINESERVER, "-w"], env=_wine_env(self.prefix), check=False)
        if self.namespace is not None:
            _run(["ip", "netns", "del", self.namespace], check=False)
            self.namespace = None
        if self.root is not None:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    # ---- Places and runs ----

    def directory(self, name):
        """A fresh empty directory of the group."""
        path = os.path.join(self.root, f"{name}-{next(_counter)}")
        os.makedirs(path)
        return path

    def tool_directory(self, netsh="recorder"):
        """A directory holding set-static-ip.exe and, beside it, netsh.exe:
        the recorder ("recorder"), a directory of that name ("directory") or
        nothing (None)."""
        path = self.directory("tool")
        shutil.copy(tool_exe(), os.path.join(path, "set-static-ip.exe"))
        if netsh == "recorder":
            shutil.copy(recorder_exe(), os.path.join(path, "netsh.exe"))
        elif netsh == "directory":
            os.makedirs(os.path.join(path, "netsh.exe"))
        return path

    def run(self, tool_dir=None, args=(), *, mode="ok", stdin=b"input meant for the tool\n",
            stdout="pipe", cwd=None, winepath=None, log=None, pty=False,
            program="set-static-ip.exe", timeout=COMMAND_TIMEOUT):
        """Runs `program` from `tool_dir` (a fresh tool_directory() when None).

        stdout: "pipe" (captured), "closed", "full" (/dev/full), "broken" (a
        pipe whose reader has gone) or a path, opened for appending. With
        pty=True the program runs on a pseudo-terminal and stdout holds what
        the terminal showed. The recorder logs to `log` (a fresh file when
        None); Result.log holds what that file holds afterwards.
        """
        if tool_dir is None:
            tool_dir = self.tool_directory()
        if log is None:
            log = os.path.join(self.directory("log"), "netsh.jsonl")
        env = _wine_env(self.prefix, NETSH_RECORDER_LOG=windows_path(log),
                        NETSH_RECORDER_MODE=mode, WINEPATH=winepath)
        command = ["ip", "netns", "exec", self.namespace, WINE,
                   os.path.join(tool_dir, program), *args]
        if pty:
            command = ["script", "-qec", shlex.join(command), "/dev/null"]
            stdin = None

        opened = []
        preexec = None
        if stdout == "pipe":
            out = subprocess.PIPE
        elif stdout == "closed":
            out = None
            preexec = lambda: os.close(1)  # noqa: E731
        elif stdout == "full":
            out = open("/dev/full", "wb")
            opened.append(out)
        elif stdout == "broken":
            reader, writer = os.pipe()
            os.close(reader)
            out = writer
            opened.append(writer)
        else:
            out = open(stdout, "ab")
            opened.append(out)
        try:
            completed = subprocess.run(
                command, input=stdin, stdout=subprocess.PIPE if pty else out,
                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL if stdin is None else None,
                cwd=cwd or tool_dir, env=env, preexec_fn=preexec, timeout=timeout)
        finally:
            for item in opened:
                if isinstance(item, int):
                    os.close(item)
                else:
                    item.close()
        return Result(stdout=completed.stdout if completed.stdout is not None else b"",
                      stderr=completed.stderr, status=completed.returncode, log=read_log(log))

    def probe(self, *args, stdout="pipe"):
        """Runs wine_probe.exe in the group (stdout as for run())."""
        probe_dir = self.directory("probe")
        shutil.copy(probe_exe(), os.path.join(probe_dir, "wine_probe.exe"))
        return self.run(probe_dir, args, program="wine_probe.exe", stdout=stdout, stdin=b"")
