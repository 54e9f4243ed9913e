// The log file as Windows opens it: created when missing, appended to and
// never overwritten, and refused when it is not a plain file of one name.
// Wine follows a Unix symbolic link even where Windows opens the link
// itself, so the reparse point is shown to the checks as the system would
// describe it, and the rest is tried on real files.
#include "win32/log_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "win32/error.hpp"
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
        for (const std::wstring& file : made_) {
            DeleteFileW(file.c_str());
            RemoveDirectoryW(file.c_str());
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

    opening = win32::open_log_file("NUL");
    EXPECT_EQ(opening.kind, LogOpening::Kind::not_a_file);
    EXPECT_EQ(opening.description, "a device");

    opening = win32::open_log_file(path(L"missing") + "\\x.log");
    EXPECT_EQ(opening.kind, LogOpening::Kind::failed);
    EXPECT_EQ(opening.description, win32::describe_error(ERROR_PATH_NOT_FOUND));
}

}  // namespace
}  // namespace ssip
