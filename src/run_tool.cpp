#include "run_tool.hpp"

#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "adapter_scan.hpp"
#include "failure.hpp"

namespace ssip {

namespace {

// Writes "set-static-ip: <what><detail>". Even the diagnostic may find no
// memory; the status still tells, so nothing leaves this function.
int stop(Platform& platform, std::string_view what, std::string_view detail = {}) noexcept {
    try {
        std::string line = "set-static-ip: ";
        line += what;
        line += detail;
        line += '\n';
        platform.write_stderr(line);
    } catch (...) {
        // Nowhere left to report it.
    }
    return exit_stopped;
}

}  // namespace

int run_tool(Platform& platform) noexcept {
    try {
        return run_scan(platform) ? exit_success : exit_netsh_failed;
    } catch (const Failure& failure) {
        return stop(platform, failure.what());
    } catch (const std::bad_alloc&) {
        return stop(platform, "out of memory");
    } catch (const std::exception& error) {
        return stop(platform, "unexpected error: ", error.what());
    } catch (...) {
        return stop(platform, "unexpected error");
    }
}

}  // namespace ssip
