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
// there, for at most a minute.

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
    return 0;
}
