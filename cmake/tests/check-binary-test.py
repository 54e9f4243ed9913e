"""check-binary.py finds each fault it is there for: a table of tiny programs,
each linked with one fault, must each be refused for that fault, and the
same program linked as the release exe is must pass.

    check-binary-test.py --compiler CXX --work DIR
"""

import argparse
import importlib.util
import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
module_spec = importlib.util.spec_from_file_location("check_binary",
                                                     os.path.join(HERE, "check-binary.py"))
check_binary = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(check_binary)

OPTIONS = None  # main() sets it

PLAIN = "int main() { return 0; }\n"
# A call into IP Helper, which is not a KnownDLL.
IP_HELPER = """#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
int main() { ULONG size = 0; return (int)GetAdaptersAddresses(0, 0, nullptr, nullptr, &size); }
"""
# Imports that Windows forwards out of the KnownDLLs: RtlGenRandom
# (SystemFunction036), and CryptoAPI.
RTL_GEN_RANDOM = """#include <windows.h>
#include <ntsecapi.h>
int main() { unsigned char b[4]; return RtlGenRandom(b, sizeof b) ? 0 : 1; }
"""
CRYPTO_API = """#include <windows.h>
#include <wincrypt.h>
int main() { HCRYPTPROV p = 0; return CryptAcquireContextA(&p, nullptr, nullptr, PROV_RSA_FULL, 0); }
"""
# A section both writable and executable.
WRITABLE_CODE = 'asm(".section .wx,\\"dwx\\"\\n.byte 0xc3\\n.text");\n' + PLAIN
# The flags the release exe is linked with, as far as these checks go.
RELEASE = ["-static", "-s", "-Wl,--tsaware"]

# (what is wrong, the source, the link flags, how the problem expected
# begins; None: no problem at all)
CASES = [
    ("nothing", PLAIN, RELEASE, None),
    ("no ASLR", PLAIN, RELEASE + ["-Wl,--disable-dynamicbase"], "DYNAMIC_BASE is not set"),
    ("no high-entropy ASLR", PLAIN, RELEASE + ["-Wl,--disable-high-entropy-va"],
     "HIGH_ENTROPY_VA is not set"),
    ("no DEP", PLAIN, RELEASE + ["-Wl,--disable-nxcompat"], "NX_COMPAT is not set"),
    ("no relocations", PLAIN, RELEASE + ["-Wl,--disable-reloc-section"],
     "has no relocation table"),
    ("a DLL that is searched for", IP_HELPER, RELEASE + ["-liphlpapi"],
     "imports IPHLPAPI.DLL, which is not one of the KnownDLLs allowed"),
    ("RtlGenRandom", RTL_GEN_RANDOM, RELEASE + ["-ladvapi32"],
     "imports ADVAPI32.dll!SystemFunction036 (RtlGenRandom: forwarded to cryptbase.dll"),
    ("CryptoAPI", CRYPTO_API, RELEASE + ["-ladvapi32"],
     "imports ADVAPI32.dll!CryptAcquireContextA (CryptoAPI: forwarded to cryptsp.dll"),
    ("not Terminal-Server-aware", PLAIN, ["-static", "-s"], "TERMINAL_SERVER_AWARE is not set"),
    ("writable code", WRITABLE_CODE, RELEASE, "section .wx is both writable and executable"),
    ("symbols", PLAIN, ["-static"], "symbol table not stripped"),
    ("a window program", PLAIN, RELEASE + ["-mwindows"], "not a console (CUI) program"),
]


class CheckBinary(unittest.TestCase):
    def test_each_fault_is_found(self):
        work = OPTIONS.work
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        # Each source compiled once: the faults are the link's (its flags),
        # or in the source itself, and most cases share a source.
        objects = {}
        for fault, source, flags, expected in CASES:
            if source in objects:
                continue
            index = len(objects)
            source_path = os.path.join(work, f"source{index}.cpp")
            objects[source] = os.path.join(work, f"source{index}.o")
            with open(source_path, "w", encoding="utf-8") as file:
                file.write(source)
            compiled = subprocess.run([OPTIONS.compiler, "-O2", "-c", source_path, "-o",
                                       objects[source]], capture_output=True, text=True)
            self.assertEqual(compiled.returncode, 0, compiled.stderr)
        for index, (fault, source, flags, expected) in enumerate(CASES):
            with self.subTest(fault=fault):
                exe = os.path.join(work, f"case{index}.exe")
                built = subprocess.run([OPTIONS.compiler, objects[source], "-o", exe, *flags],
                                       capture_output=True, text=True)
                self.assertEqual(built.returncode, 0, built.stderr)
                found = check_binary.problems(exe)
                if expected is None:
                    self.assertEqual(found, [])
                else:
                    self.assertTrue(any(problem.startswith(expected) for problem in found),
                                    found)
        shutil.rmtree(work, ignore_errors=True)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--work", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
