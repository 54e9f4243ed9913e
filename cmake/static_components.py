"""The third-party code linked statically into set-static-ip.exe, as the
installed toolchain provides it.

Each component is named by the archives of it that the link takes; the
compiler says where they are (-print-file-name), dpkg which Debian package
holds them, at what version, and where its copyright file is. So the notices
and the SBOM follow whatever toolchain is installed.

    static_components.py COMPILER     (one line a component: name, package,
                                       version, copyright file; for a look)
"""

import dataclasses
import os
import subprocess
import sys

# (name, the archives and objects the exe's link takes something from, as its
# link map shows (release_components holds this list to the map: a file
# taken that no row names, or named and not taken, fails it; libpthread.a is
# winpthreads under its POSIX name, crt2u.o the start-up object of a wmain
# program), SPDX licence expression of what is linked, a note on that licence)
GCC_EXCEPTION = "GPL-3.0-or-later WITH GCC-exception-3.1"
GCC_EXCEPTION_NOTE = ("The GCC Runtime Library Exception allows the run-time's use in a program "
                      "under any licence.")
COMPONENTS = [
    ("mingw-w64 run-time", ["crt2u.o", "libmingw32.a", "libmingwex.a", "libmsvcrt.a"],
     "ZPL-2.1",
     "Parts of the run-time are in the public domain or under other permissive terms "
     "(Lucent, BSD); the package's copyright file, reproduced in THIRD-PARTY-NOTICES.txt, "
     "lists each with its text."),
    ("winpthreads", ["libpthread.a"], "MIT AND BSD-3-Clause",
     "clock.c and nanosleep.c are in the public domain."),
    ("libstdc++", ["libstdc++.a"], GCC_EXCEPTION, GCC_EXCEPTION_NOTE),
    ("libgcc", ["libgcc.a", "libgcc_eh.a", "crtbegin.o", "crtend.o"], GCC_EXCEPTION,
     GCC_EXCEPTION_NOTE),
    # No libssp: the stack protector's run-time is the project's own
    # (src/win32/stack_guard.cpp), so libssp taken again fails the check.
]


@dataclasses.dataclass
class Component:
    name: str
    archives: list  # full paths
    package: str
    version: str
    architecture: str
    copyright_file: str
    licence: str
    licence_note: str


def _run(command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout.strip()


def package_owners(paths):
    """{path: the Debian package that holds it} for files dpkg knows, in one
    dpkg call (each reads the whole database)."""
    owners = {}
    # "package[:arch][, package...]: /path"; a diversion line starts with
    # "diversion by".
    listing = subprocess.run(["dpkg", "-S", *paths], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        if not line.startswith("diversion"):
            packages, path = line.split(": ", 1)
            owners[path] = packages.split(",")[0].split(":")[0].strip()
    return owners


def package_versions(packages):
    """{package: (version, architecture)} of the installed Debian packages
    `packages`, in one dpkg-query call (each reads the whole database)."""
    names = sorted(set(packages))
    versions = {}
    if not names:
        return versions
    listing = _run(["dpkg-query", "-W", "-f=${Package}\t${Version}\t${Architecture}\n", "--",
                    *names])
    for line in listing.splitlines():
        package, version, architecture = line.split("\t")
        if package in versions:
            raise RuntimeError(f"{package} is installed for more than one architecture")
        versions[package] = (version, architecture)
    missing = [name for name in names if name not in versions]
    if missing:
        raise RuntimeError(f"dpkg-query lists no {', '.join(missing)}")
    return versions


def find(compiler):
    """The components of COMPONENTS as installed for `compiler`."""
    archives_of = {}
    for name, archives, _, _ in COMPONENTS:
        archives_of[name] = []
        for archive in archives:
            path = os.path.realpath(_run([compiler, f"-print-file-name={archive}"]))
            if not os.path.isfile(path):
                raise RuntimeError(f"{compiler} has no {archive} (component {name})")
            archives_of[name].append(path)
    owners = package_owners([path for paths in archives_of.values() for path in paths])
    package_of = {}
    for name, _, _, _ in COMPONENTS:
        paths = archives_of[name]
        for path in paths:
            if path not in owners:
                raise RuntimeError(f"no Debian package holds {path}")
        packages = {owners[path] for path in paths}
        if len(packages) != 1:
            raise RuntimeError(f"the archives of {name} come from several packages: {packages}")
        package_of[name] = packages.pop()
    versions = package_versions(package_of.values())
    found = []
    for name, _, licence, note in COMPONENTS:
        paths = archives_of[name]
        package = package_of[name]
        version, architecture = versions[package]
        copyright_file = f"/usr/share/doc/{package}/copyright"
        if not os.path.isfile(copyright_file):
            raise RuntimeError(f"{package} has no copyright file ({copyright_file})")
        found.append(Component(name, paths, package, version, architecture, copyright_file,
                               licence, note))
    return found


if __name__ == "__main__":
    for component in find(sys.argv[1]):
        print(component.name, component.package, component.version, component.copyright_file,
              sep="\t")
