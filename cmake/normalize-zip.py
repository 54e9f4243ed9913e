"""Normalizes a release zip that cpack wrote, so that no byte of it depends
on who packed it, where or when: Debian's strip-nondeterminism sets every
member's owner in the Info-ZIP Unix field (0x7875) to 0/0, its modes to 0644,
or 0755 where the owner may execute, and every time (the DOS date and time
and the 0x5455 times) to the SBOM's creation time, the release's
SOURCE_DATE_EPOCH. It writes the DOS time (local time to a zip) in UTC,
whatever the packer's time zone.

    normalize-zip.py --strip-nondeterminism PROGRAM ZIP...

cmake/normalize-zip.cmake runs it as cpack's post-build step, before cpack
writes the zip's checksum; scripts/verify-release's rebuild is packed by the
same step.
"""

import argparse
import calendar
import json
import subprocess
import sys
import time
import zipfile

SBOM = "set-static-ip.spdx.json"


def creation_epoch(path):
    """The Unix seconds of the creation time of the SBOM that zip `path` holds."""
    with zipfile.ZipFile(path) as archive:
        (name,) = [name for name in archive.namelist() if name.endswith("/" + SBOM)]
        created = json.loads(archive.read(name))["creationInfo"]["created"]
    return calendar.timegm(time.strptime(created, "%Y-%m-%dT%H:%M:%SZ"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--strip-nondeterminism", required=True)
    parser.add_argument("zips", nargs="+")
    options = parser.parse_args()
    for path in options.zips:
        epoch = creation_epoch(path)
        done = subprocess.run([options.strip_nondeterminism, "--type", "zip", "--timestamp",
                               str(epoch), path], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True)
        # It skips a zip it cannot rewrite (ZIP64, encrypted) with only a
        # warning: a release zip is never one, and must not go out as it is.
        if done.returncode != 0 or done.stderr.strip():
            sys.exit(f"strip-nondeterminism did not normalize {path}:\n"
                     f"{(done.stdout + done.stderr).strip()}")


if __name__ == "__main__":
    main()
