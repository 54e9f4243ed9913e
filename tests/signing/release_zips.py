"""Release zips for the verify-release cases, made from real ones: cpack of a
build, then unpacked, changed in one way and packed again under a name of
the case's choosing, with the SBOM made again by the build's own SBOM step
where the exe changed (as whoever changed it would)."""

import json
import os
import shutil
import struct
import subprocess
import warnings
import zipfile
import zlib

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


class Entry:
    """One member of a zip as its records hold it: the local header's fixed
    fields, name and extra field, what follows the header up to the next
    record (the data and its descriptor), and the central directory entry's
    fixed fields, extra field and comment."""

    def __init__(self, name, local, local_extra, body, central, central_extra, comment=b""):
        self.name, self.local, self.local_extra, self.body = name, local, local_extra, body
        self.central, self.central_extra, self.comment = central, central_extra, comment

    @classmethod
    def stored(cls, name, data, flags=0):
        """A member of `name` holding `data` uncompressed."""
        crc = zlib.crc32(data)
        common = struct.pack("<HHHHHIII", 20, flags, 0, 0, 0x21, crc, len(data), len(data))
        central = struct.pack("<HH", 0x031E, 20) + common[2:] + bytes(8) + \
            struct.pack("<I", (0o40755 if name.endswith("/") else 0o100644) << 16)
        return cls(name.encode(), common, b"", data, central, b"")


def read_records(path):
    """The members of zip `path` (one central directory, no ZIP64, as
    cpack writes them), in the order of its local records."""
    with open(path, "rb") as file:
        data = file.read()
    end = data.rindex(b"PK\5\6")
    count, _, start = struct.unpack_from("<HII", data, end + 10)
    entries, offsets, at = [], [], start
    for _ in range(count):
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, at + 28)
        local = struct.unpack_from("<I", data, at + 42)[0]
        name = data[at + 46:at + 46 + name_length]
        central = data[at + 4:at + 28] + data[at + 34:at + 42]
        central_extra = data[at + 46 + name_length:at + 46 + name_length + extra_length]
        comment = data[at + 46 + name_length + extra_length:
                       at + 46 + name_length + extra_length + comment_length]
        local_name, local_extra = struct.unpack_from("<HH", data, local + 26)
        entries.append(Entry(name, data[local + 4:local + 26],
                             data[local + 30 + local_name:local + 30 + local_name + local_extra],
                             None, central, central_extra, comment))
        offsets.append(local)
        at += 46 + name_length + extra_length + comment_length
    bounds = sorted(offsets) + [start]
    for entry, local in zip(entries, offsets):
        header = 30 + len(entry.name) + len(entry.local_extra)
        entry.body = data[local + header:bounds[bounds.index(local) + 1]]
    return [entry for _, entry in sorted(zip(offsets, entries), key=lambda pair: pair[0])]


def local_records(entries):
    """The local records of `entries` and where each starts."""
    out, offsets = bytearray(), []
    for entry in entries:
        offsets.append(len(out))
        out += b"PK\3\4" + entry.local + struct.pack("<HH", len(entry.name),
                                                     len(entry.local_extra))
        out += entry.name + entry.local_extra + entry.body
    return out, offsets


def central_directory(entries, offsets):
    out = bytearray()
    for entry, offset in zip(entries, offsets):
        out += b"PK\1\2" + entry.central[:24] + struct.pack(
            "<HHH", len(entry.name), len(entry.central_extra), len(entry.comment))
        out += entry.central[24:32] + struct.pack("<I", offset)
        out += entry.name + entry.central_extra + entry.comment
    return out


def end_record(count, size, offset):
    return b"PK\5\6" + struct.pack("<HHHHIIH", 0, 0, count, count, size, offset, 0)


def write_records(path, entries):
    """Zip `path` of `entries`, their records as they are, in that order."""
    records, offsets = local_records(entries)
    directory = central_directory(entries, offsets)
    with open(path, "wb") as file:
        file.write(records + directory + end_record(len(entries), len(directory),
                                                    len(records)))
    return path


def zip64_shadow(genuine, changed_exe, path):
    """Zip `path` with two central directories: the regular end record's,
    which unzip and .NET read, holding `changed_exe` as the exe; and the
    genuine zip's, reached by ZIP64 records (as Python's zipfile reads it)
    hidden with it in the file comment of the first directory's last entry."""
    entries = read_records(genuine)
    records, offsets = local_records(entries)
    top = entries[0].name.decode().split("/")[0]
    changed = Entry.stored(f"{top}/{EXE}", changed_exe)
    changed_offset = len(records)
    records += local_records([changed])[0]
    shown = [changed if entry.name.decode().endswith("/" + EXE) else entry for entry in entries]
    shown_offsets = [changed_offset if entry is changed else offset
                     for entry, offset in zip(shown, offsets)]
    # The last entry's comment ends the first directory: the hidden
    # directory starts there, then the ZIP64 end record and its locator.
    last = shown[-1]
    last.comment = b""
    hidden_start = len(records) + len(central_directory(shown, shown_offsets))
    hidden = central_directory(entries, offsets)
    zip64_end_at = hidden_start + len(hidden)
    zip64_end = b"PK\6\6" + struct.pack("<QHHIIQQQQ", 44, 0x031E, 45, 0, 0, len(entries),
                                        len(entries), len(hidden), hidden_start)
    locator = b"PK\6\7" + struct.pack("<IQI", 0, zip64_end_at, 1)
    last.comment = hidden + zip64_end + locator
    first = central_directory(shown, shown_offsets)
    with open(path, "wb") as file:
        file.write(records + first + end_record(len(shown), len(first), len(records)))
    return path
