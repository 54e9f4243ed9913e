// The log file of --log, opened so that a link planted where the log goes
// cannot make the tool (which runs as SYSTEM) write anywhere else, and so
// that runs at the same time append whole records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform.hpp"
#include "win32/system_headers.hpp"
#include "win32/unique_handle.hpp"

namespace ssip::win32 {

// The path the system says an open file has (GetFinalPathNameByHandleW's
// answer, "\\?\C:\..." or "\\?\UNC\server\share\...", long names, with
// every link and junction on the way resolved); nullopt when it cannot
// say, GetLastError() then telling why. A test may answer otherwise.
using FinalPathQuery = std::optional<std::wstring> (*)(HANDLE file);
std::optional<std::wstring> system_final_path(HANDLE file);

// Writes `size` bytes from `data` to `file` as WriteFile does: TRUE, or
// FALSE with GetLastError() telling why. A test may answer otherwise.
using LogWrite = BOOL (*)(HANDLE file, const void* data, DWORD size, DWORD* written);
BOOL system_log_write(HANDLE file, const void* data, DWORD size, DWORD* written);

// Opens a file as CreateFileW does (no template): the handle, or
// INVALID_HANDLE_VALUE with GetLastError() telling why. A test may look at
// what is asked, or answer otherwise.
using LogCreate = HANDLE (*)(const wchar_t* path, DWORD access, DWORD sharing,
                             SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags);
HANDLE system_log_create(const wchar_t* path, DWORD access, DWORD sharing,
                         SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags);

// The DACL of an open file, in a self-relative descriptor of its own
// (GetKernelObjectSecurity's answer); nullptr when the system refuses,
// GetLastError() then telling why. A test may answer otherwise.
using LogSecurityQuery = std::unique_ptr<std::byte[]> (*)(HANDLE file);
std::unique_ptr<std::byte[]> system_log_security(HANDLE file);

// Gives an open file the DACL of `descriptor`, protected from inheritance,
// as SetKernelObjectSecurity does: TRUE, or FALSE with GetLastError()
// telling why. A test may answer otherwise.
using LogSecurityChange = BOOL (*)(HANDLE file, PSECURITY_DESCRIPTOR descriptor);
BOOL system_log_security_change(HANDLE file, PSECURITY_DESCRIPTOR descriptor);

// What open_log_file() asks of the system, each the system's own unless a
// test gives another.
struct LogFileSystem {
    FinalPathQuery final_path = system_final_path;
    LogCreate create = system_log_create;
    LogSecurityQuery security = system_log_security;
    LogSecurityChange change_security = system_log_security_change;
};

// `final`, a path as system_final_path() gives it, without the prefix
// the system puts before it: "C:\..." or "\\server\share\..."; nullopt
// for any other form.
std::optional<std::wstring> dos_form(std::wstring_view final);

// Whether `final`, the path the system says an opened file has, is `full`:
// the path asked for, made absolute by GetFullPathNameW. In any case, as
// the file system compares names, and with `full`'s short (8.3) names
// written out long, as `final` has them.
bool is_the_path_asked_for(std::wstring_view final, const std::wstring& full);

// Opens (or creates, with LogFileSecurity's permissions) the file at `path`
// for appending only, and refuses what is not a regular file at that
// very path: a path that, made absolute, is not a drive-letter or UNC path
// to a file; a link or junction anywhere along the path, seen in the
// path the opened handle has (`final_path`), in which case a file this open
// made there is removed again; a reparse point at `path` itself (a
// symbolic link, a junction, ...), which is opened, never followed; a
// directory, a device, a pipe; or a file with more than one name (a hard
// link, which leads elsewhere as a symbolic link does). A file that was
// there and lets anyone in but SYSTEM, the Administrators and the tool's
// user (LogFileSecurity::others_let_in()) is given LogFileSecurity's DACL,
// and the opening says so, or why that could not be done. While another
// process holds the file (a sharing or lock violation), the open, and then
// each append, is tried again for up to `retry_ms`; a file held for all of
// it is still checked as above and its permissions made those of a new log
// (which asks for no access a holder keeps out), so that it is not held
// against later runs.
LogOpening open_log_file(const std::string& path, const LogFileSystem& system = {},
                         std::uint64_t retry_ms = log_retry_ms);

// The checks of open_log_file() on a file it has opened, given what the
// system says of it; the file is the log's when they pass, its appends
// tried again for up to `retry_ms` while another process holds it, each
// written with `write`.
LogOpening checked_log_file(UniqueHandle file, DWORD file_type,
                            const BY_HANDLE_FILE_INFORMATION& information,
                            std::uint64_t retry_ms = log_retry_ms,
                            LogWrite write = system_log_write);

}  // namespace ssip::win32
