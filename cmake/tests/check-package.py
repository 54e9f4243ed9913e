#!/usr/bin/env python3
"""The zip as cpack makes it from a build: named after the version and the
hardware address the exe looks for; exactly the exe, README.md, LICENSE,
THIRD-PARTY-NOTICES.txt, the recipes of deploy/ (each the project's, byte for
byte) and the SBOM under a top directory of the zip's name; nothing of who
packed it, where or when (packed here from files of another owner, with odd
modes, in a time zone off UTC: every member owned by 0/0, of mode 0755 or
0644, its times the SBOM's creation time, the DOS time in UTC); its .sha256
file right; the SBOM valid SPDX 2.3 JSON whose hashes are
those of the zip's files, giving the tool the build's version, naming the
source commit, the build's settings (the built-in values, build type,
generator, toolchain file), every statically linked component with its
Debian package version and licence, and the packages of the toolchain (the
compiler's, binutils', CMake's, the build program's and strip-nondeterminism's
among them) at their
installed versions; the notices naming each component and holding each
package's copyright file.

    check-package.py --cpack CPACK --build DIR --source-dir DIR --compiler G++
                     --rc-compiler WINDRES --cmake CMAKE --make-program NINJA
                     --strip-nondeterminism PROGRAM --generator G --toolchain FILE --build-type T
                     --version VERSION --settings BUILT-IN-SETTINGS.JSON --work DIR
"""

import argparse
import calendar
import hashlib
import json
import os
import shutil
import subprocess
import struct
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import build_tools  # noqa: E402
import sbom_fields  # noqa: E402
import static_components  # noqa: E402

SBOM = "set-static-ip.spdx.json"
EXE = "bin/set-static-ip.exe"
DEPLOY = {f"deploy/{name}" for name in (
    "startup.cmd", "register-tasks.ps1", "intune-detect.ps1", "intune-remediate.ps1",
    "intune-uninstall.ps1", "SetStaticIp.dsc.ps1", "ansible-tasks.yml")}
CONTENTS = {EXE, "README.md", "LICENSE", "THIRD-PARTY-NOTICES.txt", SBOM, *DEPLOY}


class Problems:
    def __init__(self):
        self.found = []

    def check(self, condition, message):
        if not condition:
            self.found.append(message)
        return condition


# Run by cpack before it zips its staging tree: the files as another packer
# would have them, owned by another user (as root; another user is that
# already), with a umask of 007: read and written by the group, by no one else.
PACKER = """\
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" OR path MATCHES "[.]exe$")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                     GROUP_WRITE GROUP_EXECUTE)
  else()
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ GROUP_WRITE)
  endif()
endforeach()
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  execute_process(COMMAND chown -R 1000:1000 "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
"""


def make_zip(options):
    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)
    hook = os.path.join(options.work, "packer.cmake")
    with open(hook, "w", encoding="utf-8") as file:
        file.write(PACKER)
    # The zip is made in the work directory's package/, the hook beside it.
    package = os.path.join(options.work, "package")
    made = subprocess.run(
        [options.cpack, "--config", os.path.join(options.build, "CPackConfig.cmake"), "-B",
         package, "-D", f"CPACK_PRE_BUILD_SCRIPTS={hook}"], capture_output=True, text=True,
        env=dict(os.environ, TZ="XYZ-5:45"))
    if made.returncode != 0:
        sys.exit(f"cpack failed:\n{made.stdout}{made.stderr}")
    zips = [name for name in os.listdir(package) if name.endswith(".zip")]
    if len(zips) != 1:
        sys.exit(f"expected one zip in {package}, found {zips}")
    return os.path.join(package, zips[0])


def extra_fields(extra):
    """{field ID: its data} of an extra field block."""
    fields, at = {}, 0
    while at + 4 <= len(extra):
        kind, length = struct.unpack_from("<HH", extra, at)
        fields[kind] = extra[at + 4:at + 4 + length]
        at += 4 + length
    return fields


def check_packer(path, sbom, problems):
    """No member says who packed the zip, where or when: each owned by 0/0
    (or not said), of mode 0755 (an exe, a folder) or 0644, its DOS date
    and time and its 0x5455 times the SBOM's creation time (UTC)."""
    created = sbom["creationInfo"]["created"]
    epoch = calendar.timegm(time.strptime(created, "%Y-%m-%dT%H:%M:%SZ"))
    with open(path, "rb") as file:
        data = file.read()
    with zipfile.ZipFile(path) as archive:
        members = archive.infolist()
    for info in members:
        name = info.filename
        # A DOS time counts seconds in twos.
        problems.check(info.date_time == time.gmtime(epoch - epoch % 2)[:6],
                       f"{name}: its DOS time is {info.date_time}, not the SBOM's {created}")
        mode = 0o40755 if info.is_dir() else 0o100755 if name.endswith(".exe") else 0o100644
        problems.check(info.external_attr >> 16 == mode,
                       f"{name}: mode {info.external_attr >> 16:o}, not {mode:o}")
        local_name, local_extra = struct.unpack_from("<HH", data, info.header_offset + 26)
        start = info.header_offset + 30 + local_name
        for where, extra in (("central", info.extra), ("local", data[start:start + local_extra])):
            fields = extra_fields(extra)
            if 0x7875 in fields:
                unix = fields[0x7875]
                uid_size = unix[1]
                owner_ids = (int.from_bytes(unix[2:2 + uid_size], "little"),
                             int.from_bytes(unix[3 + uid_size:], "little"))
                problems.check(owner_ids == (0, 0),
                               f"{name}: the {where} header's owner is {owner_ids}, not (0, 0)")
            if 0x5455 in fields:
                times = fields[0x5455][1:]
                stamps = struct.unpack(f"<{len(times) // 4}I", times)
                problems.check(set(stamps) == {epoch},
                               f"{name}: the {where} header's times are {stamps}, not {epoch}")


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


def expected_settings(options):
    """The settings the SBOM must record, from the build's own."""
    with open(options.settings, encoding="utf-8") as file:
        built_in = json.load(file)
    toolchain = os.path.relpath(os.path.abspath(options.toolchain), options.source_dir)
    return {"CMAKE_BUILD_TYPE": options.build_type, "CMAKE_GENERATOR": options.generator,
            "CMAKE_TOOLCHAIN_FILE": toolchain,
            "SET_STATIC_IP_TARGET_MAC": built_in["target_mac"],
            "SET_STATIC_IP_ADDRESS": built_in["static_ip"],
            "SET_STATIC_IP_MASK": built_in["subnet_mask"]}


def owner(path):
    """The Debian package of file `path` (found on the PATH when not a path)."""
    path = os.path.realpath(shutil.which(path) or path)
    listed = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True,
                            check=True).stdout
    return listed.split(":")[0]


def check_toolchain(sbom, options, problems):
    """Every package of the toolchain with its installed version and a
    BUILD_TOOL_OF the tool; those of the compiler, of ld, of CMake and of
    the build program found here by themselves, not through the list."""
    tools = build_tools.find(options.compiler, options.rc_compiler, options.cmake,
                             options.make_program, options.strip_nondeterminism)
    named = sbom_fields.debian_packages(sbom)
    ids = {package["name"]: package["SPDXID"] for package in sbom.get("packages", [])}
    building = {relation["spdxElementId"] for relation in sbom.get("relationships", [])
                if relation["relationshipType"] == "BUILD_TOOL_OF"
                and relation["relatedSpdxElement"] == ids.get(sbom_fields.TOOL)}
    for tool in tools:
        problems.check(named.get(tool.package) == (tool.version, tool.architecture),
                       f"the SBOM names {tool.package} at {named.get(tool.package)}, "
                       f"installed {tool.version}")
        problems.check(ids.get(tool.package) in building,
                       f"{tool.package}: no BUILD_TOOL_OF relationship to the tool")
    linker = subprocess.run([options.compiler, "-print-prog-name=ld"], capture_output=True,
                            text=True, check=True).stdout.strip()
    for program in (options.compiler, linker, options.cmake, options.make_program,
                    options.strip_nondeterminism):
        package = owner(program)
        problems.check(package in {tool.package for tool in tools},
                       f"the toolchain's packages lack {package}, which holds {program}")


def check_sbom(files, commit, components, options, problems):
    try:
        sbom = json.loads(files[SBOM].decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        problems.check(False, f"{SBOM} is not JSON: {error}")
        return
    problems.check(sbom.get("spdxVersion") == "SPDX-2.3", "not an SPDX 2.3 document")
    problems.check(sbom.get("dataLicense") == "CC0-1.0", "dataLicense is not CC0-1.0")
    problems.check(sbom.get("name") == package_name(options),
                   f"the SBOM's name is {sbom.get('name')!r}, not the zip's")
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
    problems.check(tool.get("versionInfo") == options.version,
                   f"the SBOM gives the tool's version as {tool.get('versionInfo')!r}, "
                   f"the build's is {options.version}")
    try:
        problems.check(sbom_fields.commit(sbom) == commit,
                       f"the SBOM does not name the source commit {commit}")
        settings = sbom_fields.settings(sbom)
        problems.check(settings == expected_settings(options),
                       f"the SBOM records the settings {settings}, the build's are "
                       f"{expected_settings(options)}")
    except sbom_fields.SbomError as error:
        problems.check(False, f"the SBOM: {error}")
    check_toolchain(sbom, options, problems)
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


def package_name(options):
    with open(options.settings, encoding="utf-8") as file:
        return sbom_fields.package_name(options.version, json.load(file)["target_mac"])


def main():
    parser = argparse.ArgumentParser()
    for option in ("--cpack", "--build", "--source-dir", "--compiler", "--rc-compiler",
                   "--cmake", "--make-program", "--strip-nondeterminism", "--generator",
                   "--toolchain", "--build-type",
                   "--version", "--settings", "--work"):
        parser.add_argument(option, required=True)
    options = parser.parse_args()

    problems = Problems()
    path = make_zip(options)
    problems.check(os.path.basename(path) == package_name(options) + ".zip",
                   f"the zip is {os.path.basename(path)}, not {package_name(options)}.zip")
    check_checksum(path, problems)
    files = read_zip(path, problems)
    problems.check(set(files) == CONTENTS,
                   f"the zip holds {sorted(files)}, expected {sorted(CONTENTS)}")
    with open(os.path.join(options.source_dir, "LICENSE"), "rb") as file:
        problems.check(files.get("LICENSE") == file.read(), "LICENSE is not the project's")
    for name in ("README.md", *sorted(DEPLOY)):
        with open(os.path.join(options.source_dir, name), "rb") as file:
            problems.check(files.get(name) == file.read(), f"{name} is not the project's")
    components = static_components.find(options.compiler)
    commit = subprocess.run(["git", "-C", options.source_dir, "rev-parse", "HEAD"],
                            capture_output=True, text=True, check=True).stdout.strip()
    if SBOM in files:
        check_sbom(files, commit, components, options, problems)
        check_packer(path, json.loads(files[SBOM]), problems)
    if "THIRD-PARTY-NOTICES.txt" in files:
        check_notices(files, components, problems)

    if problems.found:
        sys.exit(f"{path}:\n  " + "\n  ".join(problems.found))
    print(f"{path}: {len(files)} files, SBOM and notices as expected")
    shutil.rmtree(options.work)


if __name__ == "__main__":
    main()
