#!/usr/bin/env python3
"""The zip as cpack makes it from a build: exactly the exe, README.md,
LICENSE, THIRD-PARTY-NOTICES.txt and the SBOM under one top directory; its
.sha256 file right; the SBOM valid SPDX 2.3 JSON whose hashes are those of
the zip's files, naming the source commit and every statically linked
component with its Debian package version and licence; the notices naming
each component and holding each package's copyright file.

    check-package.py --cpack CPACK --build DIR --source-dir DIR --compiler G++
                     --work DIR
"""

import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import static_components  # noqa: E402

SBOM = "set-static-ip.spdx.json"
EXE = "bin/set-static-ip.exe"
CONTENTS = {EXE, "README.md", "LICENSE", "THIRD-PARTY-NOTICES.txt", SBOM}


class Problems:
    def __init__(self):
        self.found = []

    def check(self, condition, message):
        if not condition:
            self.found.append(message)
        return condition


def make_zip(options):
    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    made = subprocess.run(
        [options.cpack, "--config", os.path.join(options.build, "CPackConfig.cmake"), "-B",
         options.work], capture_output=True, text=True)
    if made.returncode != 0:
        sys.exit(f"cpack failed:\n{made.stdout}{made.stderr}")
    zips = [name for name in os.listdir(options.work) if name.endswith(".zip")]
    if len(zips) != 1:
        sys.exit(f"expected one zip in {options.work}, found {zips}")
    return os.path.join(options.work, zips[0])


def read_zip(path, problems):
    """{path below the top directory: bytes}"""
    top = os.path.basename(path)[:-len(".zip")]
    files = {}
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            if info.is_dir():
                continue
            if problems.check(info.filename.startswith(top + "/"),
                              f"{info.filename} is not under {top}/"):
                files[info.filename[len(top) + 1:]] = archive.read(info)
    return files


def check_checksum(path, problems):
    with open(path, "rb") as file:
        digest = hashlib.sha256(file.read()).hexdigest()
    with open(path + ".sha256", encoding="utf-8") as file:
        written = file.read()
    problems.check(written == f"{digest}  {os.path.basename(path)}\n",
                   f"{path}.sha256 is {written!r}, not the zip's SHA-256 in sha256sum's format")


def check_sbom(files, commit, components, problems):
    try:
        sbom = json.loads(files[SBOM].decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        problems.check(False, f"{SBOM} is not JSON: {error}")
        return
    problems.check(sbom.get("spdxVersion") == "SPDX-2.3", "not an SPDX 2.3 document")
    problems.check(sbom.get("dataLicense") == "CC0-1.0", "dataLicense is not CC0-1.0")
    for key in ("documentNamespace", "creationInfo", "name"):
        problems.check(key in sbom, f"the SBOM has no {key}")

    # Every file of the zip but the SBOM, with its hashes; nothing else.
    listed = {}
    for entry in sbom.get("files", []):
        name = entry["fileName"].removeprefix("./")
        listed[name] = {each["algorithm"]: each["checksumValue"] for each in entry["checksums"]}
    problems.check(set(listed) == set(files) - {SBOM},
                   f"the SBOM lists {sorted(listed)}, the zip holds {sorted(files)}")
    for name, sums in listed.items():
        if name in files:
            problems.check(sums.get("SHA256") == hashlib.sha256(files[name]).hexdigest(),
                           f"the SBOM's SHA-256 of {name} is not the zip's")
            problems.check(sums.get("SHA1") == hashlib.sha1(files[name]).hexdigest(),
                           f"the SBOM's SHA-1 of {name} is not the zip's")

    packages = {package["name"]: package for package in sbom.get("packages", [])}
    tool = packages.get("set-static-ip", {})
    problems.check(tool.get("licenseDeclared") == "MIT", "the tool is not declared MIT")
    problems.check(commit in tool.get("sourceInfo", ""),
                   f"the SBOM does not name the source commit {commit}")
    problems.check(tool.get("SPDXID") in sbom.get("documentDescribes", []),
                   "the SBOM does not describe the tool's package")
    exe_ids = [entry["SPDXID"] for entry in sbom.get("files", [])
               if entry["fileName"] == "./" + EXE]
    linked = {relation["relatedSpdxElement"] for relation in sbom.get("relationships", [])
              if relation["relationshipType"] == "STATIC_LINK"
              and relation["spdxElementId"] in exe_ids}
    for component in components:
        package = packages.get(component.name)
        if not problems.check(package is not None, f"the SBOM lacks {component.name}"):
            continue
        problems.check(package.get("versionInfo") == component.version,
                       f"{component.name}: version {package.get('versionInfo')}, "
                       f"installed {component.version}")
        problems.check(package.get("licenseDeclared") == component.licence,
                       f"{component.name}: licence {package.get('licenseDeclared')}")
        problems.check(component.package in json.dumps(package.get("externalRefs", [])),
                       f"{component.name}: the Debian package {component.package} is not named")
        problems.check(package["SPDXID"] in linked,
                       f"{component.name}: no STATIC_LINK relationship from the exe")


def check_notices(files, components, problems):
    notices = files["THIRD-PARTY-NOTICES.txt"].decode("utf-8")
    for component in components:
        problems.check(component.name in notices and component.version in notices,
                       f"the notices do not name {component.name} {component.version}")
        with open(component.copyright_file, encoding="utf-8") as file:
            problems.check(file.read().strip() in notices,
                           f"the notices lack {component.copyright_file}")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--cpack", "--build", "--source-dir", "--compiler", "--work"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()

    problems = Problems()
    path = make_zip(options)
    check_checksum(path, problems)
    files = read_zip(path, problems)
    problems.check(set(files) == CONTENTS,
                   f"the zip holds {sorted(files)}, expected {sorted(CONTENTS)}")
    with open(os.path.join(options.source_dir, "LICENSE"), "rb") as file:
        problems.check(files.get("LICENSE") == file.read(), "LICENSE is not the project's")
    with open(os.path.join(options.source_dir, "README.md"), "rb") as file:
        problems.check(files.get("README.md") == file.read(), "README.md is not the project's")
    components = static_components.find(options.compiler)
    commit = subprocess.run(["git", "-C", options.source_dir, "rev-parse", "HEAD"],
                            capture_output=True, text=True, check=True).stdout.strip()
    if SBOM in files:
        check_sbom(files, commit, components, problems)
    if "THIRD-PARTY-NOTICES.txt" in files:
        check_notices(files, components, problems)

    if problems.found:
        sys.exit(f"{path}:\n  " + "\n  ".join(problems.found))
    print(f"{path}: {len(files)} files, SBOM and notices as expected")
    shutil.rmtree(options.work)


if __name__ == "__main__":
    main()
