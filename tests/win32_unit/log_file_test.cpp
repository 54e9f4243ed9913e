// The log file as Windows opens it: created when missing, appended to and
// never overwritten, and refused when it is not a plain file of one name.
// Wine follows a Unix symbolic link even where Windows opens the link
// itself, so the reparse point is shown to the checks as the system would
// describe it, and the rest is tried on real files.
#include "win32/log_file.hpp"

#include <aclapi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "log_path.hpp"
#include "win32/error.hpp"
#include "win32/log_file_security.hpp"
#include "win32/owner_only_security.hpp"
#include "win32/wide_text.hpp"

namespace ssip {
namespace {

// ---- What the system says of the file --------------------------------------------

struct CheckCase {
    std::string label;
    DWORD file_type;
    DWORD attributes;
    DWORD links;
    LogOpening::Kind kind;
    std::string description;
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.label;
}

class Checks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Checks, LetOnlyARegularFileOfOneNameBeTheLog) {
    const CheckCase& c = GetParam();
    BY_HANDLE_FILE_INFORMATION information{};
    information.dwFileAttributes = c.attributes;
    information.nNumberOfLinks = c.links;
    const LogOpening opening =
        win32::checked_log_file(win32::UniqueHandle(), c.file_type, information);
    EXPECT_EQ(opening.kind, c.kind);
    EXPECT_EQ(opening.description, c.description);
    EXPECT_EQ(opening.file != nullptr, c.kind == LogOpening::Kind::opened);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Checks,
    ::testing::Values(
        CheckCase{"RegularFile", FILE_TYPE_DISK, FILE_ATTRIBUTE_ARCHIVE, 1,
                  LogOpening::Kind::opened, ""},
        CheckCase{"SymbolicLink", FILE_TYPE_DISK,
                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, 1,
                  LogOpening::Kind::reparse_point, ""},
        CheckCase{"Junction", FILE_TYPE_DISK,
                  FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, 1,
                  LogOpening::Kind::reparse_point, ""},
        CheckCase{"Directory", FILE_TYPE_DISK, FILE_ATTRIBUTE_DIRECTORY, 1,
                  LogOpening::Kind::not_a_file, "a directory"},
        CheckCase{"Console", FILE_TYPE_CHAR, 0, 0, LogOpening::Kind::not_a_file, "a device"},
        CheckCase{"Pipe", FILE_TYPE_PIPE, 0, 0, LogOpening::Kind::not_a_file, "a device"},
        CheckCase{"HardLinked", FILE_TYPE_DISK, FILE_ATTRIBUTE_NORMAL, 2,
                  LogOpening::Kind::not_a_file, "a file of more than one name (a hard link)"}),
    [](const auto& info) { return info.param.label; });

// ---- Real files ---------------------------------------------------------------------

// A fresh directory of this test's own under the temporary directory, removed
// with what is in it at the end.
class LogFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
        folder_ = std::wstring(temp) + L"ssip-log-test-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr)) << GetLastError();
    }
    void TearDown() override {
        // The last made first: a file before its folder.
        for (auto file = made_.rbegin(); file != made_.rend(); ++file) {
            DeleteFileW(file->c_str());
            RemoveDirectoryW(file->c_str());
        }
        RemoveDirectoryW(folder_.c_str());
    }
    std::string path(const std::wstring& name) {
        made_.push_back(folder_ + L"\\" + name);
        return win32::narrow_lossy(made_.back());
    }
    static std::string contents(const std::string& path, std::size_t most = 4096) {
        const win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, 0, nullptr));
        std::string text(most, '\0');
        DWORD read = 0;
        if (!file ||
            !ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) {
            return "(unreadable)";
        }
        text.resize(read);
        return text;
    }

  private:
    std::wstring folder_;
    std::vector<std::wstring> made_;
};

TEST_F(LogFolder, ANewLogIsMadeAndEachRecordAppendedAfterTheOthers) {
    const std::string log = path(L"set-static-ip \u00e9.log");
    for (const char* record : {"first\n", "second\n"}) {
        LogOpening opening = win32::open_log_file(log);
        ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
        EXPECT_EQ(opening.file->append(record), std::nullopt);
    }
    // Two open at once: each write lands after the last, whatever the other wrote.
    LogOpening one = win32::open_log_file(log);
    LogOpening two = win32::open_log_file(log);
    ASSERT_TRUE(one.file && two.file);
    EXPECT_EQ(one.file->append("third\n"), std::nullopt);
    EXPECT_EQ(two.file->append("fourth\n"), std::nullopt);
    EXPECT_EQ(one.file->append("fifth\n"), std::nullopt);
    EXPECT_EQ(contents(log), "first\nsecond\nthird\nfourth\nfifth\n");
}

TEST_F(LogFolder, RecordsAppendedAtOnceAreAllThereWhole) {
    // Four writers (as four runs would be), each with the log open on its
    // own handle.
    const std::string log = path(L"busy.log");
    constexpr int writers = 4;
    constexpr int records = 1000;
    struct Writer {
        std::unique_ptr<LogFile> file;
        std::string record;
        bool all_written = true;
    };
    std::vector<Writer> team(writers);
    std::vector<HANDLE> threads;
    for (int i = 0; i < writers; ++i) {
        LogOpening opening = win32::open_log_file(log);
        ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
        team[i].file = std::move(opening.file);
        team[i].record = std::string(99, static_cast<char>('a' + i)) + "\n";
    }
    for (Writer& writer : team) {
        threads.push_back(CreateThread(
            nullptr, 0,
            [](void* context) -> DWORD {
                auto& writer = *static_cast<Writer*>(context);
                for (int n = 0; n < records; ++n) {
                    writer.all_written = writer.all_written && !writer.file->append(writer.record);
                }
                return 0;
            },
            &writer, 0, nullptr));
        ASSERT_NE(threads.back(), nullptr);
    }
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    for (const HANDLE thread : threads) {
        CloseHandle(thread);
    }
    for (const Writer& writer : team) {
        EXPECT_TRUE(writer.all_written) << writer.record;
    }
    team.clear();  // closes the log

    const std::string text = contents(log, writers * records * 100 + 1);
    ASSERT_EQ(text.size(), std::size_t{writers} * records * 100);
    for (std::size_t at = 0; at < text.size(); at += 100) {
        ASSERT_EQ(text.substr(at, 100), std::string(99, text[at]) + "\n") << at;
    }
}

TEST_F(LogFolder, WhatIsNoLogFileIsRefusedWithWhatItIs) {
    const std::string directory = path(L"a-directory");
    ASSERT_TRUE(CreateDirectoryW(win32::widen(directory).c_str(), nullptr));
    LogOpening opening = win32::open_log_file(directory);
    EXPECT_EQ(opening.kind, LogOpening::Kind::not_a_file);
    EXPECT_EQ(opening.description, "a directory");

    opening = win32::open_log_file(path(L"missing") + "\\x.log");
    EXPECT_EQ(opening.kind, LogOpening::Kind::failed);
    EXPECT_EQ(opening.description, win32::describe_error(ERROR_PATH_NOT_FOUND));
}

TEST_F(LogFolder, APathToNoFileIsRefusedOnceTheSystemHasMadeItAbsolute) {
    // GetFullPathNameW makes a device's name "\\.\NUL", whatever the
    // folder; the devices themselves are never opened.
    for (const std::string& device : {std::string("NUL"), path(L"x") + "\\..\\nul.txt"}) {
        const LogOpening opening = win32::open_log_file(device);
        EXPECT_EQ(opening.kind, LogOpening::Kind::not_a_path) << device;
        EXPECT_EQ(opening.description, log_path_problem("\\\\.\\nul", PathForm::full)) << device;
    }
}

// ---- The path the opened file has ------------------------------------------------

TEST(FinalPath, IsThePathAskedForInAnyCaseBehindEitherPrefix) {
    struct Case {
        std::wstring final;
        std::wstring full;
        bool same;
    };
    const std::vector<Case> table = {
        {LR"(\\?\C:\Windows\Logs\set-static-ip.log)", LR"(C:\Windows\Logs\set-static-ip.log)",
         true},
        {LR"(\\?\C:\Windows\Logs\Set-Static-IP.log)", LR"(c:\windows\logs\SET-STATIC-IP.LOG)",
         true},
        {LR"(\\?\UNC\srv\share\logs\x.log)", LR"(\\srv\share\logs\x.log)", true},
        {LR"(\\?\UNC\srv\share\logs\x.log)", LR"(\\srv\other\logs\x.log)", false},
        {LR"(\\?\UNC\srv\share\x.log)", LR"(C:\srv\share\x.log)", false},
        {LR"(\\?\C:\ProgramData\Evil\x.log)", LR"(C:\ProgramData\Logs\x.log)", false},
        {LR"(\\?\D:\Logs\x.log)", LR"(C:\Logs\x.log)", false},
        {LR"(\\?\C:\Logs\x.log\)", LR"(C:\Logs\x.log)", false},
        // Without a prefix, or in the volume's or the device's form: not
        // the path as asked for.
        {LR"(C:\Logs\x.log)", LR"(C:\Logs\x.log)", false},
        {LR"(\\?\Volume{0b1e7c3a-0000-0000-0000-100000000000}\Logs\x.log)", LR"(C:\Logs\x.log)",
         false},
        {LR"(\Device\HarddiskVolume3\Logs\x.log)", LR"(C:\Logs\x.log)", false},
    };
    for (const Case& c : table) {
        EXPECT_EQ(win32::is_the_path_asked_for(c.final, c.full), c.same)
            << win32::narrow_lossy(c.final) << " for " << win32::narrow_lossy(c.full);
    }
}

// The seam's answers: where a link or junction along the path would have
// led the open, or no answer at all.
std::optional<std::wstring> led_elsewhere(HANDLE) {
    return LR"(\\?\C:\elsewhere\set-static-ip.log)";
}

std::optional<std::wstring> no_answer(HANDLE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return std::nullopt;
}

bool exists(const std::string& path) {
    return GetFileAttributesW(win32::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(LogFolder, AFileMadeWhereALinkLedIsRemovedAndOneThatWasThereIsLeft) {
    const std::string made = path(L"made.log");
    LogOpening opening = win32::open_log_file(made, {led_elsewhere});
    EXPECT_EQ(opening.kind, LogOpening::Kind::redirected);
    EXPECT_EQ(opening.description, R"(C:\elsewhere\set-static-ip.log)");
    EXPECT_EQ(opening.file, nullptr);
    EXPECT_FALSE(exists(made));

    const std::string there = path(L"there.log");
    opening = win32::open_log_file(there);
    ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
    EXPECT_EQ(opening.file->append("kept\n"), std::nullopt);
    opening = win32::open_log_file(there, {led_elsewhere});
    EXPECT_EQ(opening.kind, LogOpening::Kind::redirected);
    EXPECT_EQ(contents(there), "kept\n");

    // When the system cannot say where the open led, nothing is taken on trust.
    opening = win32::open_log_file(made, {no_answer});
    EXPECT_EQ(opening.kind, LogOpening::Kind::failed);
    EXPECT_EQ(opening.description, "the system cannot say where its path led: " +
                                       win32::describe_error(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(exists(made));
    opening = win32::open_log_file(there, {no_answer});
    EXPECT_EQ(opening.kind, LogOpening::Kind::failed);
    EXPECT_EQ(contents(there), "kept\n");
}

// Between the open and the check, the file the open made is moved away and
// another file takes its name: the one removed must be the one made, not
// whatever bears the name by then.
std::wstring moved_to;
std::wstring replaced;
std::optional<std::wstring> moved_and_replaced(HANDLE) {
    EXPECT_TRUE(MoveFileW(replaced.c_str(), moved_to.c_str())) << GetLastError();
    const win32::UniqueHandle other(CreateFileW(replaced.c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(other.get(), "other\n", 6, &written, nullptr));
    return led_elsewhere(nullptr);
}

TEST_F(LogFolder, TheFileMadeIsRemovedThroughItsHandleNotByName) {
    const std::string made = path(L"made.log");
    moved_to = win32::widen(path(L"moved.log"));
    replaced = win32::widen(made);
    const LogOpening opening = win32::open_log_file(made, {moved_and_replaced});
    EXPECT_EQ(opening.kind, LogOpening::Kind::redirected);
    // (Windows removes the moved file as its last handle closes; Wine leaves
    // a file that was renamed while open in place, so that is not looked at
    // here. The test above sees a made file removed.)
    EXPECT_EQ(contents(made), "other\n");
}

TEST_F(LogFolder, AShortNameAlongThePathIsThePathAskedFor) {
    // The system's final path has every name long.
    const std::string folder = path(L"a folder with a long name");
    ASSERT_TRUE(CreateDirectoryW(win32::widen(folder).c_str(), nullptr));
    wchar_t short_folder[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW(win32::widen(folder).c_str(), short_folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
    ASSERT_NE(win32::narrow_lossy(short_folder), folder);
    path(L"a folder with a long name\\set-static-ip.log");  // removed at the end
    const std::string log = win32::narrow_lossy(short_folder) + "\\set-static-ip.log";
    for (const char* record : {"first\n", "second\n"}) {
        const LogOpening opening = win32::open_log_file(log);
        ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
        EXPECT_EQ(opening.file->append(record), std::nullopt);
    }
    EXPECT_EQ(contents(folder + "\\set-static-ip.log"), "first\nsecond\n");
}

// ---- Another process holding the log ------------------------------------------------

// Another process's hold on the log, played by a handle of this one: it is
// let go of (closed) `after_ms` from now, on a thread of its own.
class Hold {
  public:
    Hold(HANDLE file, DWORD after_ms) : file_(file), after_ms_(after_ms) {
        thread_ = CreateThread(
            nullptr, 0,
            [](void* context) -> DWORD {
                auto& hold = *static_cast<Hold*>(context);
                Sleep(hold.after_ms_);
                CloseHandle(hold.file_);
                return 0;
            },
            this, 0, nullptr);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    bool started() const { return file_ != INVALID_HANDLE_VALUE && thread_ != nullptr; }

  private:
    HANDLE file_;
    DWORD after_ms_;
    HANDLE thread_ = nullptr;
};

// A reader as .NET's File.OpenRead is one: reading, sharing reading only.
HANDLE reader_of(const std::string& path) {
    return CreateFileW(win32::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(LogFolder, AReaderThatSharesOnlyReadingDelaysTheOpenUntilItLetsGo) {
    const std::string log = path(L"held.log");
    {
        LogOpening opening = win32::open_log_file(log);
        ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
        EXPECT_EQ(opening.file->append("earlier\n"), std::nullopt);
    }
    const ULONGLONG start = GetTickCount64();
    {
        const Hold hold(reader_of(log), 2000);
        ASSERT_TRUE(hold.started()) << GetLastError();
        LogOpening opening = win32::open_log_file(log);
        ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
        EXPECT_GE(GetTickCount64() - start, 1900u);
        EXPECT_EQ(opening.file->append("later\n"), std::nullopt);
    }
    EXPECT_EQ(contents(log), "earlier\nlater\n");
}

TEST_F(LogFolder, AReaderHoldingItPastTheBoundLeavesItHeldWithTheSharingViolation) {
    const std::string log = path(L"held.log");
    ASSERT_EQ(win32::open_log_file(log).kind, LogOpening::Kind::opened);
    const ULONGLONG start = GetTickCount64();
    const Hold hold(reader_of(log), 3000);
    ASSERT_TRUE(hold.started()) << GetLastError();
    const LogOpening opening = win32::open_log_file(log, {}, 500);
    EXPECT_EQ(opening.kind, LogOpening::Kind::held);
    EXPECT_EQ(opening.description, win32::describe_error(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(opening.file, nullptr);
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 490u);
    EXPECT_LT(waited, 2500u);
}

// A link along the path to a held file is still a link: the held file is
// not the log, and its permissions are left alone.
TEST_F(LogFolder, AHeldFileWhereALinkLedIsRefusedAsALink) {
    const std::string log = path(L"held.log");
    ASSERT_EQ(win32::open_log_file(log).kind, LogOpening::Kind::opened);
    const Hold hold(reader_of(log), 1500);
    ASSERT_TRUE(hold.started()) << GetLastError();
    const LogOpening opening = win32::open_log_file(log, {led_elsewhere}, 200);
    EXPECT_EQ(opening.kind, LogOpening::Kind::redirected);
    EXPECT_EQ(opening.description, R"(C:\elsewhere\set-static-ip.log)");
}

// A short write that the system calls a success is no whole record.
BOOL half_written(HANDLE file, const void* data, DWORD size, DWORD* written) {
    return win32::system_log_write(file, data, size / 2, written);
}

// A reader's byte-range lock over the end of the log, which Windows enforces
// on writes (Wine does not): the system's write answers ERROR_LOCK_VIOLATION
// until `locked_until`, a GetTickCount64() time.
ULONGLONG locked_until = 0;
int refused_writes = 0;
BOOL write_while_unlocked(HANDLE file, const void* data, DWORD size, DWORD* written) {
    if (GetTickCount64() < locked_until) {
        ++refused_writes;
        SetLastError(ERROR_LOCK_VIOLATION);
        return FALSE;
    }
    return win32::system_log_write(file, data, size, written);
}

// The log as open_log_file() leaves it, its writes made by `write`.
std::unique_ptr<LogFile> log_writing_with(const std::string& path, std::uint64_t retry_ms,
                                          win32::LogWrite write) {
    win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(),
                                         FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_TRUE(GetFileInformationByHandle(file.get(), &information));
    LogOpening opening =
        win32::checked_log_file(std::move(file), FILE_TYPE_DISK, information, retry_ms, write);
    EXPECT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
    return std::move(opening.file);
}

TEST_F(LogFolder, AReadersLockOverTheEndDelaysTheAppendUntilItLetsGo) {
    const std::string log = path(L"locked.log");
    const std::unique_ptr<LogFile> file = log_writing_with(log, log_retry_ms, write_while_unlocked);
    ASSERT_NE(file, nullptr);
    const ULONGLONG start = GetTickCount64();
    locked_until = start + 1000;
    refused_writes = 0;
    EXPECT_EQ(file->append("record\n"), std::nullopt);
    EXPECT_GE(GetTickCount64() - start, 1000u);
    EXPECT_GE(refused_writes, 2);
    EXPECT_EQ(contents(log), "record\n");
}

TEST_F(LogFolder, ALockHeldPastTheBoundLosesTheRecordWithTheLockViolation) {
    const std::string log = path(L"locked.log");
    const std::unique_ptr<LogFile> file = log_writing_with(log, 500, write_while_unlocked);
    ASSERT_NE(file, nullptr);
    const ULONGLONG start = GetTickCount64();
    locked_until = start + 60000;
    EXPECT_EQ(file->append("record\n"), win32::describe_error(ERROR_LOCK_VIOLATION));
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_GE(waited, 490u);
    EXPECT_LT(waited, 5000u);
    EXPECT_EQ(contents(log), "");
}

TEST_F(LogFolder, APartOfTheRecordWrittenIsNoRecord) {
    const std::string log = path(L"short.log");
    const std::unique_ptr<LogFile> file = log_writing_with(log, log_retry_ms, half_written);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->append("a whole record\n"), "only a part of the record was written");
    EXPECT_EQ(contents(log), "a whole");
}

// ---- What the opens ask for -------------------------------------------------------------

struct Create {
    std::wstring path;
    DWORD access;
    DWORD sharing;
    DWORD disposition;
    DWORD flags;
};
std::vector<Create> creates;
HANDLE recorded_create(const wchar_t* path, DWORD access, DWORD sharing,
                       SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags) {
    creates.push_back({path, access, sharing, disposition, flags});
    return win32::system_log_create(path, access, sharing, security, disposition, flags);
}

// Windows follows a symbolic link or junction at the path unless the open
// says not to; Wine follows a Unix link whatever it says, so only the
// flags show it. Every open, of a new log, of one that is there and of one
// that is held, opens a reparse point itself and never writes anywhere but
// at the end.
TEST_F(LogFolder, EveryOpenOpensAReparsePointItselfAndOnlyAppends) {
    const std::string log = path(L"flags.log");
    creates.clear();
    ASSERT_EQ(win32::open_log_file(log, {.create = recorded_create}).kind,
              LogOpening::Kind::opened);
    ASSERT_EQ(win32::open_log_file(log, {.create = recorded_create}).kind,
              LogOpening::Kind::opened);
    {
        const Hold hold(reader_of(log), 1000);
        ASSERT_TRUE(hold.started()) << GetLastError();
        ASSERT_EQ(win32::open_log_file(log, {.create = recorded_create}, 200).kind,
                  LogOpening::Kind::held);
    }
    std::set<DWORD> dispositions;
    for (const Create& create : creates) {
        EXPECT_EQ(win32::narrow_lossy(create.path), log);
        EXPECT_TRUE(create.flags & FILE_FLAG_OPEN_REPARSE_POINT) << create.flags;
        EXPECT_TRUE(create.flags & SECURITY_SQOS_PRESENT) << create.flags;
        EXPECT_EQ(create.access & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL), 0u)
            << create.access;
        EXPECT_TRUE(create.sharing & FILE_SHARE_WRITE) << create.sharing;
        dispositions.insert(create.disposition);
    }
    // A new log was made, and logs that were there were opened.
    EXPECT_EQ(dispositions, (std::set<DWORD>{OPEN_EXISTING, CREATE_NEW}));
}

// ---- A new log's permissions ---------------------------------------------------------

// The SIDs of the entries of `dacl`, as text; each must allow
// FILE_ALL_ACCESS.
std::vector<std::string> ace_sids(PACL dacl) {
    std::vector<std::string> sids;
    EXPECT_NE(dacl, nullptr);
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        EXPECT_TRUE(GetAce(dacl, i, &ace));
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(allowed->Mask & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS));
        wchar_t* text = nullptr;
        EXPECT_TRUE(ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &text));
        sids.push_back(text ? win32::narrow_lossy(text) : "(none)");
        LocalFree(text);
    }
    return sids;
}

// The SIDs of the DACL's entries of the file at `path`, as the system reads
// them back.
std::vector<std::string> file_sids(const std::string& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(
        GetNamedSecurityInfoW(win32::widen(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &descriptor),
        static_cast<DWORD>(ERROR_SUCCESS));
    std::vector<std::string> sids = ace_sids(dacl);
    LocalFree(descriptor);
    return sids;
}

std::string user_sid() {
    const std::unique_ptr<std::byte[]> user = win32::process_token_user();
    wchar_t* text = nullptr;
    if (!user || !ConvertSidToStringSidW(win32::token_user_sid(user), &text)) {
        return "(unknown)";
    }
    std::string sid = win32::narrow_lossy(text);
    LocalFree(text);
    return sid;
}

// The descriptor a new log is made with.
TEST(LogFileSecurity, AllowsSystemTheAdministratorsAndTheUserAndTakesNothingFromTheFolder) {
    win32::LogFileSecurity security;
    ASSERT_EQ(security.error(), static_cast<DWORD>(ERROR_SUCCESS));
    const PSECURITY_DESCRIPTOR descriptor = security.attributes()->lpSecurityDescriptor;
    EXPECT_EQ(security.attributes()->bInheritHandle, FALSE);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    BOOL present = FALSE;
    BOOL defaulted = TRUE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    EXPECT_THAT(ace_sids(dacl),
                ::testing::UnorderedElementsAre("S-1-5-18", "S-1-5-32-544", user_sid()));
}

// Read back from the file. (Wine keeps no descriptor of its own for a file:
// it answers from the Unix permissions the descriptor became, SYSTEM and
// the owner, and Everyone when others may read it, as a file made with
// the folder's permissions may.)
TEST_F(LogFolder, ANewLogHasNoEntryForUsersOrEveryone) {
    const std::string log = path(L"new.log");
    LogOpening opening = win32::open_log_file(log);
    ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
    opening.file.reset();
    const std::vector<std::string> sids = file_sids(log);
    EXPECT_FALSE(sids.empty());
    const std::set<std::string> allowed = {"S-1-5-18", "S-1-5-32-544", user_sid()};
    for (const std::string& sid : sids) {
        // Not Users (S-1-5-32-545), Everyone (S-1-1-0), Authenticated Users
        // (S-1-5-11) or anyone else.
        EXPECT_EQ(allowed.count(sid), 1u) << sid;
    }
}

// The DACL of the file at `path` in SDDL.
std::string file_sddl(const std::string& log) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    wchar_t* text = nullptr;
    EXPECT_EQ(
        GetNamedSecurityInfoW(win32::widen(log).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor),
        static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
    std::string shown = text ? win32::narrow_lossy(text) : "(none)";
    LocalFree(text);
    LocalFree(descriptor);
    return shown;
}

// A file made at `log` with the DACL of `sddl`.
void make_with(const std::string& log, const std::string& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        win32::widen(sddl).c_str(), SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    ASSERT_TRUE(
        win32::UniqueHandle(CreateFileW(win32::widen(log).c_str(), GENERIC_WRITE, 0, &attributes,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    LocalFree(descriptor);
}

// Who may open a log that is there, judged from its descriptor.
TEST(LogFileSecurity, LetsInOthersWhenAnEntryAllowsAnyoneElseOrIsInherited) {
    win32::LogFileSecurity security;
    ASSERT_EQ(security.error(), static_cast<DWORD>(ERROR_SUCCESS));
    const std::string user = user_sid();
    // (the DACL, whom else it lets in; empty: no one)
    const std::vector<std::pair<std::string, std::string>> table = {
        {"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + user + ")", ""},
        {"D:(A;;FA;;;SY)(A;;FR;;;" + user + ")", ""},
        // Denying someone lets no one in.
        {"D:P(D;;FA;;;BU)(A;;FA;;;SY)(A;;FA;;;BA)", ""},
        {"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x120089;;;BU)", "S-1-5-32-545"},
        {"D:(A;;FA;;;SY)(A;;0x4;;;WD)(A;;FR;;;AU)", "S-1-1-0, S-1-5-11"},
        {"D:(A;;FA;;;S-1-5-21-1-2-3-1001)", "S-1-5-21-1-2-3-1001"},
        {"D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)",
         "whoever its folder lets in: its entries are inherited"},
        {"D:AI(A;ID;FA;;;SY)(A;ID;FR;;;BU)", "S-1-5-32-545"},
    };
    for (const auto& [sddl, others] : table) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            win32::widen(sddl).c_str(), SDDL_REVISION_1, &descriptor, nullptr))
            << sddl;
        EXPECT_EQ(security.others_let_in(descriptor).value_or(""), others) << sddl;
        LocalFree(descriptor);
    }
    // No DACL at all lets everyone in.
    SECURITY_DESCRIPTOR none{};
    ASSERT_TRUE(InitializeSecurityDescriptor(&none, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&none, TRUE, nullptr, FALSE));
    EXPECT_EQ(security.others_let_in(&none), "everyone: it has no DACL");
}

// The seam's store of one file's descriptor: what the log's open reads and
// what it writes, so that what the tool gave the log can be read back as
// the system would read it, also where Wine keeps no descriptor.
std::string stored_sddl;
int security_changes = 0;
std::unique_ptr<std::byte[]> stored_security(HANDLE) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            win32::widen(stored_sddl).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return nullptr;
    }
    const DWORD size = GetSecurityDescriptorLength(descriptor);
    auto copy = std::make_unique<std::byte[]>(size);
    std::memcpy(copy.get(), descriptor, size);
    LocalFree(descriptor);
    return copy;
}
BOOL store_security(HANDLE, PSECURITY_DESCRIPTOR descriptor) {
    ++security_changes;
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return FALSE;
    }
    stored_sddl = win32::narrow_lossy(text);
    LocalFree(text);
    return TRUE;
}
BOOL refuse_security(HANDLE, PSECURITY_DESCRIPTOR) {
    ++security_changes;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

TEST_F(LogFolder, ALogThatLetUsersInGetsTheProtectedDaclAndKeepsIt) {
    const std::string log = path(L"users.log");
    make_with(log, "D:P(A;;FA;;;SY)(A;;FA;;;BA)");
    // As 2.0.0's log in %SystemRoot%\Logs most likely is: the folder's
    // entries, Users' reading among them.
    stored_sddl = "D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)";
    security_changes = 0;
    const win32::LogFileSystem system{.security = stored_security,
                                      .change_security = store_security};
    LogOpening opening = win32::open_log_file(log, system);
    ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
    EXPECT_EQ(opening.permissions.others, "S-1-5-32-545");
    EXPECT_EQ(opening.permissions.problem, "");
    EXPECT_EQ(opening.file->append("kept\n"), std::nullopt);
    EXPECT_EQ(security_changes, 1);
    // Read back: protected, SYSTEM, the Administrators and the user alone.
    EXPECT_EQ(stored_sddl, "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + user_sid() + ")");
    // The next run finds nothing to do.
    opening = win32::open_log_file(log, system);
    ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
    EXPECT_EQ(opening.permissions.others, "");
    EXPECT_EQ(opening.permissions.problem, "");
    EXPECT_EQ(security_changes, 1);
}

TEST_F(LogFolder, PermissionsThatCannotBeProtectedAreSaidAndTheLogIsStillTheLog) {
    const std::string log = path(L"refused.log");
    make_with(log, "D:P(A;;FA;;;SY)(A;;FA;;;BA)");
    stored_sddl = "D:(A;;FA;;;SY)(A;;FA;;;WD)";
    security_changes = 0;
    LogOpening opening = win32::open_log_file(
        log, {.security = stored_security, .change_security = refuse_security});
    ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
    EXPECT_EQ(opening.permissions.others, "S-1-1-0");
    EXPECT_EQ(opening.permissions.problem,
              "they cannot be changed: " + win32::describe_error(ERROR_ACCESS_DENIED));
    EXPECT_EQ(security_changes, 1);
    EXPECT_EQ(opening.file->append("kept\n"), std::nullopt);
    EXPECT_EQ(contents(log), "kept\n");
}

// The real file. (Wine keeps the descriptor as the file's Unix permissions:
// Everyone stands for others' permission bits, which it reads back.)
TEST_F(LogFolder, ALogThatLetEveryoneReadItLetsNoOneElseInOnceOpened) {
    const std::string log = path(L"everyone.log");
    make_with(log, "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + user_sid() + ")(A;;FR;;;WD)");
    ASSERT_THAT(file_sddl(log), ::testing::HasSubstr(";WD)"));
    LogOpening opening = win32::open_log_file(log);
    ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
    EXPECT_EQ(opening.permissions.others, "S-1-1-0");
    EXPECT_EQ(opening.permissions.problem, "");
    opening.file.reset();
    const std::set<std::string> allowed = {"S-1-5-18", "S-1-5-32-544", user_sid()};
    for (const std::string& sid : file_sids(log)) {
        EXPECT_EQ(allowed.count(sid), 1u) << sid;
    }
    opening = win32::open_log_file(log);
    EXPECT_EQ(opening.permissions.others, "");
}

// Held past the bound: the holder keeps its handle, but the log is given the
// protected DACL all the same, so that no one else can hold it next time.
TEST_F(LogFolder, AHeldLogThatLetOthersInIsProtectedAllTheSame) {
    const std::string log = path(L"held-open.log");
    make_with(log, "D:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;" + user_sid() + ")(A;;FR;;;WD)");
    const Hold hold(reader_of(log), 1500);
    ASSERT_TRUE(hold.started()) << GetLastError();
    const LogOpening opening = win32::open_log_file(log, {}, 200);
    EXPECT_EQ(opening.kind, LogOpening::Kind::held);
    EXPECT_EQ(opening.permissions.others, "S-1-1-0");
    EXPECT_EQ(opening.permissions.problem, "");
    EXPECT_THAT(file_sids(log), ::testing::Not(::testing::Contains("S-1-1-0")));
}

TEST_F(LogFolder, ALogThatLetsNoOneElseInKeepsItsPermissions) {
    const std::string log = path(L"there.log");
    make_with(log, "D:P(A;;FA;;;SY)(A;;FA;;;" + user_sid() + ")");
    const std::string before = file_sddl(log);
    LogOpening opening = win32::open_log_file(log);
    ASSERT_EQ(opening.kind, LogOpening::Kind::opened) << opening.description;
    EXPECT_EQ(opening.permissions.others, "");
    EXPECT_EQ(opening.permissions.problem, "");
    EXPECT_EQ(opening.file->append("kept\n"), std::nullopt);
    opening.file.reset();
    EXPECT_EQ(file_sddl(log), before);
}

}  // namespace
}  // namespace ssip
