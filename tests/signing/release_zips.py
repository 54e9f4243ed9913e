"""Release zips for the verify-release cases, made from real ones: cpack of a
build, then unpacked, changed in one way and packed again under a name of
the case's choosing, with the SBOM made again by the build's own SBOM step
where the exe changed (as whoever changed it would)."""

import json
import os
import shutil
import subprocess
import warnings
import zipfile

SBOM = "set-static-ip.spdx.json"
EXE = "bin/set-static-ip.exe"


def cpack(build, directory):
    """The zip cpack makes of `build` in `directory`."""
    shutil.rmtree(directory, ignore_errors=True)
    subprocess.run(["cpack", "-G", "ZIP", "--config", os.path.join(build, "CPackConfig.cmake"),
                    "-B", directory], check=True, capture_output=True, text=True,
                   stdin=subprocess.DEVNULL)
    zips = [name for name in os.listdir(directory) if name.endswith(".zip")]
    assert len(zips) == 1, zips
    return os.path.join(directory, zips[0])


def unpack(path, directory):
    """The files of zip `path`, below its top directory, in `directory`."""
    shutil.rmtree(directory, ignore_errors=True)
    with zipfile.ZipFile(path) as archive:
        archive.extractall(directory)
    (top,) = os.listdir(directory)
    return os.path.join(directory, top)


def pack(tree, path, first=()):
    """Zip `path` of the files in `tree`, under a top directory of its name;
    before them the members `first` ((name below the top directory, bytes)
    each), which may repeat a name, as cpack's never do."""
    top = os.path.basename(path).removesuffix(".zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive, \
            warnings.catch_warnings():
        warnings.filterwarnings("ignore", "Duplicate name", UserWarning)
        for name, data in first:
            archive.writestr(f"{top}/{name}", data)
        for directory, _, names in sorted(os.walk(tree)):
            for name in sorted(names):
                file = os.path.join(directory, name)
                archive.write(file, f"{top}/{os.path.relpath(file, tree)}")
    return path


def edit_sbom(tree, change):
    """Calls change(document) on the tree's SBOM and writes it back."""
    path = os.path.join(tree, SBOM)
    with open(path, encoding="utf-8") as file:
        document = json.load(file)
    change(document)
    with open(path, "w", encoding="utf-8", newline="\n") as file:
        json.dump(document, file, indent=2, ensure_ascii=False)
        file.write("\n")


def remake_sbom(tree, build):
    """The SBOM of `tree` written again by `build`'s SBOM step."""
    subprocess.run(["cmake", f"-DCMAKE_INSTALL_PREFIX={tree}", "-P",
                    os.path.join(build, "write-sbom.cmake")], check=True, capture_output=True,
                   text=True, stdin=subprocess.DEVNULL)
