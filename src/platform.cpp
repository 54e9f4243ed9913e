// The Win32 side of the platform seam. This is the only file that includes
// <windows.h>; everything it hands back is UTF-8.
//
// Ownership: every kernel handle lives in a UniqueHandle, and every failure
// leaves by throwing Failure, so unwinding closes whatever was made so far.

// Order matters here, so each header is a block of its own: winsock2.h must
// precede windows.h, and both must precede the IP Helper headers.
#include <winsock2.h>

#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <netioapi.h>

#include <cstring>
#include <cwchar>
#include <utility>

#include "adapter_scan.hpp"
#include "failure.hpp"
#include "netsh_command.hpp"
#include "platform.hpp"
#include "text.hpp"

namespace ssip {

namespace {

// ---- Text at the boundary ---------------------------------------------------

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

std::wstring widen(std::string_view text) {
    const std::u16string wide = utf8_to_utf16(text);
    return std::wstring(wide.begin(), wide.end());
}

std::optional<std::string> narrow(const wchar_t* text, std::size_t length) {
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// The system's message for a Win32 error code, e.g.
// "Access is denied. (Win32 error 5)". The one place FormatMessageW is used.
std::string describe_error(DWORD code) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text;
    if (length != 0 && message != nullptr) {
        text = narrow(message, length).value_or("");
    }
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "Unknown error";
    }
    return text + " (Win32 error " + std::to_string(code) + ")";
}

[[noreturn]] void fail_launch(DWORD code) {
    throw Failure(std::string(launch_failure_prefix) + describe_error(code));
}

// ---- Handles ----------------------------------------------------------------

// Sole owner of one kernel handle. Both null and INVALID_HANDLE_VALUE mean
// "none", since Win32 uses either depending on the function.
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.handle_, nullptr));
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = nullptr) {
        if (*this) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }

  private:
    HANDLE handle_ = nullptr;
};

// ---- Standard streams -------------------------------------------------------

// Console pieces are cut at this many bytes of UTF-8.
constexpr std::size_t console_piece_bytes = 4096;

WriteResult write_result_for(DWORD code) {
    if (code == ERROR_INVALID_HANDLE) {
        return {WriteResult::Kind::invalid_handle, describe_error(code)};
    }
    return {WriteResult::Kind::failed, describe_error(code)};
}

WriteResult write_to(DWORD which, std::string_view text) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr) {
        return {WriteResult::Kind::no_handle, {}};
    }
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console takes UTF-16; writing the UTF-8 bytes would show
        // non-ASCII names in the console's code page.
        for (const std::string_view piece : utf8_pieces(text, console_piece_bytes)) {
            const std::wstring wide = widen(piece);
            std::size_t done = 0;
            while (done < wide.size()) {
                DWORD written = 0;
                if (!WriteConsoleW(handle, wide.data() + done,
                                   static_cast<DWORD>(wide.size() - done), &written, nullptr)) {
                    return write_result_for(GetLastError());
                }
                if (written == 0) {
                    return {WriteResult::Kind::failed, "the console accepted no text"};
                }
                done += written;
            }
        }
        return {};
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
            return write_result_for(GetLastError());
        }
        if (written == 0) {
            return {WriteResult::Kind::failed, "the output accepted no bytes"};
        }
        text.remove_prefix(written);
    }
    return {};
}

// ---- Directories and files --------------------------------------------------

// Calls `fill(buffer, capacity)`, a Win32 function that answers the length it
// wrote, or the capacity it needs when the buffer is too small, or 0 on
// failure; grows the buffer until the text fits.
template <typename Fill>
std::optional<std::string> wide_query(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD answer = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (answer == 0) {
            return std::nullopt;
        }
        if (answer < buffer.size()) {
            return narrow(buffer.data(), answer);
        }
        buffer.resize(answer + 1);
    }
}

std::optional<std::string> module_directory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        // Truncated: the answer equals the capacity.
        buffer.resize(buffer.size() * 2);
    }
    const std::size_t slash = buffer.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return std::nullopt;
    }
    // Keep the separator for a drive root, "C:\".
    const std::size_t keep = (slash == 2 && buffer[1] == L':') ? slash + 1 : slash;
    return narrow(buffer.data(), keep);
}

// ---- Adapter list -----------------------------------------------------------

std::array<std::uint8_t, 4> ipv4_bytes(const sockaddr* address) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &in->sin_addr, 4);
    return bytes;
}

std::uint32_t to_host(const std::array<std::uint8_t, 4>& bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::array<std::uint8_t, 4> from_host(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::uint32_t prefix_mask(unsigned length) {
    return length == 0 ? 0 : (length >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> length));
}

Ipv4Unicast ipv4_unicast(const IP_ADAPTER_ADDRESSES& adapter,
                         const IP_ADAPTER_UNICAST_ADDRESS& unicast) {
    Ipv4Unicast entry;
    entry.address = ipv4_bytes(unicast.Address.lpSockaddr);
    const std::uint32_t mask = prefix_mask(unicast.OnLinkPrefixLength);
    entry.mask = from_host(mask);
    const std::uint32_t address = to_host(entry.address);
    // The broadcast address is known only when the prefix list holds this
    // address's subnet.
    for (const IP_ADAPTER_PREFIX* prefix = adapter.FirstPrefix; prefix; prefix = prefix->Next) {
        if (prefix->Address.lpSockaddr == nullptr ||
            prefix->Address.lpSockaddr->sa_family != AF_INET ||
            prefix->PrefixLength != unicast.OnLinkPrefixLength || prefix->PrefixLength >= 32) {
            continue;
        }
        if ((to_host(ipv4_bytes(prefix->Address.lpSockaddr)) & mask) == (address & mask)) {
            entry.broadcast = from_host(address | ~mask);
            break;
        }
    }
    return entry;
}

AdapterEntry adapter_entry(const IP_ADAPTER_ADDRESSES& adapter) {
    AdapterEntry entry;

    std::optional<std::string> name =
        narrow(adapter.FriendlyName, std::wcslen(adapter.FriendlyName));
    if (!name) {
        fail_listing_invalid_name();
    }
    entry.name = std::move(*name);

    NET_IFINDEX index = 0;
    const NETIO_STATUS status = ConvertInterfaceLuidToIndex(&adapter.Luid, &index);
    if (status != NO_ERROR) {
        fail_listing("ConvertInterfaceLuidToIndex", static_cast<std::uint32_t>(status));
    }
    entry.index = index;

    entry.mac = format_mac(adapter.PhysicalAddress, adapter.PhysicalAddressLength);

    for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter.FirstUnicastAddress; unicast;
         unicast = unicast->Next) {
        const sockaddr* address = unicast->Address.lpSockaddr;
        if (address == nullptr) {
            continue;
        }
        if (address->sa_family == AF_INET) {
            entry.ipv4.push_back(ipv4_unicast(adapter, *unicast));
        } else if (address->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
            std::array<std::uint8_t, 16> bytes{};
            std::memcpy(bytes.data(), &in6->sin6_addr, 16);
            entry.ipv6.push_back(bytes);
        }
    }
    return entry;
}

// ---- Child process ----------------------------------------------------------

SECURITY_ATTRIBUTES inheritable() {
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

struct CapturePipe {
    UniqueHandle ours;   // read end: overlapped, not inheritable
    UniqueHandle child;  // write end: synchronous, inheritable
};

constexpr DWORD pipe_buffer_bytes = 64 * 1024;
constexpr int pipe_name_attempts = 10;

// An anonymous pipe cannot be read with overlapped I/O, so each capture
// pipe is a named pipe with a name unique within this process. A name taken
// by someone else answers ERROR_ACCESS_DENIED (FILE_FLAG_FIRST_PIPE_INSTANCE),
// and the next counter value is tried.
CapturePipe make_capture_pipe() {
    static unsigned counter = 0;
    CapturePipe pipe;
    std::wstring name;
    for (int attempt = 1;; ++attempt) {
        name = L"\\\\.\\pipe\\__set_static_ip_pipe__." + std::to_wstring(GetCurrentProcessId()) +
               L"." + std::to_wstring(counter++);
        pipe.ours.reset(CreateNamedPipeW(
            name.c_str(),
            PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            pipe_buffer_bytes, pipe_buffer_bytes, 0, nullptr));
        if (pipe.ours) {
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED || attempt == pipe_name_attempts) {
            fail_launch(error);
        }
    }
    SECURITY_ATTRIBUTES attributes = inheritable();
    pipe.child.reset(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, &attributes, OPEN_EXISTING, 0, nullptr));
    if (!pipe.child) {
        fail_launch(GetLastError());
    }
    return pipe;
}

bool is_end_of_pipe(DWORD error) {
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF;
}

// One pipe read with overlapped I/O. What is read is thrown away: the
// output of netsh is never looked at, so one buffer per pipe is reused.
class PipeReader {
  public:
    explicit PipeReader(UniqueHandle pipe) : pipe_(std::move(pipe)) {
        event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event_) {
            fail_launch(GetLastError());
        }
        start_read();
    }
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // The kernel writes into buffer_ and overlapped_ until a pending read
    // has completed, so it is cancelled and awaited before they go away.
    ~PipeReader() {
        if (pending_) {
            CancelIo(pipe_.get());
            DWORD ignored = 0;
            GetOverlappedResult(pipe_.get(), &overlapped_, &ignored, TRUE);
        }
    }

    bool ended() const { return !pending_; }
    HANDLE event() const { return event_.get(); }

    // Called once the event is signalled: collects the completed read and
    // starts the next one, or marks the end of the pipe.
    void complete() {
        DWORD count = 0;
        const BOOL ok = GetOverlappedResult(pipe_.get(), &overlapped_, &count, FALSE);
        pending_ = false;
        if (!ok) {
            const DWORD error = GetLastError();
            if (is_end_of_pipe(error)) {
                return;
            }
            fail_launch(error);
        }
        if (count == 0) {
            return;
        }
        start_read();
    }

  private:
    void start_read() {
        overlapped_ = OVERLAPPED{};
        overlapped_.hEvent = event_.get();
        // Whether the read completes at once or later, the event is set and
        // complete() picks the result up, so both take the same road.
        if (!ReadFile(pipe_.get(), buffer_, sizeof buffer_, nullptr, &overlapped_)) {
            const DWORD error = GetLastError();
            if (is_end_of_pipe(error)) {
                return;
            }
            if (error != ERROR_IO_PENDING) {
                fail_launch(error);
            }
        }
        pending_ = true;
    }

    UniqueHandle pipe_;
    UniqueHandle event_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
    char buffer_[32 * 1024];
};

// Reads both pipes to their end, together, so a child that fills one pipe
// while the other is being read cannot stall.
void drain(UniqueHandle out, UniqueHandle err) {
    PipeReader readers[] = {PipeReader(std::move(out)), PipeReader(std::move(err))};
    while (!readers[0].ended() && !readers[1].ended()) {
        const HANDLE events[] = {readers[0].event(), readers[1].event()};
        const DWORD which = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0 || which == WAIT_OBJECT_0 + 1) {
            readers[which - WAIT_OBJECT_0].complete();
        } else {
            fail_launch(which == WAIT_FAILED ? GetLastError() : ERROR_GEN_FAILURE);
        }
    }
    for (PipeReader& reader : readers) {
        while (!reader.ended()) {
            if (WaitForSingleObject(reader.event(), INFINITE) != WAIT_OBJECT_0) {
                fail_launch(GetLastError());
            }
            reader.complete();
        }
    }
}

// ---- The platform -----------------------------------------------------------

class SystemPlatform final : public Platform {
  public:
    std::vector<AdapterEntry> list_adapters() override {
        const QueryBuffer buffer = query_adapters([](void* data, std::uint32_t& size) {
            ULONG length = size;
            const ULONG answer =
                GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr,
                                     static_cast<IP_ADAPTER_ADDRESSES*>(data), &length);
            size = length;
            return static_cast<std::uint32_t>(answer);
        });
        std::vector<AdapterEntry> adapters;
        for (auto* adapter = static_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
             adapter = adapter->Next) {
            adapters.push_back(adapter_entry(*adapter));
        }
        return adapters;
    }

    WriteResult write_stdout(std::string_view text) override {
        return write_to(STD_OUTPUT_HANDLE, text);
    }

    std::optional<std::string> own_directory() override { return module_directory(); }

    std::optional<std::string> system_directory() override {
        return wide_query(
            [](wchar_t* buffer, DWORD capacity) { return GetSystemDirectoryW(buffer, capacity); });
    }

    std::optional<std::string> windows_directory() override {
        return wide_query(
            [](wchar_t* buffer, DWORD capacity) { return GetWindowsDirectoryW(buffer, capacity); });
    }

    std::optional<std::string> path_variable() override {
        SetLastError(ERROR_SUCCESS);
        const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
        if (needed == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        return wide_query([](wchar_t* buffer, DWORD capacity) {
            return GetEnvironmentVariableW(L"PATH", buffer, capacity);
        });
    }

    std::optional<std::string> full_path(const std::string& path) override {
        const std::wstring wide = widen(path);
        return wide_query([&](wchar_t* buffer, DWORD capacity) {
            return GetFullPathNameW(wide.c_str(), capacity, buffer, nullptr);
        });
    }

    bool exists(const std::string& path) override {
        return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    void run_captured(const std::string& application, const std::string& command_line) override {
        const std::wstring application_w = widen(application);
        std::wstring command_line_w = widen(command_line);  // writable and zero-terminated

        SECURITY_ATTRIBUTES attributes = inheritable();
        UniqueHandle input(CreateFileW(L"\\\\.\\NUL", GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       &attributes, OPEN_EXISTING, 0, nullptr));
        if (!input) {
            fail_launch(GetLastError());
        }
        CapturePipe out = make_capture_pipe();
        CapturePipe err = make_capture_pipe();

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.get();
        startup.hStdOutput = out.child.get();
        startup.hStdError = err.child.get();
        PROCESS_INFORMATION info{};
        const BOOL started =
            CreateProcessW(application_w.c_str(), command_line_w.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info);
        const DWORD start_error = GetLastError();
        // The child has its own copies now (or never will): ours must go, or
        // the pipes would never report their end.
        input.reset();
        out.child.reset();
        err.child.reset();
        if (!started) {
            fail_launch(start_error);
        }
        const UniqueHandle process(info.hProcess);
        const UniqueHandle thread(info.hThread);

        drain(std::move(out.ours), std::move(err.ours));

        if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
            fail_launch(GetLastError());
        }
        DWORD exit_code = 0;
        if (!GetExitCodeProcess(process.get(), &exit_code)) {
            fail_launch(GetLastError());
        }
        // The exit code and the output are deliberately not looked at.
    }
};

}  // namespace

std::unique_ptr<Platform> make_system_platform() {
    return std::make_unique<SystemPlatform>();
}

void write_stderr(std::string_view text) {
    write_to(STD_ERROR_HANDLE, text);
}

}  // namespace ssip
