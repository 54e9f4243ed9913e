// SPDX-FileCopyrightText: 2026 The set-static-ip developers
// SPDX-License-Identifier: MIT
//
// A stand-in for set-static-ip.exe in the start-up script's tests: built
// with several version resources (and once with none), it records that it
// ran, which version it is and the arguments it was given, as the line
//
//   run <its FileVersion, or "none"> [<argument>]...
//
// (each argument in angle brackets) in DEPLOY_TEST_LOG, and exits 0. Given
// "--hold-until <file>", it records its run first and then stays running
// (its image in use, as a tool waiting for an adapter) until that file is
// there, for at most a minute. Given "--lock <path> <file>", it holds <path>
// open as a reader that lets nobody delete or rename it (an antivirus
// scanner, a backup) until <file> is there. DEPLOY_TEST_OUTPUT and
// DEPLOY_TEST_ERROR, when set, are a line it writes to standard output and
// one to standard error, and DEPLOY_TEST_STATUS the status it exits with (a
// recipe's table of the tool's statuses).

#include <cstdlib>
#include <string>

#include "standin_log.hpp"

namespace {

// Writes the environment variable `name`'s value and a line break to `stream`.
void write_variable(const wchar_t* name, DWORD stream) {
    wchar_t value[4096] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    if (length == 0 || length >= 4096) {
        return;
    }
    const std::string text = deploy_test::utf8(value) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"run " + deploy_test::file_version(self).value_or(L"none");
    for (int i = 1; i < argc; ++i) {
        line += L" <";
        line += argv[i];
        line += L">";
    }
    const auto wait_for = [](const wchar_t* file) {
        for (int tenths = 0; tenths < 600 && GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES;
             ++tenths) {
            Sleep(100);
        }
    };
    if (argc == 4 && std::wstring(argv[1]) == L"--lock") {
        const HANDLE held = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        deploy_test::log_line(held == INVALID_HANDLE_VALUE ? L"lock failed" : L"locked");
        wait_for(argv[3]);
        CloseHandle(held);
        return 0;
    }
    deploy_test::log_line(line);
    if (argc == 3 && std::wstring(argv[1]) == L"--hold-until") {
        wait_for(argv[2]);
    }
    write_variable(L"DEPLOY_TEST_OUTPUT", STD_OUTPUT_HANDLE);
    write_variable(L"DEPLOY_TEST_ERROR", STD_ERROR_HANDLE);
    wchar_t status[16] = {};
    if (GetEnvironmentVariableW(L"DEPLOY_TEST_STATUS", status, 16) != 0) {
        return _wtoi(status);
    }
    return 0;
}
