"""The components the notices and the SBOM name are exactly the third-party
code the exe's link took, as its link map shows it.

    check-components.py --map MAP --build DIR --compiler CXX

MAP is the linker's map of the exe (-Wl,-Map), DIR the directory the link
ran in (the project's own objects and archives are there). Prints what the
link took from outside it, then each problem; exits 1 when there is one.

Taken is an object the link loaded whole, and an archive the link took a
member of. An import library (dlltool's members only: <lib>h.o, <lib>t.o,
<lib>s<n>.o) adds the thunks of a DLL's imports, no code of its own, and is
checked by what the exe imports (check-binary.py), not here.
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import static_components  # noqa: E402

MEMBERS_HEADING = "Archive member included to satisfy reference by file (symbol)"
# A line of that part that names an archive and its member: "path(member)".
MEMBER = re.compile(r"^([^\s(][^(]*)\(([^()]+)\)")
# An object loaded whole: "LOAD path.o" (archives are "LOAD"ed to be searched).
LOADED_OBJECT = re.compile(r"^LOAD (\S+\.o)$")


def taken_files(map_text):
    """{path as the map spells it: set of members taken (empty for an object
    loaded whole)}."""
    taken = {}
    in_members = False
    for line in map_text.splitlines():
        if line == MEMBERS_HEADING:
            in_members = True
            continue
        if in_members and line and not line[0].isspace() and not MEMBER.match(line):
            in_members = False  # the next heading
        if in_members:
            member = MEMBER.match(line)
            if member:
                taken.setdefault(member[1], set()).add(member[2])
            continue
        loaded = LOADED_OBJECT.match(line)
        if loaded:
            taken.setdefault(loaded[1], set())
    return taken


def is_import_library(path, members):
    stem = re.escape(os.path.basename(path)[:-len(".a")])
    stub = re.compile(rf"^{stem}(h|t|s\d+)\.o$")
    return path.endswith(".a") and bool(members) and all(stub.match(m) for m in members)


def problems(map_text, build_dir, components):
    """The third-party files taken, each with its component or None; and the
    problems. `components`: {component name: [archive paths]}."""
    build_dir = os.path.realpath(build_dir)
    owner = {os.path.realpath(path): name for name, paths in components.items()
             for path in paths}
    found, wrong = [], []
    for path, members in sorted(taken_files(map_text).items()):
        real = os.path.realpath(os.path.join(build_dir, path))
        if real == build_dir or real.startswith(build_dir + os.sep):
            continue  # the project's own
        if is_import_library(path, members):
            continue
        found.append((real, owner.get(real)))
        if real not in owner:
            wrong.append(f"{real} is linked into the exe, but no component names it "
                         "(a row of COMPONENTS in cmake/static_components.py)")
    taken = {real for real, _ in found}
    for real, name in sorted(owner.items()):
        if real not in taken:
            wrong.append(f"{name}: {real} is named, but the link takes nothing from it")
    return found, wrong


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--map", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--compiler", required=True)
    options = parser.parse_args()
    with open(options.map, encoding="utf-8", errors="replace") as file:
        map_text = file.read()
    components = {c.name: c.archives for c in static_components.find(options.compiler)}
    found, wrong = problems(map_text, options.build, components)
    for path, name in found:
        print(f"{name or '(no component)'}: {path}")
    for problem in wrong:
        print(f"PROBLEM: {problem}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
