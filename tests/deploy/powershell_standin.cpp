// SPDX-FileCopyrightText: 2026 The set-static-ip developers
// SPDX-License-Identifier: MIT
//
// A stand-in for Windows PowerShell in the start-up script's tests under
// Wine's cmd (Wine's own powershell.exe is a stub): put at the prefix's
// system32\WindowsPowerShell\v1.0\powershell.exe, with
// WINEDLLOVERRIDES=powershell.exe=n. It answers the three commands the
// script gives it from the files' real version resources and the variables
// the script sets, as the commands do (deploy_powershell runs the commands
// themselves under PowerShell):
//
// - the update's check (it names Get-AuthenticodeSignature) of %new%
//   against %exe%: 6 when they are the same file; the signature, which the
//   test gives as DEPLOY_TEST_SIGNATURE="<status> <signer thumbprint>", must
//   be Valid with a thumbprint in %thumbprints% (split at spaces, in any
//   case), else 1; a readable FileVersion of 2.1.0 or later, else 2; no
//   pre-release unless %prerelease% is yes, else 3; not older than the
//   installed exe (a pre-release older than its release) unless %downgrade%
//   is yes, else 4; the built-in values of the FileDescription those of the
//   installed exe, else of %expect%, else 5;
// - the record (it names AppendAllText): appends "<UTC time> <computer>
//   <outcome>" to %record%, {installed} and {offered} in %outcome% replaced
//   by the versions of the files %installed% and %offered% name;
// - the run's version guard (it reads VersionInfo): 0 when the installed
//   exe's FileVersion is 2.1.0 or later and it is no pre-release (or
//   %prerelease% is yes), else 1.
//
// Each answer is logged to DEPLOY_TEST_LOG as
//   powershell check <path>: <answer>
//   powershell record <line>
//   powershell version <path> <FileVersion or "none">: <answer>
// Any other command is an error (exit 2): the script asked something that
// the tests do not answer.

#include "standin_log.hpp"

#include <cwctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace {

std::wstring environment(const std::wstring& name) {
    wchar_t value[4096] = {};
    const DWORD length = GetEnvironmentVariableW(name.c_str(), value, 4096);
    return length == 0 || length >= 4096 ? std::wstring() : std::wstring(value, length);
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

std::string contents(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `text` as PowerShell's [version] reads it (two to four numbers, a part
// not given as -1), or nothing.
std::optional<std::vector<long>> as_version(const std::optional<std::wstring>& text) {
    if (!text || text->empty() || text->back() == L'.') {
        return std::nullopt;
    }
    std::vector<long> numbers;
    std::wistringstream parts(*text);
    for (std::wstring part; std::getline(parts, part, L'.');) {
        if (part.empty() || part.size() > 9 ||
            part.find_first_not_of(L"0123456789") != std::wstring::npos) {
            return std::nullopt;
        }
        numbers.push_back(std::stol(part));
    }
    if (numbers.size() < 2 || numbers.size() > 4) {
        return std::nullopt;
    }
    numbers.resize(4, -1);
    return numbers;
}

const std::vector<long> least = {2, 1, 0, -1};

// "<adapter> <address> <mask>" from the tool's FileDescription, or empty:
// "Gives the adapter A the static address B mask C", each of A, B and C a
// run of characters other than white space. (Parsed by hand: <regex> was
// most of this program's compile.)
std::wstring built_in_values(const std::optional<std::wstring>& description) {
    if (!description) {
        return {};
    }
    const std::wstring& text = *description;
    std::wstring values;
    std::size_t at = 0;
    for (const std::wstring_view before :
         {L"Gives the adapter ", L" the static address ", L" mask "}) {
        if (text.compare(at, before.size(), before) != 0) {
            return {};
        }
        at += before.size();
        const std::size_t start = at;
        while (at < text.size() && !std::iswspace(text[at])) {
            ++at;
        }
        if (at == start) {
            return {};
        }
        values += (values.empty() ? L"" : L" ") + text.substr(start, at - start);
    }
    return at == text.size() ? values : std::wstring{};
}

std::wstring words(const std::wstring& text) {
    std::wistringstream in(text);
    std::wstring joined;
    for (std::wstring word; in >> word;) {
        joined += (joined.empty() ? L"" : L" ") + word;
    }
    return joined;
}

int judged(const std::wstring& copy, const std::wstring& installed) {
    const bool there = file_exists(installed);
    if (there && contents(copy) == contents(installed)) {
        return 6;
    }
    std::wistringstream said(environment(L"DEPLOY_TEST_SIGNATURE"));
    std::wstring status;
    std::wstring thumbprint;
    said >> status >> thumbprint;
    bool listed = false;
    std::wistringstream accepted(environment(L"thumbprints"));
    for (std::wstring each; accepted >> each;) {
        listed = listed || (!thumbprint.empty() && folded(each) == folded(thumbprint));
    }
    if (!file_exists(copy) || status != L"Valid" || !listed) {
        return 1;
    }
    const deploy_test::VersionInfo offered = deploy_test::version_info(copy);
    const auto offered_version = as_version(offered.file_version);
    if (!offered_version || *offered_version < least) {
        return 2;
    }
    if (offered.prerelease && environment(L"prerelease") != L"yes") {
        return 3;
    }
    std::wstring wanted = words(environment(L"expect"));
    if (there) {
        const deploy_test::VersionInfo current = deploy_test::version_info(installed);
        const auto current_version = as_version(current.file_version);
        if (environment(L"downgrade") != L"yes" && current_version &&
            (*offered_version < *current_version ||
             (*offered_version == *current_version && offered.prerelease && !current.prerelease))) {
            return 4;
        }
        const std::wstring have = built_in_values(current.description);
        if (!have.empty()) {
            wanted = have;
        }
    }
    const std::wstring got = built_in_values(offered.description);
    return got.empty() || folded(got) != folded(wanted) ? 5 : 0;
}

int update_check() {
    const std::wstring copy = environment(L"new");
    const int answer = judged(copy, environment(L"exe"));
    deploy_test::log_line(L"powershell check " + copy + L": " + std::to_wstring(answer));
    return answer;
}

std::wstring shown_version(const std::wstring& path) {
    if (!file_exists(path)) {
        return L"none";
    }
    const deploy_test::VersionInfo info = deploy_test::version_info(path);
    std::wstring text = info.file_version.value_or(L"");
    for (wchar_t& each : text) {
        each = each < L' ' || each > L'~' ? L'?' : each;
    }
    if (text.empty()) {
        text = L"unreadable";
    }
    return info.prerelease ? text + L" (pre-release)" : text;
}

void replace_all(std::wstring& text, const std::wstring& what, const std::wstring& with) {
    for (size_t at = text.find(what); at != std::wstring::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

int record() {
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    wchar_t time[32] = {};
    wsprintfW(time, L"%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond);
    std::wstring outcome = environment(L"outcome");
    replace_all(outcome, L"{installed}", shown_version(environment(L"installed")));
    replace_all(outcome, L"{offered}", shown_version(environment(L"offered")));
    const std::wstring line =
        std::wstring(time) + L" " + environment(L"COMPUTERNAME") + L" " + outcome;
    deploy_test::log_line(L"powershell record " + line);
    const HANDLE file = CreateFileW(environment(L"record").c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    const std::string text = deploy_test::utf8(line) + "\r\n";
    DWORD written = 0;
    const bool wrote =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
    CloseHandle(file);
    return wrote ? 0 : 1;
}

int version_check() {
    const std::wstring path = environment(L"exe");
    const deploy_test::VersionInfo info = deploy_test::version_info(path);
    const auto version = as_version(info.file_version);
    const int answer =
        version && *version >= least && (!info.prerelease || environment(L"prerelease") == L"yes")
            ? 0
            : 1;
    deploy_test::log_line(L"powershell version " + path + L" " +
                          info.file_version.value_or(L"none") + L": " + std::to_wstring(answer));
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
        return update_check();
    }
    if (command.find(L"AppendAllText") != std::wstring::npos) {
        return record();
    }
    if (command.find(L"VersionInfo") != std::wstring::npos) {
        return version_check();
    }
    deploy_test::log_line(L"powershell unexpected command: " + command);
    return 2;
}
