// set-static-ip: gives the adapter with the built-in hardware address its
// built-in static IPv4 address by running netsh. Takes no arguments.
//
// Exit status: 0 when every adapter was seen and netsh took every change; 1
// when netsh refused the change for some adapter (what it said is on
// standard error); 101 when the run had to stop, with the reason on standard
// error.

#include "platform.hpp"
#include "run_tool.hpp"
#include "win32/system_dlls.hpp"

int main() {
    ssip::win32::load_dlls_from_system_directory_only();
    return ssip::run_tool(ssip::system_platform());
}
