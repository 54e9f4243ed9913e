#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt: what set-static-ip.exe holds of others'
code, and the licence texts of it, from the installed Debian packages'
copyright files.

    write-notices.py --compiler G++ --version VERSION --out FILE
"""

import argparse
import os

import static_components

INTRODUCTION = """\
Third-party notices for set-static-ip {version}

set-static-ip.exe is under the MIT licence (LICENSE). It also holds, linked
statically, the following parts of the MinGW-w64 toolchain it was built
with, each under its own licence:

{table}

libstdc++ and libgcc are under the GNU General Public License,
version 3 or later, with the GCC Runtime Library Exception, version 3.1: a
program that GCC compiled (an "Eligible Compilation Process") may carry
these run-time parts under terms of its own choice, so they leave the exe's
own licence as it is.

What follows is the copyright file of each Debian package the parts were
taken from, as installed on the build machine, with the licence texts it
holds.
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    options = parser.parse_args()

    components = static_components.find(options.compiler)
    width = max(len(component.name) for component in components)
    table = "\n".join(
        f"  {component.name:<{width}}  {component.licence}\n"
        f"  {'':<{width}}  Debian package {component.package}, version {component.version}"
        for component in components)

    # Packages built from one source share their copyright file's text: each
    # text once, under the packages and components it stands for.
    sections = {}
    for component in components:
        with open(component.copyright_file, encoding="utf-8") as file:
            text = file.read()
        section = sections.setdefault(text, {"packages": {}, "components": []})
        section["packages"][component.package] = component.version
        section["components"].append(component.name)

    out = [INTRODUCTION.format(version=options.version, table=table)]
    for text, section in sections.items():
        packages = ", ".join(f"{package} {version}"
                             for package, version in section["packages"].items())
        heading = f"{packages}: {', '.join(section['components'])}"
        out.append(f"\n{'=' * 78}\n{heading}\n{'=' * 78}\n\n{text.rstrip()}\n")

    temporary = options.out + ".new"
    with open(temporary, "w", encoding="utf-8", newline="\n") as file:
        file.write("".join(out))
    os.replace(temporary, options.out)


if __name__ == "__main__":
    main()
