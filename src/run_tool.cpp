#include "run_tool.hpp"

#include <exception>
#include <new>

#include "adapter_scan.hpp"
#include "command_line.hpp"
#include "dry_run.hpp"
#include "failure.hpp"
#include "standard_output.hpp"
#include "usage.hpp"

namespace ssip {

namespace {

int run_request(Platform& platform, Request request) {
    switch (request) {
        case Request::help:
            print_stdout(platform, help_text());
            return exit_success;
        case Request::version:
            print_stdout(platform, version_line());
            return exit_success;
        case Request::dry_run:
            run_dry(platform);
            return exit_success;
        case Request::run:
            break;
    }
    return run_scan(platform) ? exit_success : exit_netsh_failed;
}

}  // namespace

int run_tool(Platform& platform, const std::vector<std::string>& args) noexcept {
    try {
        return run_request(platform, read_command_line(args));
    } catch (const Failure& failure) {
        return stop_run(platform, failure.what());
    } catch (const std::bad_alloc&) {
        return stop_run(platform, "out of memory");
    } catch (const std::exception& error) {
        return stop_run(platform, "unexpected error: ", error.what());
    } catch (...) {
        return stop_run(platform, "unexpected error");
    }
}

// Even the diagnostic may find no memory; the status still tells, so
// nothing leaves this function.
int stop_run(Platform& platform, std::string_view what, std::string_view detail) noexcept {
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

}  // namespace ssip
