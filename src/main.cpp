// set-static-ip: gives the adapter with the built-in hardware address its
// built-in static IPv4 address by running netsh. Its arguments can only ask
// for help (/?), the version (--version), a dry run (--dry-run) and a log
// (--log FILE); installers' switches are ignored, and any other argument is
// refused (src/command_line.hpp).
//
// Exit status: 0 when every adapter was seen and netsh took every change (and
// after help, the version and a dry run); 1 when netsh refused the change for
// some adapter (what it said is on standard error); 101 when the run had to
// stop, with the reason on standard error; 160 when an argument was not
// understood, and nothing was done.
//
// wmain (linked with -municode): the C run-time splits the command line into
// UTF-16 arguments, so no argument is lost to a code page, and no other DLL
// is needed for it.

#include <new>
#include <string>
#include <vector>

#include "platform.hpp"
#include "run_tool.hpp"
#include "win32/redirection_trust.hpp"
#include "win32/system_dlls.hpp"
#include "win32/wide_text.hpp"

int wmain(int argc, wchar_t* argv[]) {
    ssip::win32::load_dlls_from_system_directory_only();
    // Junctions that users made are not followed from here on, where
    // Windows can do that; where it cannot, the run goes on as before.
    ssip::win32::enforce_redirection_trust();
    ssip::Platform& platform = ssip::system_platform();
    std::vector<std::string> args;
    try {
        for (int i = 1; i < argc; ++i) {
            args.push_back(ssip::win32::narrow_lossy(argv[i]));
        }
    } catch (const std::bad_alloc&) {
        // The arguments may have asked for help: without them, nothing runs.
        return ssip::stop_run(platform, "out of memory");
    }
    return ssip::run_tool(platform, args);
}
