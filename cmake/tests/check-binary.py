"""The release exe: a stripped x86-64 console program of at most 256 KiB,
with the hardening the toolchain gives, that loads no DLL from anywhere but
the system: every DLL it imports is a KnownDLL, which Windows maps from its
own copy and never looks for beside the exe, and no function it imports is
one that Windows forwards out of the KnownDLLs or that loads DLLs by name
(the loader resolves both before any of the exe's code can restrict the
search).

    check-binary.py EXE

Prints what it found, then each problem; exits 1 when there is one.
"""

import sys

import pefile

# The DLLs the exe may import, each with the reason it is safe to: a name in
# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs is loaded
# from the system's section, so no directory is searched for it.
KNOWN_DLLS = {
    "kernel32.dll": "a KnownDLL: processes, files, pipes, the console",
    "msvcrt.dll": "a KnownDLL: the C run-time that MinGW-w64 builds on",
    "advapi32.dll": "a KnownDLL: the process token, security descriptors and the registry",
}

# Functions of the KnownDLLs that may not be imported all the same, each with
# the reason: (DLL, name or name prefix ending in "*", why).
FORWARDED_OR_LOADING = [
    ("advapi32.dll", "SystemFunction036",
     "RtlGenRandom: forwarded to cryptbase.dll, which is not a KnownDLL"),
    ("advapi32.dll", "SystemFunction040",
     "RtlEncryptMemory: forwarded to cryptbase.dll, which is not a KnownDLL"),
    ("advapi32.dll", "SystemFunction041",
     "RtlDecryptMemory: forwarded to cryptbase.dll, which is not a KnownDLL"),
    ("advapi32.dll", "Crypt*",
     "CryptoAPI: forwarded to cryptsp.dll, which is not a KnownDLL, and loads its "
     "providers (rsaenh.dll, bcrypt.dll) by name"),
]
MAX_BYTES = 256 * 1024

IMAGE_FILE_RELOCS_STRIPPED = 0x0001
IMAGE_FILE_LOCAL_SYMS_STRIPPED = 0x0008
IMAGE_SUBSYSTEM_WINDOWS_CUI = 3
DLL_CHARACTERISTICS = {
    "HIGH_ENTROPY_VA": 0x0020,
    "DYNAMIC_BASE": 0x0040,
    "NX_COMPAT": 0x0100,
    # Without it, a Remote Desktop host may answer GetWindowsDirectoryW with
    # a per-user directory for the process.
    "TERMINAL_SERVER_AWARE": 0x8000,
}
IMAGE_SCN_MEM_EXECUTE = 0x20000000
IMAGE_SCN_MEM_WRITE = 0x80000000
BASE_RELOCATION = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]
DELAY_IMPORT = pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]


def problems(path):
    """What is wrong with the exe at `path`, as a list of texts."""
    with open(path, "rb") as file:
        data = file.read()
    pe = pefile.PE(data=data)
    found = []

    if pe.OPTIONAL_HEADER.Magic != pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS:
        found.append("not a PE32+ (x86-64) image")
    if pe.OPTIONAL_HEADER.Subsystem != IMAGE_SUBSYSTEM_WINDOWS_CUI:
        found.append("not a console (CUI) program")
    header = pe.FILE_HEADER
    if (not header.Characteristics & IMAGE_FILE_LOCAL_SYMS_STRIPPED
            or header.PointerToSymbolTable or header.NumberOfSymbols):
        found.append("symbol table not stripped")

    entries = getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])
    if not entries:
        found.append("no imported DLL found in the headers at all")
    for entry in entries:
        dll = entry.dll.decode()
        print(f"imports {dll}: {KNOWN_DLLS.get(dll.lower(), 'NOT ALLOWED')}")
        if dll.lower() not in KNOWN_DLLS:
            found.append(f"imports {dll}, which is not one of the KnownDLLs allowed")
        for function in entry.imports:
            name = function.name.decode() if function.name else f"#{function.ordinal}"
            for listed_dll, listed, why in FORWARDED_OR_LOADING:
                if dll.lower() == listed_dll and (
                        name == listed or listed.endswith("*") and name.startswith(listed[:-1])):
                    found.append(f"imports {dll}!{name} ({why})")
    if pe.OPTIONAL_HEADER.DATA_DIRECTORY[DELAY_IMPORT].Size:
        found.append("has delay-load imports, which are searched for like any other DLL")

    characteristics = pe.OPTIONAL_HEADER.DllCharacteristics
    for name, bit in DLL_CHARACTERISTICS.items():
        if not characteristics & bit:
            found.append(f"{name} is not set")
    if (header.Characteristics & IMAGE_FILE_RELOCS_STRIPPED
            or not pe.OPTIONAL_HEADER.DATA_DIRECTORY[BASE_RELOCATION].Size):
        found.append("has no relocation table (it cannot be loaded at a random address)")

    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode(errors="replace")
        flags = section.Characteristics
        if flags & IMAGE_SCN_MEM_WRITE and flags & IMAGE_SCN_MEM_EXECUTE:
            found.append(f"section {name} is both writable and executable")
        if name.startswith(".debug"):
            found.append(f"carries the debug section {name}")

    print(f"size {len(data)} bytes")
    if len(data) > MAX_BYTES:
        found.append(f"{len(data)} bytes, more than {MAX_BYTES}")
    return found


def main():
    if len(sys.argv) != 2:
        print("usage: check-binary.py EXE", file=sys.stderr)
        return 2
    found = problems(sys.argv[1])
    for problem in found:
        print(f"{sys.argv[1]}: {problem}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
