#include "win32/log_file.hpp"

#include <utility>

#include "win32/error.hpp"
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
    explicit AppendedFile(UniqueHandle file) : file_(std::move(file)) {}

    std::optional<std::string> append(std::string_view record) override {
        const bool turn = take_turn(file_.get());
        DWORD written = 0;
        const BOOL wrote = WriteFile(file_.get(), record.data(), static_cast<DWORD>(record.size()),
                                     &written, nullptr);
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
};

}  // namespace

LogOpening checked_log_file(UniqueHandle file, DWORD file_type,
                            const BY_HANDLE_FILE_INFORMATION& information) {
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return {LogOpening::Kind::reparse_point, {}, nullptr};
    }
    if (file_type != FILE_TYPE_DISK) {
        return {LogOpening::Kind::not_a_file, "a device", nullptr};
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return {LogOpening::Kind::not_a_file, "a directory", nullptr};
    }
    if (information.nNumberOfLinks > 1) {
        return {LogOpening::Kind::not_a_file, "a file of more than one name (a hard link)",
                nullptr};
    }
    return {LogOpening::Kind::opened, {}, std::make_unique<AppendedFile>(std::move(file))};
}

LogOpening open_log_file(const std::string& path) {
    const std::wstring wide = widen(path);
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
    // of the file as one piece, whatever other runs write meanwhile.
    // FILE_READ_DATA for the lock that makes runs take turns where that is
    // not so, FILE_READ_ATTRIBUTES for the checks. No security attributes: a new
    // file takes its folder's inherited permissions. Shared for reading,
    // writing and deleting, so that other runs, readers and log rotation go
    // on. FILE_FLAG_OPEN_REPARSE_POINT: a link at `path` is opened itself,
    // never followed, and then refused.
    UniqueHandle file(
        CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        const DWORD code = GetLastError();
        // A directory (or a link to one) cannot be opened this way; say what
        // it is rather than "Access is denied". (FILE_FLAG_BACKUP_SEMANTICS
        // would open it, and for SYSTEM pass by the permissions too.)
        BY_HANDLE_FILE_INFORMATION information{};
        information.dwFileAttributes = GetFileAttributesW(wide.c_str());
        if (information.dwFileAttributes == INVALID_FILE_ATTRIBUTES ||
            !(information.dwFileAttributes &
              (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
            return {LogOpening::Kind::failed, describe_error(code), nullptr};
        }
        return checked_log_file(UniqueHandle(), FILE_TYPE_DISK, information);
    }
    const DWORD file_type = GetFileType(file.get());
    BY_HANDLE_FILE_INFORMATION information{};
    if (file_type == FILE_TYPE_DISK && !GetFileInformationByHandle(file.get(), &information)) {
        return {LogOpening::Kind::failed, describe_error(GetLastError()), nullptr};
    }
    return checked_log_file(std::move(file), file_type, information);
}

}  // namespace ssip::win32
