// set-static-ip: gives the adapter with the built-in hardware address its
// built-in static IPv4 address by running netsh. Takes no arguments.
//
// Exit status: 0 when every adapter was seen; 101 when the run had to stop,
// with the reason on standard error.

#include <new>
#include <string>

#include "adapter_scan.hpp"
#include "failure.hpp"
#include "platform.hpp"

namespace {

constexpr int exit_failure_status = 101;

int fail(const std::string& description) {
    ssip::write_stderr("set-static-ip: " + description + "\n");
    return exit_failure_status;
}

}  // namespace

int main() {
    try {
        const auto platform = ssip::make_system_platform();
        return ssip::run_scan(*platform);
    } catch (const ssip::Failure& failure) {
        return fail(failure.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}
