"""Entry point of the end-to-end tests, as CTest runs them.

    run_e2e.py --tool EXE --recorder EXE --probe EXE --planted-dll DLL --settings JSON
               --template DIR [case ...]

Runs the cases named (unittest names such as test_scan.OneAdapterMatches or
test_scan.OneAdapterMatches.test_announces_and_runs_netsh_once); when none
is named, those in SSIP_E2E_CASES (names separated by spaces), and when that
is unset or empty, all of them. SSIP_E2E_KEEP and SSIP_E2E_WINEDEBUG are the
fixture's (tests/fixture/wine_netns.py).

Exits 77 (which CTest reports as skipped) when this machine cannot make a
network namespace, for example when not run as root; with CI=true that is a
failure instead, since CI must run these tests.
"""

import argparse
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))  # wine_netns, shared with the scripts

import wine_netns  # noqa: E402

SKIPPED = 77


def main():
    parser = argparse.ArgumentParser()
    for name in ("tool", "recorder", "probe", "planted-dll", "settings", "template"):
        parser.add_argument(f"--{name}", required=True)
    options, cases = parser.parse_known_args()

    reason = wine_netns.namespace_unavailable()
    if reason is not None:
        if os.environ.get("CI") == "true":
            print(f"FAILED: the end-to-end tests cannot run: {reason}", flush=True)
            return 1
        print(f"SKIPPED: the end-to-end tests need network namespaces: {reason}", flush=True)
        return SKIPPED

    wine_netns.use_binaries(options.tool, options.recorder, options.probe, options.settings)
    os.environ["SSIP_E2E_TEMPLATE"] = os.path.abspath(options.template)
    os.environ["SSIP_E2E_PLANTED_DLL"] = os.path.abspath(options.planted_dll)

    wine_netns.remove_stale_namespaces()
    wine_netns.make_template_prefix(os.environ["SSIP_E2E_TEMPLATE"])

    # Read once the build is named: it takes the built-in values from it.
    import e2e_case  # noqa: E402

    cases = cases or os.environ.get("SSIP_E2E_CASES", "").split()
    if cases:
        suite = unittest.defaultTestLoader.loadTestsFromNames(cases)
    else:
        suite = unittest.defaultTestLoader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    try:
        result = unittest.TextTestRunner(verbosity=2).run(e2e_case.plan(suite))
    finally:
        e2e_case.close_passed_on()
    if result.skipped and os.environ.get("CI") == "true":
        print(f"FAILED: {len(result.skipped)} end-to-end cases skipped under CI=true", flush=True)
        return 1
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
