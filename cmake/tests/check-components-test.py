"""check-components.py finds each mismatch between the components named and
what a link took: a table of small link maps in the linker's format.

    check-components-test.py
"""

import importlib.util
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
module_spec = importlib.util.spec_from_file_location("check_components",
                                                     os.path.join(HERE, "check-components.py"))
check_components = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(check_components)

BUILD = "/build/windows"
LIB = "/toolchain/lib"
COMPONENTS = {
    "run-time": [f"{LIB}/crt2u.o", f"{LIB}/libmingwex.a"],
    "libstdc++": [f"{LIB}/libstdc++.a"],
}


def link_map(members, objects):
    """A map as GNU ld writes it: the members taken, with the file that
    wanted each on the line after a long name; then the loaded files."""
    lines = [check_components.MEMBERS_HEADING, ""]
    for archive, member in members:
        lines.append(f"{archive}({member})")
        lines.append("                              main.cpp.obj (symbol)")
    lines += ["", "Discarded input sections", "", " .text  0x0  0x10 main.cpp.obj", "",
              "Linker script and memory map", ""]
    lines += [f"LOAD {path}" for path in objects]
    lines += ["LOAD dll stuff", ""]
    return "\n".join(lines)


# What every case's link took of the project's own (relative to the build)
# and of a DLL's import library.
OWN = [("libssip_core.a", "run_tool.cpp.obj"),
       (f"{LIB}/../lib/libkernel32.a", "libkernel32h.o"),
       (f"{LIB}/libkernel32.a", "libkernel32s00019.o"),
       (f"{LIB}/libkernel32.a", "libkernel32t.o")]
OWN_OBJECTS = ["CMakeFiles/set-static-ip.dir/src/main.cpp.obj", f"{LIB}/libkernel32.a"]
ALL = [(f"{LIB}/libmingwex.a", "lib64_libmingwex_a-misc.o"),
       (f"{LIB}/libstdc++.a", "cow-stdexcept.o")]

# (what, members taken, objects loaded, how each problem expected begins)
CASES = [
    ("the components are what was taken", OWN + ALL, OWN_OBJECTS + [f"{LIB}/crt2u.o"], []),
    ("an archive of no component",
     OWN + ALL + [(f"{LIB}/libatomic.a", "atomic.o")], OWN_OBJECTS + [f"{LIB}/crt2u.o"],
     [f"{LIB}/libatomic.a is linked"]),
    ("an object of no component (another start-up object)",
     OWN + ALL, OWN_OBJECTS + [f"{LIB}/crt2.o"],
     [f"{LIB}/crt2.o is linked", f"run-time: {LIB}/crt2u.o is named"]),
    ("a component's archive searched, nothing taken",
     OWN + ALL[:1], OWN_OBJECTS + [f"{LIB}/crt2u.o", f"{LIB}/libstdc++.a"],
     [f"libstdc++: {LIB}/libstdc++.a is named"]),
    ("an import library with code of its own",
     OWN + ALL + [(f"{LIB}/libmsvcrt.a", "libmsvcrts00001.o"),
                  (f"{LIB}/libmsvcrt.a", "lib64_libmsvcrt_common_a-mbrtowc.o")],
     OWN_OBJECTS + [f"{LIB}/crt2u.o"],
     [f"{LIB}/libmsvcrt.a is linked"]),
]


class Problems(unittest.TestCase):
    def test_cases(self):
        for what, members, objects, expected in CASES:
            with self.subTest(what):
                found, wrong = check_components.problems(link_map(members, objects), BUILD,
                                                         COMPONENTS)
                self.assertEqual(len(wrong), len(expected), wrong)
                for problem, start in zip(sorted(wrong), sorted(expected)):
                    self.assertTrue(problem.startswith(start), (problem, start))
                # Nothing of the project's own nor of an import library is listed.
                self.assertFalse([path for path, _ in found
                                  if path.startswith(BUILD) or "kernel32" in path], found)

    def test_the_members_taken_are_read_from_their_part_only(self):
        text = link_map([(f"{LIB}/libstdc++.a", "cow-stdexcept.o")], [f"{LIB}/crt2u.o"])
        self.assertEqual(check_components.taken_files(text),
                         {f"{LIB}/libstdc++.a": {"cow-stdexcept.o"}, f"{LIB}/crt2u.o": set()})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
