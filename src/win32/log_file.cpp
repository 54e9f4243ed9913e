#include "win32/log_file.hpp"

#include <utility>

#include "log_path.hpp"
#include "text.hpp"
#include "win32/error.hpp"
#include "win32/held_file_retry.hpp"
#include "win32/log_file_security.hpp"
#include "win32/wide_query.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

// Windows writes through a handle that may only append at the end of the
// file, as one piece. Wine (and a file system that does not do the same)
// finds the end and then writes there, so two runs at once could write over
// each other's record. Runs therefore take turns with a lock on one byte
// far beyond any end of the log, which no reader's range reaches. The wait
// is bounded: a process that holds the lock (anyone who may read the log
// can take it) must not stop a run at start-up; after it the record is
// written all the same.
constexpr OVERLAPPED turn_byte() {
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFF;
    at.OffsetHigh = 0x7FFFFFFF;
    return at;
}
constexpr int turn_tries = 500;
constexpr DWORD turn_pause_ms = 10;

// True when the turn was taken: it is then the caller's to give back.
bool take_turn(HANDLE file) {
    for (int attempt = 0; attempt < turn_tries; ++attempt) {
        OVERLAPPED at = turn_byte();
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            return true;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION) {
            return false;  // no locks here: the write goes ahead alone
        }
        Sleep(turn_pause_ms);
    }
    return false;
}

class AppendedFile final : public LogFile {
  public:
    AppendedFile(UniqueHandle file, std::uint64_t retry_ms, LogWrite write)
        : file_(std::move(file)), retry_ms_(retry_ms), write_(write) {}

    std::optional<std::string> append(std::string_view record) override {
        const bool turn = take_turn(file_.get());
        DWORD written = 0;
        // A reader's lock over the end of the log refuses the write until
        // it is let go.
        const bool wrote = retried_while_held(
            [&] {
                return write_(file_.get(), record.data(), static_cast<DWORD>(record.size()),
                              &written) != FALSE;
            },
            retry_ms_);
        const DWORD error = wrote ? ERROR_SUCCESS : GetLastError();
        if (turn) {
            OVERLAPPED at = turn_byte();
            UnlockFileEx(file_.get(), 0, 1, 0, &at);
        }
        if (!wrote) {
            return describe_error(error);
        }
        // Also a record over 4 GiB, which one write cannot take whole.
        if (written != record.size()) {
            return std::string("only a part of the record was written");
        }
        return std::nullopt;
    }

  private:
    UniqueHandle file_;
    std::uint64_t retry_ms_;
    LogWrite write_;
};

}  // namespace

BOOL system_log_write(HANDLE file, const void* data, DWORD size, DWORD* written) {
    return WriteFile(file, data, size, written, nullptr);
}

HANDLE system_log_create(const wchar_t* path, DWORD access, DWORD sharing,
                         SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags) {
    return CreateFileW(path, access, sharing, security, disposition, flags, nullptr);
}

std::unique_ptr<std::byte[]> system_log_security(HANDLE file) {
    DWORD size = 0;
    GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    // The DACL may grow between the two calls: asked again while it does.
    for (int attempt = 0; attempt < 3 && GetLastError() == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        auto descriptor = std::make_unique<std::byte[]>(size);
        if (GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.get(), size,
                                    &size)) {
            return descriptor;
        }
    }
    return nullptr;
}

BOOL system_log_security_change(HANDLE file, PSECURITY_DESCRIPTOR descriptor) {
    // Not SetSecurityInfo: that loads a DLL of its own to do it.
    return SetKernelObjectSecurity(
        file, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, descriptor);
}

LogOpening checked_log_file(UniqueHandle file, DWORD file_type,
                            const BY_HANDLE_FILE_INFORMATION& information, std::uint64_t retry_ms,
                            LogWrite write) {
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return {LogOpening::Kind::reparse_point, {}, nullptr, {}};
    }
    if (file_type != FILE_TYPE_DISK) {
        return {LogOpening::Kind::not_a_file, "a device", nullptr, {}};
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return {LogOpening::Kind::not_a_file, "a directory", nullptr, {}};
    }
    if (information.nNumberOfLinks > 1) {
        return {LogOpening::Kind::not_a_file,
                "a file of more than one name (a hard link)",
                nullptr,
                {}};
    }
    return {LogOpening::Kind::opened,
            {},
            std::make_unique<AppendedFile>(std::move(file), retry_ms, write),
            {}};
}

std::optional<std::wstring> system_final_path(HANDLE file) {
    return wide_query([file](wchar_t* buffer, DWORD capacity) {
        return GetFinalPathNameByHandleW(file, buffer, capacity,
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
}

namespace {

// `path` made absolute and normalised by the system (".." and "." taken
// away, '/' as '\', the dots and spaces at the end of a name dropped);
// nullopt when it cannot, GetLastError() then telling why.
std::optional<std::wstring> full_path(const std::wstring& path) {
    return wide_query([&path](wchar_t* buffer, DWORD capacity) {
        return GetFullPathNameW(path.c_str(), capacity, buffer, nullptr);
    });
}

bool same_path(std::wstring_view a, std::wstring_view b) {
    // As the file system compares names: ordinal, in any case.
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Opens the file at `full`, or makes it when there is none, with the
// permissions in `security` (built when first needed); `made` says which.
// A file made here is opened with DELETE access too, so that it can be
// removed again through this handle; an existing log is not, so that a
// reader who does not share deletion (as .NET's FileShare.ReadWrite does
// not) keeps runs from appending to it.
// Shared for reading, writing and deleting, so that other runs, readers
// and log rotation go on.
constexpr DWORD log_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// FILE_FLAG_OPEN_REPARSE_POINT: a link at the path is opened itself, never
// followed, and then refused. SECURITY_IDENTIFICATION: should the path lead
// to a pipe after all, its server may learn who the tool runs as, but not
// act as it.
constexpr DWORD log_flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT |
                            SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

UniqueHandle open_or_make(const std::wstring& full, bool& made,
                          std::optional<LogFileSecurity>& security, LogCreate create) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
    // of the file as one piece, whatever other runs write meanwhile.
    // FILE_READ_DATA for the lock that makes runs take turns where that is
    // not so (LockFileEx needs read or write access, and appending is
    // neither), FILE_READ_ATTRIBUTES for the checks. A new file gets
    // LogFileSecurity's permissions, not its folder's.
    constexpr DWORD access = FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    UniqueHandle file;
    // Another run may make the log between the two opens: then it is opened
    // as it is, once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        made = false;
        file.reset(create(full.c_str(), access, log_sharing, nullptr, OPEN_EXISTING, log_flags));
        if (file || GetLastError() != ERROR_FILE_NOT_FOUND) {
            break;
        }
        made = true;
        if (!security) {
            security.emplace();
        }
        if (security->error() != ERROR_SUCCESS) {
            SetLastError(security->error());
            break;
        }
        file.reset(create(full.c_str(), access | DELETE, log_sharing, security->attributes(),
                          CREATE_NEW, log_flags));
        if (file || GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    return file;
}

// Removes the file that this open made at the end of a link: through the
// handle, so that whatever bears its name by now is left alone. nullopt
// when it is gone; otherwise why not.
std::optional<std::string> remove_made_file(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
        return describe_error(GetLastError());
    }
    return std::nullopt;
}

// Gives the log that was there, open at `file`, LogFileSecurity's
// permissions when its own let anyone else in. Through handles of their
// own: reading and changing the permissions is no access that a reader's
// sharing keeps out, and the log's own handle asks for neither.
LogPermissions protect(HANDLE file, const LogFileSystem& system,
                       std::optional<LogFileSecurity>& security) {
    if (!security) {
        security.emplace();
    }
    if (security->error() != ERROR_SUCCESS) {
        return {
            {},
            "the permissions of a new log cannot be made: " + describe_error(security->error())};
    }
    const UniqueHandle reader(ReOpenFile(file, READ_CONTROL, log_sharing, 0));
    const std::unique_ptr<std::byte[]> descriptor =
        reader ? system.security(reader.get()) : nullptr;
    if (!descriptor) {
        const DWORD error = GetLastError();
        return {{}, "they cannot be read: " + describe_error(error)};
    }
    std::optional<std::string> others = security->others_let_in(descriptor.get());
    if (!others) {
        return {};
    }
    const UniqueHandle changer(ReOpenFile(file, WRITE_DAC, log_sharing, 0));
    if (!changer || !system.change_security(changer.get(), security->descriptor())) {
        const DWORD error = GetLastError();
        return {std::move(*others), "they cannot be changed: " + describe_error(error)};
    }
    return {std::move(*others), {}};
}

}  // namespace

std::optional<std::wstring> dos_form(std::wstring_view final) {
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view local = L"\\\\?\\";
    if (final.substr(0, unc.size()) == unc) {
        return L"\\\\" + std::wstring(final.substr(unc.size()));
    }
    if (final.substr(0, local.size()) == local) {
        return std::wstring(final.substr(local.size()));
    }
    return std::nullopt;
}

bool is_the_path_asked_for(std::wstring_view final, const std::wstring& full) {
    const std::optional<std::wstring> dos = dos_form(final);
    if (!dos) {
        return false;
    }
    if (same_path(*dos, full)) {
        return true;
    }
    const std::optional<std::wstring> long_form =
        wide_query([&full](wchar_t* buffer, DWORD capacity) {
            return GetLongPathNameW(full.c_str(), buffer, capacity);
        });
    return long_form && same_path(*dos, *long_form);
}

namespace {

// What the system says of an opened `file`; `refusal` when it is not the
// file at `full` itself (a link or junction along the path led elsewhere,
// or the system cannot say where it led), a file `made` there then
// removed again.
struct Examined {
    DWORD file_type = FILE_TYPE_UNKNOWN;
    BY_HANDLE_FILE_INFORMATION information{};
    std::optional<LogOpening> refusal;
};

Examined examined(HANDLE file, bool made, const std::wstring& full, const LogFileSystem& system) {
    Examined found;
    found.file_type = GetFileType(file);
    if (found.file_type != FILE_TYPE_DISK) {
        return found;
    }
    if (!GetFileInformationByHandle(file, &found.information)) {
        found.refusal =
            LogOpening{LogOpening::Kind::failed, describe_error(GetLastError()), nullptr, {}};
        return found;
    }
    // A link or junction along the path (which FILE_FLAG_OPEN_REPARSE_POINT
    // does not stop) shows in the path the handle arrived at.
    const std::optional<std::wstring> arrived = system.final_path(file);
    if (arrived && is_the_path_asked_for(*arrived, full)) {
        return found;
    }
    const DWORD error = arrived ? ERROR_SUCCESS : GetLastError();
    const std::optional<std::string> left = made ? remove_made_file(file) : std::nullopt;
    if (!arrived) {
        found.refusal =
            LogOpening{LogOpening::Kind::failed,
                       "the system cannot say where its path led: " + describe_error(error),
                       nullptr,
                       {}};
        return found;
    }
    const std::string where = narrow_lossy(dos_form(*arrived).value_or(*arrived));
    if (left) {
        found.refusal =
            LogOpening{LogOpening::Kind::failed,
                       "a link or junction along its path led to \"" + ascii_text(where) +
                           "\", and the file made there cannot be removed: " + *left,
                       nullptr,
                       {}};
        return found;
    }
    found.refusal = LogOpening{LogOpening::Kind::redirected, where, nullptr, {}};
    return found;
}

// The log at `full`, held by another process past the bound (`held`, the
// system's words): checked as an opened log is, through a handle that asks
// for no access the holder's sharing keeps out, and given the permissions
// of a new log, so that whoever holds it cannot open it again.
LogOpening held_log(const std::wstring& full, const std::string& held, const LogFileSystem& system,
                    std::optional<LogFileSecurity>& security) {
    const UniqueHandle file(system.create(full.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                          log_sharing, nullptr, OPEN_EXISTING, log_flags));
    LogOpening opening{LogOpening::Kind::held, held, nullptr, {}};
    if (!file) {
        const DWORD error = GetLastError();
        opening.permissions.problem = "they cannot be read: " + describe_error(error);
        return opening;
    }
    Examined found = examined(file.get(), false, full, system);
    if (found.refusal) {
        return std::move(*found.refusal);
    }
    LogOpening checked = checked_log_file(UniqueHandle(), found.file_type, found.information);
    if (checked.kind != LogOpening::Kind::opened) {
        return checked;
    }
    opening.permissions = protect(file.get(), system, security);
    return opening;
}

}  // namespace

LogOpening open_log_file(const std::string& path, const LogFileSystem& system,
                         std::uint64_t retry_ms) {
    const std::optional<std::wstring> full = full_path(widen(path));
    if (!full) {
        return {LogOpening::Kind::failed, describe_error(GetLastError()), nullptr, {}};
    }
    // Made absolute, the path must still be one to a file (a relative one
    // taken from a current directory of another form, for instance).
    if (const std::string_view problem = log_path_problem(narrow_lossy(*full), PathForm::full);
        !problem.empty()) {
        return {LogOpening::Kind::not_a_path, std::string(problem), nullptr, {}};
    }
    bool made = false;
    std::optional<LogFileSecurity> security;
    UniqueHandle file;
    // A reader holding the log open without sharing writing keeps it shut
    // until it lets go.
    retried_while_held(
        [&] {
            file = open_or_make(*full, made, security, system.create);
            return static_cast<bool>(file);
        },
        retry_ms);
    const DWORD code = GetLastError();
    if (!file) {
        if (held_by_another(code)) {
            return held_log(*full, describe_error(code), system, security);
        }
        // A directory (or a link to one) cannot be opened this way; say what
        // it is rather than "Access is denied". (FILE_FLAG_BACKUP_SEMANTICS
        // would open it, and for SYSTEM pass by the permissions too.)
        BY_HANDLE_FILE_INFORMATION information{};
        information.dwFileAttributes = GetFileAttributesW(full->c_str());
        if (information.dwFileAttributes == INVALID_FILE_ATTRIBUTES ||
            !(information.dwFileAttributes &
              (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
            return {LogOpening::Kind::failed, describe_error(code), nullptr, {}};
        }
        return checked_log_file(UniqueHandle(), FILE_TYPE_DISK, information);
    }
    Examined found = examined(file.get(), made, *full, system);
    if (found.refusal) {
        return std::move(*found.refusal);
    }
    const HANDLE opened = file.get();
    LogOpening opening =
        checked_log_file(std::move(file), found.file_type, found.information, retry_ms);
    // Only a log that passed the checks, and only one that was there: a new
    // one has its permissions already.
    if (opening.kind == LogOpening::Kind::opened && !made) {
        opening.permissions = protect(opened, system, security);
    }
    return opening;
}

}  // namespace ssip::win32
