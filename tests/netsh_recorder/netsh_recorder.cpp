// The netsh recorder: takes the place of netsh.exe, records how it was
// started, and carries out the one command the tool gives netsh.
//
// Copied as netsh.exe into a throwaway Wine prefix's system directory (the
// one place the tool takes netsh from), it shows what the tool asked netsh to
// do and, as netsh does on Windows, does it: it gives the Linux interface of
// the adapter's name (Wine's adapters are the network namespace's
// interfaces, named alike) the address, so a test can see the address land.
// Used by the end-to-end tests, the command line property test, the demo and
// the benchmark; anything else may reuse it through the interface below,
// which is kept stable.
//
// The two commands it carries out, and nothing else (argv as its C run-time
// split the command line):
//
//   netsh interface ipv4 set address name= NAME static ADDRESS MASK
//   netsh interface ipv4 set address name= NAME dhcp
//
// static: the interface NAME's IPv4 addresses are replaced by ADDRESS with
// the prefix length of MASK. dhcp: its IPv4 addresses are taken away (a
// DHCP client would then get a lease; there is no server here). Then, as
// netsh does, it stores what an adapter gets after a restart, under
// HKLM\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\<GUID>,
// the AdapterName that GetAdaptersAddresses lists for the adapter of
// friendly name NAME: EnableDHCP (REG_DWORD) 0, IPAddress and
// SubnetMask (REG_MULTI_SZ) ADDRESS and MASK for static; EnableDHCP 1 and
// "0.0.0.0" in both for dhcp. Wine keeps no such values of its own. Wine runs a Linux program it is
// given by its Unix path, so /bin/sh does the change with ip(8), inside the same namespace, and
// only when that is a named network namespace (as `ip netns add` makes them): never on the
// machine's own interfaces. Wine cannot wait for such a program, so the shell writes a marker file
// last, with ip's messages and status, and the recorder waits for it (at most 10 s).
//
// Environment:
//
//   NETSH_RECORDER_LOG    Path of the log file. Every run appends two JSON
//                         lines to it (UTF-8, one object per line, each line
//                         written by a single append):
//
//     {"event":"start", "pid":N, "time_us":N, "module":"C:\\...\\netsh.exe",
//      "cwd":"C:\\...",
//      "command_line":"...", "command_line_to_argv":["...",...],
//      "wmain_argv":["...",...], "mode":"...", "apply":A, "store":S,
//      "stdin":{"type":T,"console":B,"device_type":N,"nul_device":B,
//               "read":R},
//      "stdout":{"type":T,"console":B}, "stderr":{"type":T,"console":B},
//      "std_handles":[N,N,N], "inheritable_handles":[N,...]}
//     {"event":"exit", "pid":N, "time_us":N, "exit_code":N,
//      "stdout_bytes":N, "stderr_bytes":N, "applied":A, "stored":S,
//      "stored_key":K, "apply_error":E}
//
//                         A is "ADDRESS/PREFIX" as given to the interface,
//                         or "dhcp" (its IPv4 addresses taken away); in
//                         "start": what the mode is to apply. null: the
//                         interface not changed (or not to be). S is
//                         {"EnableDHCP":N,"IPAddress":["..."],
//                         "SubnetMask":["..."]} as stored (in "start": to
//                         be stored), or null: nothing stored (or to be);
//                         K is the key's path under HKEY_LOCAL_MACHINE, or
//                         null. E is null, or why the command was not
//                         carried out (also on standard error, after
//                         "netsh_recorder: ").
//                         T is "disk", "char", "pipe", "unknown" or "none"
//                         (no handle). device_type is the FILE_DEVICE_*
//                         code of the handle's device (-1: none reported);
//                         nul_device is true for a character device of type
//                         FILE_DEVICE_NULL. R is "eof" (a read returned
//                         no bytes at once), "bytes:N" (it returned N bytes),
//                         "error:N" (Win32 error N), "blocked" (no answer
//                         within two seconds) or "not-read" (a console, or
//                         no handle). time_us is the system time in
//                         microseconds; "start" is written before and "exit"
//                         after the behaviour below, so lines from several
//                         runs (and anything else appending to the same
//                         file) show the order of events.
//                         std_handles are the values of the standard input,
//                         output and error handles (0: none);
//                         inheritable_handles the values of every handle of
//                         the process that may be inherited, in increasing
//                         order, as the system's handle table lists them
//                         before the recorder has made any handle of that
//                         kind itself: the handles it inherited (null when
//                         the table cannot be read).
//                         Unset or empty: nothing is logged.
//
//   NETSH_RECORDER_MODE   What to do after logging "start"; a comma-separated
//                         list of steps, done in order (default "ok"). When
//                         the run is to exit 0, the command is then carried
//                         out, as netsh changes the address exactly when it
//                         reports success, unless the last of the steps ok,
//                         flood and noop is noop:
//
//     ok          exit status 0 (the default when no step sets one)
//     noop        exit status 0 and change nothing: a netsh that reports a
//                 success it did not make (any command line is taken)
//     prefix:<n>  apply the address with prefix length n (0 to 32) instead
//                 of the mask's (what is stored keeps the command's mask)
//     stored-prefix:<n>
//                 store the mask of prefix length n (0 to 32) instead of
//                 the command's (the interface gets the command's)
//     store-only  store the configuration and leave the interface as it
//                 is: Windows holding a static address back on an adapter
//                 without link
//     no-store    change the interface and store nothing
//     fail        "netsh_recorder: simulated failure" on standard output and
//                 on standard error, exit status 1
//     flood       4 MiB to standard output and 4 MiB to standard error,
//                 interleaved in 16 KiB writes, exit status 0
//     sleep:<ms>  sleep that many milliseconds
//     exit:<n>    exit status n (decimal, up to 4294967295)
//     out:<text>  <text> to standard output, and err:<text> to standard
//                 error, as bytes: "%XX" is the byte of hexadecimal value
//                 XX (so "%2C" is a comma and "%8E" the OEM byte 0x8E),
//                 any other character of <text> must be ASCII
//
//                         An unknown step is logged ("bad-mode") and makes
//                         the exit status 2.
//
// Exit statuses of its own, when the command was to be carried out and was
// not (the reason on standard error and in "apply_error"); an adapter then
// keeps its addresses, or has lost them when ip failed half-way:
//
//     90   the command line is not one of the commands above (a bad address
//          or mask among it)
//     91   the change could not be made: the shell could not be started, it
//          runs outside a named network namespace, or ip failed (no such
//          interface, ...); or it could not be stored: no adapter of that
//          name is listed, or the registry refused (nothing stored, but the
//          interface may have changed)
//     92   no word from the shell within 10 s
//
// Text in the log is the program's wide strings encoded as UTF-8 and escaped
// for JSON; an unpaired surrogate is written as a \uXXXX escape.

#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>
#include <shellapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- JSON text ---------------------------------------------------------------

void append_escape(std::string& out, unsigned value) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += digits[(value >> shift) & 0xF];
    }
}

// Its own encoder, not the tool's: the log is the evidence of what netsh was
// given, so it must not share a conversion fault with the code under test.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string json_string(std::wstring_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned unit = static_cast<std::uint16_t>(text[i]);
        if (unit == '"' || unit == '\\') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit < 0x20) {
            append_escape(out, unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
                   static_cast<std::uint16_t>(text[i + 1]) >= 0xDC00 &&
                   static_cast<std::uint16_t>(text[i + 1]) <= 0xDFFF) {
            const unsigned low = static_cast<std::uint16_t>(text[++i]);
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_escape(out, unit);  // unpaired: no UTF-8 form
        } else {
            append_utf8(out, unit);
        }
    }
    out += '"';
    return out;
}

std::string json_string_array(int count, const wchar_t* const* items) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        if (i != 0) {
            out += ',';
        }
        out += json_string(items[i] != nullptr ? items[i] : L"");
    }
    out += ']';
    return out;
}

std::string json_bool(bool value) {
    return value ? "true" : "false";
}

// ---- What the process was given ---------------------------------------------

std::wstring module_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring working_directory() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, buffer.data());
    buffer.resize(length < size ? length : 0);
    return buffer;
}

std::uint64_t time_us() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const std::uint64_t ticks =
        (std::uint64_t{now.dwHighDateTime} << 32) | std::uint64_t{now.dwLowDateTime};
    return ticks / 10;  // 100 ns ticks
}

std::string file_type_name(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return "none";
    }
    switch (GetFileType(handle) & ~FILE_TYPE_REMOTE) {
        case FILE_TYPE_DISK:
            return "disk";
        case FILE_TYPE_CHAR:
            return "char";
        case FILE_TYPE_PIPE:
            return "pipe";
        default:
            return "unknown";
    }
}

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The device type the file system reports for a handle (FILE_DEVICE_*), or
// -1 when it reports none. The null device answers FILE_DEVICE_NULL on
// Windows and under Wine (which maps it to /dev/null).
long device_type(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    using QueryVolume = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto query = ntdll == nullptr
                           ? nullptr
                           : reinterpret_cast<QueryVolume>(reinterpret_cast<void*>(
                                 GetProcAddress(ntdll, "NtQueryVolumeInformationFile")));
    if (query == nullptr) {
        return -1;
    }
    struct {
        ULONG device_type;
        ULONG characteristics;
    } info{};
    IO_STATUS_BLOCK status{};
    constexpr int file_fs_device_information = 4;
    if (query(handle, &status, &info, sizeof info, file_fs_device_information) < 0) {
        return -1;
    }
    return static_cast<long>(info.device_type);
}

bool is_nul_device(HANDLE handle) {
    constexpr long file_device_null = 0x15;
    return (GetFileType(handle) & ~FILE_TYPE_REMOTE) == FILE_TYPE_CHAR &&
           device_type(handle) == file_device_null;
}

struct StdinRead {
    HANDLE handle = nullptr;
    DWORD count = 0;
    DWORD error = 0;
    bool ok = false;
    char buffer[256] = {};
};

DWORD WINAPI read_stdin(void* parameter) {
    auto* read = static_cast<StdinRead*>(parameter);
    read->ok = ReadFile(read->handle, read->buffer, sizeof read->buffer, &read->count, nullptr);
    if (!read->ok) {
        read->error = GetLastError();
    }
    return 0;
}

// One read of standard input, given two seconds to answer: a handle that is
// inherited rather than the null device may well block.
std::string stdin_read_result(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || is_console(handle)) {
        return "not-read";
    }
    auto* read = new StdinRead{};
    read->handle = handle;
    const HANDLE thread = CreateThread(nullptr, 0, read_stdin, read, 0, nullptr);
    if (thread == nullptr) {
        delete read;
        return "error:" + std::to_string(GetLastError());
    }
    if (WaitForSingleObject(thread, 2000) != WAIT_OBJECT_0) {
        CloseHandle(thread);
        return "blocked";  // the reader and its buffer are left to the exit
    }
    CloseHandle(thread);
    std::string result;
    if (!read->ok) {
        result = "error:" + std::to_string(read->error);
    } else if (read->count == 0) {
        result = "eof";
    } else {
        result = "bytes:" + std::to_string(read->count);
    }
    delete read;
    return result;
}

// {"type":...,"console":...} plus `more`, which starts with a comma.
std::string stream_json(HANDLE handle, const std::string& more = {}) {
    return "{\"type\":\"" + file_type_name(handle) +
           "\",\"console\":" + json_bool(is_console(handle)) + more + "}";
}

std::wstring environment(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) {
        return {};
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(length < needed ? length : 0);
    return value;
}

std::string handle_value(HANDLE handle) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

// The inheritable handles of this process, from the system's table of all
// handles (SystemExtendedHandleInformation), as a JSON array; "null" when
// the table cannot be read.
std::string inheritable_handles_json() {
    struct Entry {
        void* object;
        ULONG_PTR process_id;
        ULONG_PTR handle;
        ULONG access;
        USHORT creator_back_trace_index;
        USHORT object_type_index;
        ULONG attributes;
        ULONG reserved;
    };
    struct Table {
        ULONG_PTR count;
        ULONG_PTR reserved;
        Entry entries[1];
    };
    using Query = LONG(NTAPI*)(int, void*, ULONG, ULONG*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto query = ntdll == nullptr ? nullptr
                                        : reinterpret_cast<Query>(reinterpret_cast<void*>(
                                              GetProcAddress(ntdll, "NtQuerySystemInformation")));
    if (query == nullptr) {
        return "null";
    }
    constexpr int system_extended_handle_information = 64;
    constexpr LONG status_info_length_mismatch = static_cast<LONG>(0xC0000004);
    constexpr ULONG obj_inherit = 0x2;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(system_extended_handle_information, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
        if (status == status_info_length_mismatch) {
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed + 4096));
            continue;
        }
        if (status < 0) {
            return "null";
        }
        break;
    }
    const auto* table = reinterpret_cast<const Table*>(buffer.data());
    std::vector<ULONG_PTR> found;
    for (ULONG_PTR i = 0; i < table->count; ++i) {
        const Entry& entry = table->entries[i];
        if (entry.process_id == GetCurrentProcessId() && (entry.attributes & obj_inherit) != 0) {
            found.push_back(entry.handle);
        }
    }
    std::sort(found.begin(), found.end());
    std::string out = "[";
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        out += std::to_string(found[i]);
    }
    return out + "]";
}

// ---- The log -----------------------------------------------------------------

void append_log(const std::wstring& path, std::string line) {
    if (path.empty()) {
        return;
    }
    line += '\n';
    // FILE_APPEND_DATA alone: every write goes to the end, also when other
    // processes append to the same file.
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// ---- Behaviour ---------------------------------------------------------------

struct Output {
    std::uint64_t stdout_bytes = 0;
    std::uint64_t stderr_bytes = 0;
};

void write_all(HANDLE handle, const std::string& text, std::uint64_t& counter) {
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       nullptr) ||
            written == 0) {
            return;
        }
        done += written;
        counter += written;
    }
}

// The bytes of an out:/err: step's text ("%XX" escapes decoded).
std::string step_bytes(std::wstring_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size()) {
            bytes += static_cast<char>(
                std::wcstoul(std::wstring(text.substr(i + 1, 2)).c_str(), nullptr, 16));
            i += 2;
        } else {
            bytes += static_cast<char>(text[i]);
        }
    }
    return bytes;
}

std::vector<std::wstring> split_steps(const std::wstring& mode) {
    std::vector<std::wstring> steps;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = mode.find(L',', start);
        const std::wstring step = mode.substr(start, comma - start);
        if (!step.empty()) {
            steps.push_back(step);
        }
        if (comma == std::wstring::npos) {
            return steps;
        }
        start = comma + 1;
    }
}

// ---- Carrying out the command -----------------------------------------------

constexpr DWORD status_not_the_command = 90;
constexpr DWORD status_not_applied = 91;
constexpr DWORD status_no_word = 92;
constexpr DWORD shell_wait_ms = 10000;

struct Change {
    std::wstring interface_name;
    bool dhcp = false;
    // What the interface gets: "ADDRESS/PREFIX", as ip takes it; empty for
    // dhcp, which only takes the interface's IPv4 addresses away.
    std::wstring address;
    // What is stored for the adapter: for dhcp, "0.0.0.0" in both, as
    // netsh stores it.
    std::wstring stored_address;
    std::wstring stored_mask;
};

struct ApplyError {
    DWORD status = 0;
    std::wstring why;
};

// UTF-8 text (what Wine names Unix files in, under a UTF-8 locale) as UTF-16.
std::wstring from_utf8(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string to_utf8(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                        length, nullptr, nullptr);
    return bytes;
}

// The four bytes of a dotted decimal address, or false.
bool dotted_quad(std::wstring_view text, unsigned (&bytes)[4]) {
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i != 0) {
            if (at >= text.size() || text[at] != L'.') {
                return false;
            }
            ++at;
        }
        const std::size_t first = at;
        unsigned value = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && at - first < 3) {
            value = value * 10 + static_cast<unsigned>(text[at] - L'0');
            ++at;
        }
        if (at == first || value > 255) {
            return false;
        }
        bytes[i] = value;
    }
    return at == text.size();
}

// The prefix length of a mask of contiguous one bits, or -1.
int prefix_length(std::wstring_view mask) {
    unsigned bytes[4];
    if (!dotted_quad(mask, bytes)) {
        return -1;
    }
    const std::uint32_t bits = (bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
    int length = 0;
    while (length < 32 && (bits & (0x80000000U >> length)) != 0) {
        ++length;
    }
    const std::uint32_t ones = length == 0 ? 0 : 0xFFFFFFFFU << (32 - length);
    return bits == ones ? length : -1;
}

// The dotted decimal mask of a prefix length (0 to 32).
std::wstring mask_text(int prefix) {
    const std::uint32_t bits = prefix == 0 ? 0 : 0xFFFFFFFFU << (32 - prefix);
    return std::to_wstring(bits >> 24) + L"." + std::to_wstring((bits >> 16) & 0xFF) + L"." +
           std::to_wstring((bits >> 8) & 0xFF) + L"." + std::to_wstring(bits & 0xFF);
}

// The change that `argv` asks for, or why it is not one of the two commands
// netsh is given. `prefix` (when not -1) stands for the mask's prefix length
// on the interface, `stored_prefix` (when not -1) for the stored mask's.
bool parse_command(int argc, wchar_t** argv, int prefix, int stored_prefix, Change& change,
                   ApplyError& error) {
    static constexpr const wchar_t* words[] = {L"interface", L"ipv4", L"set", L"address", L"name="};
    error.status = status_not_the_command;
    if (argc != 8 && argc != 10) {
        error.why = L"not a set address command: " + std::to_wstring(argc - 1) +
                    L" arguments, not 7 (dhcp) or 9 (static)";
        return false;
    }
    for (int i = 0; i < 5; ++i) {
        if (std::wcscmp(argv[i + 1], words[i]) != 0) {
            error.why = L"not a set address command: argument " + std::to_wstring(i + 1) +
                        L" is \"" + argv[i + 1] + L"\", not \"" + words[i] + L"\"";
            return false;
        }
    }
    const wchar_t* const kind = argc == 8 ? L"dhcp" : L"static";
    if (std::wcscmp(argv[7], kind) != 0) {
        error.why = L"not a set address command: argument 7 is \"" + std::wstring(argv[7]) +
                    L"\", not \"" + kind + L"\"";
        return false;
    }
    if (argv[6][0] == L'\0') {
        error.why = L"no adapter name";
        return false;
    }
    change.interface_name = argv[6];
    if (argc == 8) {
        change.dhcp = true;
        change.stored_address = change.stored_mask = L"0.0.0.0";
        return true;
    }
    unsigned bytes[4];
    if (!dotted_quad(argv[8], bytes)) {
        error.why = L"a bad address: \"" + std::wstring(argv[8]) + L"\"";
        return false;
    }
    const int mask_prefix = prefix_length(argv[9]);
    if (mask_prefix < 0) {
        error.why = L"a bad mask: \"" + std::wstring(argv[9]) + L"\"";
        return false;
    }
    change.address =
        std::wstring(argv[8]) + L"/" + std::to_wstring(prefix >= 0 ? prefix : mask_prefix);
    change.stored_address = argv[8];
    change.stored_mask = stored_prefix >= 0 ? mask_text(stored_prefix) : std::wstring(argv[9]);
    return true;
}

// `argument` as a C run-time's start-up (Wine's, for a Linux program) reads
// it back: in double quotes when it holds a space, a tab or a double quote,
// or is empty; a double quote, and the backslashes before it, escaped.
std::wstring quoted(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        out += c;
        backslashes = 0;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// The Unix name Wine gives a Windows path (its own export of kernel32), or
// empty.
std::string unix_path(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const auto to_unix = kernel32 == nullptr
                             ? nullptr
                             : reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
                                   GetProcAddress(kernel32, "wine_get_unix_file_name")));
    char* name = to_unix != nullptr ? to_unix(path.c_str()) : nullptr;
    if (name == nullptr) {
        return {};
    }
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

std::wstring temp_directory() {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    buffer.resize(length < buffer.size() ? length : 0);
    return buffer;
}

// The shell's script. PATH is its own: Wine hands a Linux program the
// Windows side's PATH (WINEPATH among it). Only inside a named network
// namespace (one a test made): run anywhere else, the recorder must not
// touch the machine's own interfaces. ip's words and its status go to a
// file that is renamed to the marker last, so the marker is complete once
// it is there. "replace", not "add": runs started at once each flush and
// set the same address, in any order. An empty address (dhcp) only
// flushes: there is no DHCP server to give a lease.
constexpr wchar_t shell_script[] =
    L"PATH=/usr/sbin:/usr/bin:/sbin:/bin; "
    L"{ [ -n \"$(ip netns identify)\" ] || "
    L"{ echo 'not inside a named network namespace: leaves this machine alone'; false; } && "
    L"ip -4 addr flush dev \"$1\" && { [ -z \"$2\" ] || ip -4 addr replace \"$2\" dev \"$1\"; "
    L"}; } >\"$3.tmp\" 2>&1; "
    L"echo \"status $?\" >>\"$3.tmp\"; mv \"$3.tmp\" \"$3\"";

// Gives the interface the change's address (or, for dhcp, takes its IPv4
// addresses away), through /bin/sh and ip.
bool apply_change(const Change& change, ApplyError& error) {
    error.status = status_not_applied;
    const std::wstring temp = temp_directory();
    const std::wstring marker = temp + L"netsh-recorder-" + std::to_wstring(GetCurrentProcessId()) +
                                L"-" + std::to_wstring(time_us()) + L".done";
    const std::wstring marker_unix = from_utf8(unix_path(marker));
    if (temp.empty() || marker_unix.empty()) {
        error.why = L"no Unix name for the marker file " + marker;
        return false;
    }
    const std::wstring tmp = marker + L".tmp";
    std::wstring command_line = L"/bin/sh -c " + quoted(shell_script) + L" sh " +
                                quoted(change.interface_name) + L" " + quoted(change.address) +
                                L" " + quoted(marker_unix);
    // The shell's standard streams on the null device, not on this process's
    // own (the tool's capture pipes, which must end when the recorder does).
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    const HANDLE nul =
        CreateFileW(L"\\\\.\\NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessW(L"Z:\\bin\\sh", command_line.data(), nullptr, nullptr,
                                        FALSE, 0, nullptr, nullptr, &startup, &info);
    const DWORD start_error = GetLastError();
    if (nul != INVALID_HANDLE_VALUE) {
        CloseHandle(nul);
    }
    if (!started) {
        error.why = L"starting /bin/sh failed with error " + std::to_wstring(start_error);
        return false;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    const DWORD begun = GetTickCount();
    while (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - begun > shell_wait_ms) {
            error.status = status_no_word;
            error.why = L"no word from /bin/sh within " + std::to_wstring(shell_wait_ms / 1000) +
                        L" s (its marker " + marker_unix + L" never came)";
            DeleteFileW(tmp.c_str());
            return false;
        }
        Sleep(5);
    }
    std::string said;
    const HANDLE file = CreateFileW(marker.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD count = 0;
        while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count != 0) {
            said.append(buffer, count);
        }
        CloseHandle(file);
    }
    DeleteFileW(marker.c_str());
    while (!said.empty() && said.back() == '\n') {
        said.pop_back();
    }
    const std::size_t last = said.rfind('\n');
    const std::string status = said.substr(last == std::string::npos ? 0 : last + 1);
    if (status == "status 0") {
        return true;
    }
    for (char& c : said) {
        c = c == '\n' ? ' ' : c;
    }
    error.why = L"no change to interface \"" + change.interface_name + L"\": " + from_utf8(said);
    return false;
}

// Where Windows keeps an adapter's IPv4 configuration, under
// HKEY_LOCAL_MACHINE, followed by the adapter's AdapterName.
constexpr wchar_t interfaces_key[] =
    L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";

// The AdapterName (the GUID text, in braces) of the adapter whose friendly
// name is `name`, as GetAdaptersAddresses lists it; empty when none is.
std::wstring adapter_name_of(const std::wstring& name) {
    ULONG size = 15000;
    std::vector<unsigned char> buffer;
    ULONG answer = ERROR_BUFFER_OVERFLOW;
    for (int tries = 0; tries < 4 && answer == ERROR_BUFFER_OVERFLOW; ++tries) {
        buffer.resize(size);
        answer = GetAdaptersAddresses(
            AF_UNSPEC,
            GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (answer != ERROR_SUCCESS) {
        return {};
    }
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
         adapter = adapter->Next) {
        if (adapter->FriendlyName != nullptr && name == adapter->FriendlyName &&
            adapter->AdapterName != nullptr) {
            // A GUID's text is ASCII.
            const std::string text = adapter->AdapterName;
            return std::wstring(text.begin(), text.end());
        }
    }
    return {};
}

// A REG_MULTI_SZ of one string.
bool set_multi_string(HKEY key, const wchar_t* value, const std::wstring& text) {
    const std::wstring data = text + L'\0';  // and the terminator of the string itself
    return RegSetValueExW(key, value, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// Stores the change as netsh does: EnableDHCP, IPAddress and SubnetMask
// under the adapter's key. Wine keeps no such values of its own. `stored_key`
// is the key's path under HKEY_LOCAL_MACHINE.
bool store_change(const Change& change, std::wstring& stored_key, ApplyError& error) {
    error.status = status_not_applied;
    const std::wstring adapter = adapter_name_of(change.interface_name);
    if (adapter.empty()) {
        error.why = L"nothing stored: no adapter \"" + change.interface_name + L"\" is listed";
        return false;
    }
    const std::wstring path = interfaces_key + adapter;
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const DWORD enable_dhcp = change.dhcp ? 1 : 0;
        status = RegSetValueExW(key, L"EnableDHCP", 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&enable_dhcp), sizeof enable_dhcp);
        if (status == ERROR_SUCCESS &&
            (!set_multi_string(key, L"IPAddress", change.stored_address) ||
             !set_multi_string(key, L"SubnetMask", change.stored_mask))) {
            status = ERROR_WRITE_FAULT;
        }
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) {
        error.why =
            L"storing under HKLM\\" + path + L" failed with error " + std::to_wstring(status);
        return false;
    }
    stored_key = path;
    return true;
}

// What the interface gets, for the log: "ADDRESS/PREFIX", or "dhcp".
std::string live_json(const Change& change) {
    return json_string(change.dhcp ? L"dhcp" : change.address);
}

// What is stored, for the log, as the values are named.
std::string stored_json(const Change& change) {
    return std::string("{\"EnableDHCP\":") + (change.dhcp ? "1" : "0") + ",\"IPAddress\":[" +
           json_string(change.stored_address) + "],\"SubnetMask\":[" +
           json_string(change.stored_mask) + "]}";
}

// The prefix length of a prefix:<n> or stored-prefix:<n> step.
int prefix_step(const std::wstring& step, std::size_t skip) {
    const unsigned long length = std::wcstoul(step.c_str() + skip, nullptr, 10);
    return length > 32 ? 32 : static_cast<int>(length);
}

}  // namespace

// What the steps of NETSH_RECORDER_MODE come to, before any is done.
struct Plan {
    DWORD exit_code = 0;
    bool apply = true;       // carry the command out when exit_code is 0
    bool live = true;        // on the interface (store-only: not)
    bool store = true;       // in the stored configuration (no-store: not)
    int prefix = -1;         // prefix:<n>, -1 for the mask's
    int stored_prefix = -1;  // stored-prefix:<n>, -1 for the mask's
};

Plan plan_steps(const std::vector<std::wstring>& steps) {
    Plan plan;
    for (const std::wstring& step : steps) {
        if (step == L"ok" || step == L"flood") {
            plan.exit_code = 0;
            plan.apply = true;
        } else if (step == L"noop") {
            plan.exit_code = 0;
            plan.apply = false;
        } else if (step == L"fail") {
            plan.exit_code = 1;
        } else if (step.rfind(L"exit:", 0) == 0) {
            plan.exit_code = static_cast<DWORD>(std::wcstoul(step.c_str() + 5, nullptr, 10));
        } else if (step.rfind(L"prefix:", 0) == 0) {
            plan.prefix = prefix_step(step, 7);
        } else if (step.rfind(L"stored-prefix:", 0) == 0) {
            plan.stored_prefix = prefix_step(step, 14);
        } else if (step == L"store-only") {
            plan.live = false;
        } else if (step == L"no-store") {
            plan.store = false;
        } else if (step.rfind(L"sleep:", 0) != 0 && step.rfind(L"out:", 0) != 0 &&
                   step.rfind(L"err:", 0) != 0) {
            plan.exit_code = 2;  // a bad step
        }
    }
    return plan;
}

int wmain(int argc, wchar_t** argv) {
    const std::wstring log = environment(L"NETSH_RECORDER_LOG");
    const std::wstring mode = environment(L"NETSH_RECORDER_MODE");
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);

    // First, before the recorder opens anything of its own.
    const std::string inherited = inheritable_handles_json();

    const std::vector<std::wstring> steps = split_steps(mode);
    const Plan plan = plan_steps(steps);
    Change change;
    ApplyError apply_error;
    const bool understood =
        parse_command(argc, argv, plan.prefix, plan.stored_prefix, change, apply_error);
    const bool to_apply = plan.exit_code == 0 && plan.apply;
    const bool to_live = to_apply && plan.live;
    const bool to_store = to_apply && plan.store;

    const wchar_t* const command_line = GetCommandLineW();
    int parsed_count = 0;
    wchar_t** parsed = CommandLineToArgvW(command_line, &parsed_count);

    std::string start =
        "{\"event\":\"start\",\"pid\":" + std::to_string(GetCurrentProcessId()) +
        ",\"time_us\":" + std::to_string(time_us()) + ",\"module\":" + json_string(module_path()) +
        ",\"cwd\":" + json_string(working_directory()) +
        ",\"command_line\":" + json_string(command_line) + ",\"command_line_to_argv\":" +
        (parsed != nullptr ? json_string_array(parsed_count, parsed) : "null") +
        ",\"wmain_argv\":" + json_string_array(argc, argv) + ",\"mode\":" + json_string(mode) +
        ",\"apply\":" + (to_live && understood ? live_json(change) : "null") +
        ",\"store\":" + (to_store && understood ? stored_json(change) : "null") + ",\"stdin\":" +
        stream_json(in, ",\"device_type\":" + std::to_string(device_type(in)) +
                            ",\"nul_device\":" + json_bool(is_nul_device(in)) + ",\"read\":\"" +
                            stdin_read_result(in) + "\"") +
        ",\"stdout\":" + stream_json(out) + ",\"stderr\":" + stream_json(err) +
        ",\"std_handles\":[" + handle_value(in) + "," + handle_value(out) + "," +
        handle_value(err) + "],\"inheritable_handles\":" + inherited + "}";
    LocalFree(parsed);
    append_log(log, start);

    Output output;
    for (const std::wstring& step : steps) {
        if (step == L"ok" || step == L"noop" || step.rfind(L"exit:", 0) == 0 ||
            step.rfind(L"prefix:", 0) == 0 || step.rfind(L"stored-prefix:", 0) == 0 ||
            step == L"store-only" || step == L"no-store") {
            // (the plan holds what they set)
        } else if (step == L"fail") {
            const std::string text = "netsh_recorder: simulated failure\r\n";
            write_all(out, text, output.stdout_bytes);
            write_all(err, text, output.stderr_bytes);
        } else if (step == L"flood") {
            const std::string out_block(16 * 1024, 'o');
            const std::string err_block(16 * 1024, 'e');
            for (int i = 0; i < 256; ++i) {
                write_all(out, out_block, output.stdout_bytes);
                write_all(err, err_block, output.stderr_bytes);
            }
        } else if (step.rfind(L"sleep:", 0) == 0) {
            Sleep(static_cast<DWORD>(std::wcstoul(step.c_str() + 6, nullptr, 10)));
        } else if (step.rfind(L"out:", 0) == 0) {
            write_all(out, step_bytes(std::wstring_view(step).substr(4)), output.stdout_bytes);
        } else if (step.rfind(L"err:", 0) == 0) {
            write_all(err, step_bytes(std::wstring_view(step).substr(4)), output.stderr_bytes);
        } else {
            append_log(log, "{\"event\":\"bad-mode\",\"step\":" + json_string(step) + "}");
        }
    }

    DWORD exit_code = plan.exit_code;
    bool applied = false;
    bool stored = false;
    std::wstring stored_key;
    bool failed = false;
    if (to_apply) {
        // The interface first: a name ip knows no interface of is then
        // reported in ip's words, and nothing is stored.
        failed = !understood || (to_live && !(applied = apply_change(change, apply_error))) ||
                 (to_store && !(stored = store_change(change, stored_key, apply_error)));
        if (failed) {
            exit_code = apply_error.status;
            write_all(err, "netsh_recorder: " + to_utf8(apply_error.why) + "\r\n",
                      output.stderr_bytes);
        }
    }

    append_log(log, "{\"event\":\"exit\",\"pid\":" + std::to_string(GetCurrentProcessId()) +
                        ",\"time_us\":" + std::to_string(time_us()) +
                        ",\"exit_code\":" + std::to_string(exit_code) +
                        ",\"stdout_bytes\":" + std::to_string(output.stdout_bytes) +
                        ",\"stderr_bytes\":" + std::to_string(output.stderr_bytes) +
                        ",\"applied\":" + (applied ? live_json(change) : "null") +
                        ",\"stored\":" + (stored ? stored_json(change) : "null") +
                        ",\"stored_key\":" + (stored ? json_string(stored_key) : "null") +
                        ",\"apply_error\":" + (failed ? json_string(apply_error.why) : "null") +
                        "}");
    return static_cast<int>(exit_code);
}
