// The seam between the tool's logic and the operating system.
//
// Everything above this interface is portable C++ and is unit-tested on Linux
// against a fake; the one real implementation (src/win32/) is the only code
// that talks to Win32. All text crossing the seam is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netsh_output.hpp"

namespace ssip {

// One network adapter as the system lists it: what the scan needs of it.
struct AdapterEntry {
    std::string name;                // friendly name
    std::optional<std::string> mac;  // format_mac()'s text; absent when the adapter has none
};

// What became of a write to standard output. The rules for what to do about
// each outcome live in the scan, not in the platform.
struct WriteResult {
    enum class Kind {
        written,
        no_handle,       // the process has no standard-output handle
        invalid_handle,  // the system answered ERROR_INVALID_HANDLE
        failed,          // any other error; description says which
    };
    Kind kind = Kind::written;
    std::string description;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // The complete adapter list in the order the system reports it.
    // Throws Failure when the list cannot be obtained.
    virtual std::vector<AdapterEntry> list_adapters() = 0;

    virtual WriteResult write_stdout(std::string_view text) = 0;

    // The system directory; nullopt when it cannot be determined.
    virtual std::optional<std::string> system_directory() = 0;
    // True unless the file system has nothing at that path.
    virtual bool exists(const std::string& path) = 0;

    // Starts the program at `application` with `command_line` in
    // `working_directory`, standard input on the null device and both output
    // streams captured (each kept up to output_keep_bytes), drains them and
    // waits for the exit. Throws Failure when any of that cannot be done.
    virtual ChildResult run_captured(const std::string& application,
                                     const std::string& command_line,
                                     const std::string& working_directory) = 0;

    // A child's output as UTF-8, decoded from the code page console programs
    // write in here. A byte that does not decode becomes U+FFFD.
    virtual std::string decode_child_text(std::string_view bytes) = 0;

    // Writes a diagnostic to standard error, ignoring any error: there is
    // nowhere left to report it.
    virtual void write_stderr(std::string_view text) = 0;
};

// The real operating system. Only available in the Windows build.
Platform& system_platform();

}  // namespace ssip
