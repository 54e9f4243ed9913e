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
// there, for at most a minute. DEPLOY_TEST_OUTPUT, when set, is a line it
// writes to standard output, and DEPLOY_TEST_STATUS the status it exits
// with (a recipe's table of the tool's statuses).

#include <cstdlib>
#include <string>

#include "standin_log.hpp"

int wmain(int argc, wchar_t** argv) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"run " + deploy_test::file_version(self).value_or(L"none");
    for (int i = 1; i < argc; ++i) {
        line += L" <";
        line += argv[i];
        line += L">";
    }
    deploy_test::log_line(line);
    if (argc == 3 && std::wstring(argv[1]) == L"--hold-until") {
        for (int tenths = 0; tenths < 600 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES;
             ++tenths) {
            Sleep(100);
        }
    }
    wchar_t output[1024] = {};
    if (GetEnvironmentVariableW(L"DEPLOY_TEST_OUTPUT", output, 1024) != 0) {
        const std::string text = deploy_test::utf8(output) + "\n";
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                  &written, nullptr);
    }
    wchar_t status[16] = {};
    if (GetEnvironmentVariableW(L"DEPLOY_TEST_STATUS", status, 16) != 0) {
        return _wtoi(status);
    }
    return 0;
}
