// SPDX-FileCopyrightText: 2026 The set-static-ip developers
// SPDX-License-Identifier: MIT
//
// A stand-in for Windows PowerShell in the start-up script's tests (Wine's
// own powershell.exe is a stub): put at the prefix's
// system32\WindowsPowerShell\v1.0\powershell.exe, with
// WINEDLLOVERRIDES=powershell.exe=n. It answers the two commands the script
// gives it, taking the file from the environment variable the command names
// after "-LiteralPath $env:":
//
// - the signature check (the command names Get-AuthenticodeSignature): the
//   test says what the signature is, as DEPLOY_TEST_SIGNATURE="<status>
//   <signer thumbprint>"; the answer is 0 when the file is there, the status
//   is Valid and the thumbprint is one of those in %thumbprints% (split at
//   spaces, in any case, as PowerShell's -split and -notcontains do), else 1;
// - the version check (the command reads VersionInfo.FileVersion): the
//   file's real FileVersion, read as PowerShell's [version] does (two to four
//   numbers separated by dots); 0 when it is 2.0.0 or later, else 1.
//
// Each answer is logged to DEPLOY_TEST_LOG as
//   powershell signature <path>: <answer>
//   powershell version <path> <FileVersion or "none">: <answer>
// Any other command is an error (exit 2): the script asked something that
// the tests do not answer.

#include "standin_log.hpp"

#include <cwctype>
#include <sstream>

namespace {

std::wstring environment(const std::wstring& name) {
    wchar_t value[4096] = {};
    const DWORD length = GetEnvironmentVariableW(name.c_str(), value, 4096);
    return length == 0 || length >= 4096 ? std::wstring() : std::wstring(value, length);
}

// The value of the variable the command names after "-LiteralPath $env:".
std::wstring named_file(const std::wstring& command) {
    const std::wstring marker = L"-LiteralPath $env:";
    const size_t at = command.find(marker);
    if (at == std::wstring::npos) {
        return {};
    }
    size_t end = at + marker.size();
    while (end < command.size() && (std::iswalnum(command[end]) != 0 || command[end] == L'_')) {
        ++end;
    }
    return environment(command.substr(at + marker.size(), end - at - marker.size()));
}

std::wstring folded(std::wstring text) {
    for (wchar_t& each : text) {
        each = static_cast<wchar_t>(std::towlower(each));
    }
    return text;
}

bool file_exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int signature_check(const std::wstring& path) {
    std::wistringstream said(environment(L"DEPLOY_TEST_SIGNATURE"));
    std::wstring status;
    std::wstring thumbprint;
    said >> status >> thumbprint;
    bool accepted = false;
    std::wistringstream accepted_list(environment(L"thumbprints"));
    for (std::wstring each; accepted_list >> each;) {
        accepted = accepted || (!thumbprint.empty() && folded(each) == folded(thumbprint));
    }
    const int answer = file_exists(path) && status == L"Valid" && accepted ? 0 : 1;
    deploy_test::log_line(L"powershell signature " + path + L": " + std::to_wstring(answer));
    return answer;
}

// 0 when `text` reads as a version of 2.0.0 or later.
int version_answer(const std::wstring& text) {
    std::vector<unsigned long> numbers;
    std::wistringstream parts(text);
    for (std::wstring part; std::getline(parts, part, L'.');) {
        if (part.empty() || part.size() > 9 ||
            part.find_first_not_of(L"0123456789") != std::wstring::npos) {
            return 1;
        }
        numbers.push_back(std::stoul(part));
    }
    if (numbers.size() < 2 || numbers.size() > 4 || text.back() == L'.') {
        return 1;
    }
    return numbers[0] >= 2 ? 0 : 1;
}

int version_check(const std::wstring& path) {
    const auto version = deploy_test::file_version(path);
    const int answer = version ? version_answer(*version) : 1;
    deploy_test::log_line(L"powershell version " + path + L" " + version.value_or(L"none") + L": " +
                          std::to_wstring(answer));
    return answer;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring command;
    for (int i = 1; i + 1 < argc; ++i) {
        if (folded(argv[i]) == L"-command") {
            command = argv[i + 1];
        }
    }
    if (command.find(L"Get-AuthenticodeSignature") != std::wstring::npos) {
        return signature_check(named_file(command));
    }
    if (command.find(L"VersionInfo.FileVersion") != std::wstring::npos) {
        return version_check(named_file(command));
    }
    deploy_test::log_line(L"powershell unexpected command: " + command);
    return 2;
}
