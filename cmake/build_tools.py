"""The Debian packages of the programs that make set-static-ip.exe's bytes
and the zip's, and of the headers they read, as installed: the compiler and
its own programs (cc1plus, collect2), binutils (as, ld, windres and the
preprocessor windres runs), CMake (also cpack) and the build program
(ninja), and strip-nondeterminism with the Perl modules that rewrite the
zip (its zip handler, Archive::Zip). The SBOM names each with its version,
so that scripts/verify-release can tell whether this machine would build
and pack the same bytes before it builds.

    build_tools.py COMPILER RC-COMPILER CMAKE MAKE-PROGRAM STRIP-NONDETERMINISM
                   (one line a package: name, version, what of it the build runs)

Libraries those programs load (the C library, GMP, ...) are not named: they
come with the Debian release, which the comparison needs to be the same.
"""

import dataclasses
import os
import shutil
import subprocess
import sys

import static_components


@dataclasses.dataclass
class ToolPackage:
    package: str
    version: str
    architecture: str
    uses: list  # what of the package the build runs or reads, for a reader


def _run(command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def _program(name):
    path = shutil.which(name)
    if path is None:
        raise RuntimeError(f"{name} is not on the PATH")
    return os.path.realpath(path)


def _include_dirs(compiler):
    """The compiler's #include <...> search list, in its order."""
    listing = subprocess.run([compiler, "-xc++", "-E", "-v", os.devnull], check=True,
                             capture_output=True, text=True).stderr.splitlines()
    start = listing.index("#include <...> search starts here:")
    end = listing.index("End of search list.")
    return [os.path.realpath(line.strip()) for line in listing[start + 1:end]]


def _a_header(directory):
    """One file of `directory` (a package owns files; directories are shared)."""
    for root, _, names in sorted(os.walk(directory)):
        for name in sorted(names):
            return os.path.join(root, name)
    raise RuntimeError(f"the compiler's include directory {directory} holds no file")


def _zip_modules(strip_nondeterminism):
    """The files of the Perl modules that strip-nondeterminism's zip handler
    loads to rewrite a zip, as the Perl it runs with finds them."""
    with open(strip_nondeterminism, encoding="utf-8") as file:
        interpreter = file.readline().removeprefix("#!").split()[0]
    names = ("File/StripNondeterminism/handlers/zip.pm", "Archive/Zip.pm")
    listed = _run([interpreter, "-MFile::StripNondeterminism::handlers::zip", "-e",
                   'print "$INC{$_}\\n" for @ARGV', *names]).split("\n")
    return dict(zip(names, (os.path.realpath(path) for path in listed)))


def find(compiler, rc_compiler, cmake, make_program, strip_nondeterminism):
    """ToolPackage for each package of the build's programs and headers, by name."""
    compiler = _program(compiler)
    uses = {}  # path: what it is to the build
    uses[compiler] = "the compiler driver"
    for program in ("cc1plus", "collect2", "as", "ld"):
        path = _run([compiler, f"-print-prog-name={program}"]).strip()
        uses[_program(path) if os.sep not in path else os.path.realpath(path)] = program
    rc_compiler = _program(rc_compiler)
    uses[rc_compiler] = "windres"
    # windres preprocesses the .rc file with the gcc of its own target prefix.
    prefix = os.path.basename(rc_compiler).removesuffix("windres")
    uses[_program(prefix + "gcc")] = "the preprocessor windres runs"
    uses[_program(cmake)] = "cmake"
    uses[_program(make_program)] = os.path.basename(make_program)
    strip_nondeterminism = _program(strip_nondeterminism)
    uses[strip_nondeterminism] = "strip-nondeterminism, which normalizes the zip"
    for name, path in _zip_modules(strip_nondeterminism).items():
        uses[path] = f"{name}, which rewrites the zip"
    for directory in _include_dirs(compiler):
        uses[_a_header(directory)] = f"headers in {directory}"

    owners = static_components.package_owners(list(uses))
    by_package = {}
    for path, use in uses.items():
        package = owners.get(path)
        if package is None:
            raise RuntimeError(f"no Debian package holds {path} ({use})")
        by_package.setdefault(package, []).append(use)
    versions = static_components.package_versions(by_package)
    found = []
    for package in sorted(by_package):
        version, architecture = versions[package]
        found.append(ToolPackage(package, version, architecture, by_package[package]))
    return found


if __name__ == "__main__":
    for tool in find(*sys.argv[1:6]):
        print(tool.package, tool.version, ", ".join(tool.uses), sep="\t")
