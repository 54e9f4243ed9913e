#!/usr/bin/env python3
"""Writes the package's SBOM: an SPDX 2.3 JSON document of the files in an
installed set-static-ip tree (each with its SHA-1 and SHA-256), the commit
the tree was built from and the build's settings (the built-in values, the
build type, generator and toolchain file), the components linked statically
into the exe (cmake/static_components.py) with their Debian package,
version and licence, and the Debian packages of the programs and headers
that made the exe and the zip (cmake/build_tools.py) with their versions.

    write-sbom.py --tree DIR --out NAME --name PACKAGE-NAME --compiler G++
                  --rc-compiler WINDRES --cmake CMAKE --make-program NINJA
                  --strip-nondeterminism PROGRAM --version VERSION --source-dir DIR [--commit HASH]
                  [--setting NAME=VALUE ...]

scripts/verify-release reads the commit, the settings and the versions back
to rebuild the exe as it was built.

The document is reproducible: the same tree and commit give the same bytes.
Its creation time is SOURCE_DATE_EPOCH, else the commit's time; the commit
is --commit, else the source directory's HEAD.
"""

import argparse
import datetime
import hashlib
import json
import os
import re
import subprocess
import sys
import uuid

import build_tools
import sbom_fields
import static_components

EXE = "bin/set-static-ip.exe"


def fail(message):
    sys.exit(f"error: writing the SBOM: {message}")


def git(source_dir, *args):
    try:
        return subprocess.run(["git", "-C", source_dir, *args], check=True, capture_output=True,
                              text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


def source_commit(options):
    commit = options.commit or git(options.source_dir, "rev-parse", "--verify", "HEAD")
    if not commit:
        fail(f"{options.source_dir} is not a git checkout: set SET_STATIC_IP_SOURCE_COMMIT")
    if not re.fullmatch(r"[0-9a-f]{40}", commit):
        fail(f"the source commit {commit!r} is not a 40-digit git hash")
    return commit


def creation_time(options, commit):
    epoch = os.environ.get("SOURCE_DATE_EPOCH") or git(options.source_dir, "log", "-1",
                                                       "--format=%ct", commit)
    if not epoch or not epoch.isdigit():
        fail("no creation time: set SOURCE_DATE_EPOCH (Unix seconds) or build from a git "
             "checkout that holds the source commit")
    return datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).strftime(
        "%Y-%m-%dT%H:%M:%SZ")


def spdx_id(text):
    return "SPDXRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", text)


def file_entry(tree, path):
    with open(os.path.join(tree, path), "rb") as file:
        data = file.read()
    return {
        "SPDXID": spdx_id("File-" + path),
        "fileName": "./" + path,
        "checksums": [
            {"algorithm": "SHA1", "checksumValue": hashlib.sha1(data).hexdigest()},
            {"algorithm": "SHA256", "checksumValue": hashlib.sha256(data).hexdigest()},
        ],
        "licenseConcluded": "NOASSERTION",
        "copyrightText": "NOASSERTION",
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tree", required=True)
    parser.add_argument("--out", required=True, help="file name inside the tree")
    parser.add_argument("--name", required=True, help="the package's name (the zip's)")
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--rc-compiler", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--make-program", required=True)
    parser.add_argument("--strip-nondeterminism", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--commit", default="")
    parser.add_argument("--setting", action="append", default=[], help="NAME=VALUE")
    options = parser.parse_args()

    commit = source_commit(options)
    created = creation_time(options, commit)
    paths = sorted(
        os.path.relpath(os.path.join(directory, name), options.tree).replace(os.sep, "/")
        for directory, _, names in os.walk(options.tree) for name in names)
    paths = [path for path in paths if path != options.out]
    if EXE not in paths:
        fail(f"{EXE} is not in {options.tree}")
    files = [file_entry(options.tree, path) for path in paths]
    # SPDX's package verification code: the SHA-1 of the files' sorted SHA-1s.
    verification = hashlib.sha1("".join(
        sorted(entry["checksums"][0]["checksumValue"] for entry in files)).encode()).hexdigest()

    try:
        settings = sbom_fields.settings_annotation(options.setting, created)
    except sbom_fields.SbomError as error:
        fail(str(error))
    tool_id = "SPDXRef-Package-" + sbom_fields.TOOL
    exe_id = spdx_id("File-" + EXE)
    packages = [{
        "SPDXID": tool_id,
        "name": sbom_fields.TOOL,
        "versionInfo": options.version,
        "supplier": "Organization: The set-static-ip developers",
        "downloadLocation": "NOASSERTION",
        "filesAnalyzed": True,
        "packageVerificationCode": {"packageVerificationCodeValue": verification},
        "hasFiles": [entry["SPDXID"] for entry in files],
        "sourceInfo": f"built from git commit {commit}",
        "licenseConcluded": "NOASSERTION",
        "licenseDeclared": "MIT",
        "copyrightText": "Copyright (c) 2026 The set-static-ip developers",
        "primaryPackagePurpose": "APPLICATION",
        "annotations": [settings],
    }]
    relationships = [{"spdxElementId": "SPDXRef-DOCUMENT", "relationshipType": "DESCRIBES",
                      "relatedSpdxElement": tool_id}]
    for component in static_components.find(options.compiler):
        component_id = spdx_id("Package-" + component.name.replace("+", "x"))
        packages.append({
            "SPDXID": component_id,
            "name": component.name,
            "versionInfo": component.version,
            "supplier": "Organization: Debian",
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "sourceInfo": f"Debian package {component.package} {component.version}, archives "
                          + ", ".join(os.path.basename(path) for path in component.archives),
            "licenseConcluded": component.licence,
            "licenseDeclared": component.licence,
            "licenseComments": component.licence_note,
            "copyrightText": "NOASSERTION",
            "primaryPackagePurpose": "LIBRARY",
            "externalRefs": [{
                "referenceCategory": "PACKAGE-MANAGER",
                "referenceType": "purl",
                "referenceLocator": f"pkg:deb/debian/{component.package}@{component.version}"
                                    f"?arch={component.architecture}",
            }],
        })
        relationships.append({"spdxElementId": exe_id, "relationshipType": "STATIC_LINK",
                              "relatedSpdxElement": component_id})
    for tool in build_tools.find(options.compiler, options.rc_compiler, options.cmake,
                                 options.make_program, options.strip_nondeterminism):
        tool_package_id = spdx_id("Package-deb-" + tool.package)
        packages.append({
            "SPDXID": tool_package_id,
            "name": tool.package,
            "versionInfo": tool.version,
            "supplier": "Organization: Debian",
            "downloadLocation": "NOASSERTION",
            "filesAnalyzed": False,
            "sourceInfo": f"Debian package {tool.package} {tool.version}, in the build: "
                          + ", ".join(tool.uses),
            "licenseConcluded": "NOASSERTION",
            "licenseDeclared": "NOASSERTION",
            "copyrightText": "NOASSERTION",
            "primaryPackagePurpose": "APPLICATION",
            "externalRefs": [{
                "referenceCategory": "PACKAGE-MANAGER",
                "referenceType": "purl",
                "referenceLocator": f"pkg:deb/debian/{tool.package}@{tool.version}"
                                    f"?arch={tool.architecture}",
            }],
        })
        relationships.append({"spdxElementId": tool_package_id,
                              "relationshipType": "BUILD_TOOL_OF",
                              "relatedSpdxElement": tool_id})

    name = options.name
    document = {
        "spdxVersion": "SPDX-2.3",
        "dataLicense": "CC0-1.0",
        "SPDXID": "SPDXRef-DOCUMENT",
        "name": name,
        # Unique for this content and commit, and the same for the same ones.
        "documentNamespace": "urn:uuid:" + str(uuid.uuid5(uuid.NAMESPACE_URL,
                                                          f"{name}/{commit}/{verification}")),
        "creationInfo": {
            "created": created,
            "creators": [sbom_fields.ANNOTATOR],
        },
        "documentDescribes": [tool_id],
        "packages": packages,
        "files": files,
        "relationships": relationships,
    }
    with open(os.path.join(options.tree, options.out), "w", encoding="utf-8",
              newline="\n") as file:
        json.dump(document, file, indent=2, ensure_ascii=False)
        file.write("\n")


if __name__ == "__main__":
    main()
