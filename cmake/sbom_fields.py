"""The fields of the package's SBOM (set-static-ip.spdx.json) that say how
the exe was built: written by cmake/write-sbom.py, read back by the release
checks and by scripts/verify-release, which rebuilds from them.

- the source commit: the tool package's sourceInfo, "built from git commit H";
- the build's CMake settings: an annotation of the tool package whose
  comment is SETTINGS_HEADING, then NAME=VALUE lines;
- the Debian packages, of the statically linked components and of the
  toolchain: each package's purl, pkg:deb/debian/NAME@VERSION?arch=ARCH.
"""

import re

TOOL = "set-static-ip"
SETTINGS_HEADING = "The CMake settings of the build, one a line:"
ANNOTATOR = "Tool: set-static-ip cmake/write-sbom.py"
PURL = re.compile(r"pkg:deb/debian/([^@?]+)@([^?]+)\?arch=(\S+)")


def package_name(version, mac):
    """The zip's name, and the SBOM's: the version and the hardware address
    (digits only, upper case), so that two variants are never confused.
    cmake/Package.cmake makes the same name for cpack."""
    return f"{TOOL}-{version}-{mac.replace(':', '').upper()}-win64"


class SbomError(Exception):
    """The document lacks a field, or holds it in another form."""


def settings_annotation(settings, date):
    """The annotation that records `settings` (NAME=VALUE texts). A value
    holding a line break would be read back as a line of its own, a setting
    the build did not have: it is refused (any of str.splitlines()'s breaks)."""
    for setting in settings:
        if re.search(r"[\n\r\v\f\x1c-\x1e\x85\u2028\u2029]", setting):
            raise SbomError(f"the setting {setting!r} holds a line break")
    return {"annotationType": "OTHER", "annotator": ANNOTATOR, "annotationDate": date,
            "comment": "\n".join([SETTINGS_HEADING, *settings])}


def tool_package(document):
    for package in document.get("packages", []):
        if package.get("name") == TOOL:
            return package
    raise SbomError(f"no package named {TOOL}")


def commit(document):
    match = re.fullmatch(r"built from git commit ([0-9a-f]{40})",
                         tool_package(document).get("sourceInfo", ""))
    if match is None:
        raise SbomError("the tool's package names no source commit")
    return match.group(1)


def settings(document):
    """{NAME: VALUE} of the build's CMake settings."""
    for annotation in tool_package(document).get("annotations", []):
        lines = annotation.get("comment", "").split("\n")
        if lines[0] == SETTINGS_HEADING:
            found = {}
            for line in lines[1:]:
                name, equals, value = line.partition("=")
                if not equals or not re.fullmatch(r"[A-Z][A-Z0-9_]*", name) or name in found:
                    raise SbomError(f"the settings' line {line!r} is not a new NAME=VALUE")
                found[name] = value
            return found
    raise SbomError("the tool's package has no annotation with the build's settings")


def debian_packages(document):
    """{package: (version, architecture)} of every Debian package named."""
    found = {}
    for package in document.get("packages", []):
        for reference in package.get("externalRefs", []):
            match = PURL.fullmatch(reference.get("referenceLocator", ""))
            if reference.get("referenceType") != "purl" or match is None:
                continue
            name, version, architecture = match.groups()
            if found.setdefault(name, (version, architecture)) != (version, architecture):
                raise SbomError(f"{name} is named at two versions: {found[name][0]} and "
                                f"{version}")
    return found
