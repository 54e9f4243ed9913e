// set-static-ip: gives the adapter with the built-in hardware address its
// built-in static IPv4 address by running netsh. Its arguments
// (src/command_line.hpp) ask for a run, an undo (DHCP again where a run set
// the address), a check of either, a dry run, help or the version, and with
// them --if-needed, --wait SECONDS and --log FILE; installers' switches are
// ignored, and any other argument is refused.
//
// Exit status: 0 when every adapter was seen and every change (or undo) was
// confirmed (also after help, the version, a dry run, and a check that finds
// nothing to change); 1 when netsh refused a change, a change was not
// confirmed, a match was gone before its netsh, or a check finds something
// a run would change; 101 when the run had to stop,
// with the reason on standard error; 160 when an argument was not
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
