// The seam between the tool's logic and the operating system.
//
// Everything above this interface is portable C++ and is unit-tested on Linux
// against a fake; the one real implementation (src/win32/) is the only code
// that talks to Win32. All text crossing the seam is UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netsh_output.hpp"

namespace ssip {

// Where duplicate address detection stands for an address (the system's
// IP_DAD_STATE). Only a preferred address is in use; a tentative one is
// still being checked, and a duplicate one was found on another device.
enum class DadState {
    invalid,
    tentative,
    duplicate,
    deprecated,
    preferred,
};

// One IPv4 address of an adapter, as the system lists it.
struct Ipv4Address {
    std::string address;         // dotted decimal
    unsigned prefix_length = 0;  // of its on-link prefix: 24 for a mask of 255.255.255.0
    DadState dad_state = DadState::preferred;
};

// The IPv4 configuration Windows keeps for an adapter and applies whenever
// its link comes up (what netsh writes): DHCP, or static addresses each with
// its mask, in the order stored. It can differ from what the adapter has
// now, and on an adapter without link it is all there is to judge.
struct StoredIpv4 {
    bool dhcp = false;
    std::vector<std::string> addresses;  // dotted decimal, as stored
    std::vector<std::string> masks;      // likewise, one for each address
    // Each value that is not of the type and size netsh writes, named with
    // what it is instead ("EnableDHCP of type REG_SZ", "EnableDHCP of 8
    // bytes"), in the order EnableDHCP, IPAddress, SubnetMask. What such a
    // value holds is not read: it leaves dhcp false, or its list empty.
    // Whoever wrote it, it was not netsh, so the configuration is neither
    // what a run stores nor what an undo does.
    std::vector<std::string> unexpected;
};

// One network adapter as the system lists it: what the scan needs of it.
struct AdapterEntry {
    std::string name;                // friendly name
    std::optional<std::string> mac;  // format_mac()'s text; absent when the adapter has none
    std::vector<Ipv4Address> ipv4;   // its unicast IPv4 addresses, in the system's order
    // The interface's locally unique identifier: the same adapter in a
    // later listing, whatever it is called by then.
    std::uint64_t luid = 0;
    bool connected = false;     // its operational status is up
    bool dhcp_enabled = false;  // DHCP for IPv4 is on
    // Its stored configuration; nullopt when the system keeps none for it
    // (no key, or one of its values missing), or when it was not asked for
    // (AdapterDetails). A listing reads it only for the adapters with the
    // target hardware address, the only ones judged.
    std::optional<StoredIpv4> stored;
};

// What a listing or a look asks the system for about an adapter beyond its
// name, hardware address, LUID and link state, so that each request asks
// only for what it reads: every part costs calls to the system.
struct AdapterDetails {
    // Its unicast IPv4 addresses (a look asks GetUnicastIpAddressTable for
    // them; a listing has them in its one answer, and skips only reading
    // them out).
    bool ipv4 = true;
    // Its stored configuration (the registry; a listing reads it for the
    // matches only). A look takes the DHCP flag from it, so without it a
    // look reports DHCP off.
    bool stored = true;

    bool operator==(const AdapterDetails&) const = default;
};

// What the look just before a run's netsh asks: the name netsh gets and the
// hardware address that says it is still the match.
inline constexpr AdapterDetails identity_only{false, false};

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

// A time in UTC, to the millisecond.
struct UtcTime {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;  // 0 to 999
};

// A log file, open for appending.
class LogFile {
  public:
    virtual ~LogFile() = default;
    // Appends `record` at the end of the file with one write, so that runs
    // writing at the same time never interleave. nullopt when all of it was
    // written; otherwise the system's description of why not.
    virtual std::optional<std::string> append(std::string_view record) = 0;
};

// How long a log held by another process is waited for.
inline constexpr unsigned log_retry_ms = 10000;

// What became of the permissions of a log that was there, when they let
// anyone in but SYSTEM, the Administrators and the tool's user (who may
// then hold it open against the runs, or lock it). Both empty when they
// did not.
struct LogPermissions {
    // Whom else they let in ("S-1-5-32-545, S-1-1-0", ...); empty when
    // they could not be read (`problem` then says why).
    std::string others;
    // Why they were not made those of a new log; empty when they were.
    std::string problem;
};

// What became of opening a log file.
struct LogOpening {
    enum class Kind {
        opened,
        failed,         // description: the system's words
        held,           // another process held it for all of log_retry_ms; description: the
                        // system's words
        reparse_point,  // a symbolic link, a junction or another reparse point
        not_a_file,     // description: what it is instead (a directory, a device, ...)
        not_a_path,     // made absolute, no path to a file; description: log_path_problem()
        redirected,     // a link or junction along the path; description: where it led
    };
    Kind kind = Kind::opened;
    std::string description;
    std::unique_ptr<LogFile> file;  // when opened
    LogPermissions permissions;     // when opened or held
};

class Platform {
  public:
    virtual ~Platform() = default;

    // The complete adapter list in the order the system reports it, with
    // `details` of each. Throws Failure when the list cannot be obtained.
    virtual std::vector<AdapterEntry> list_adapters(const AdapterDetails& details) = 0;

    // The one adapter with `luid` as it is now, asked for that adapter alone
    // (not a whole listing): its name, hardware address, link state and
    // `details`. nullopt when the system no longer has it. Throws Failure
    // when the system cannot answer.
    virtual std::optional<AdapterEntry> adapter_by_luid(std::uint64_t luid,
                                                        const AdapterDetails& details) = 0;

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

    // Opens the file at `path` (which log_path_problem() takes) for
    // appending, made when it is not there with permissions for SYSTEM, the
    // Administrators and the tool's own user only; an existing file that
    // lets anyone else in is given those permissions (also when it is
    // held). While another process holds the file in a way that keeps the
    // tool out (a sharing or lock violation), the open and each append are
    // tried again, for up to log_retry_ms. The file itself is opened, never
    // what a reparse point at `path` or a link or junction along it leads
    // to.
    virtual LogOpening open_log(const std::string& path) = 0;

    // The time now, in UTC.
    virtual UtcTime utc_time() = 0;

    // This computer's name (its DNS host name). Throws Failure when the
    // system cannot say.
    virtual std::string computer_name() = 0;

    // This process's identifier.
    virtual std::uint32_t process_id() = 0;

    // Milliseconds since some fixed moment, never going back: for the
    // bounds of the waits below.
    virtual std::uint64_t monotonic_ms() = 0;
    // Waits `milliseconds` before the run goes on.
    virtual void pause_ms(unsigned milliseconds) = 0;
};

// The real operating system. Only available in the Windows build.
Platform& system_platform();

}  // namespace ssip
