// SPDX-FileCopyrightText: 2026 The set-static-ip developers
// SPDX-License-Identifier: MIT
//
// What the deploy recipes' stand-ins share: appending one line to the file
// that DEPLOY_TEST_LOG names, and reading a file's version resource (its
// FileVersion, FileDescription and pre-release flag), as Windows Explorer
// and PowerShell's VersionInfo do.

#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace deploy_test {

// UTF-8 of `text`, for the log.
inline std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// Appends `line` and a line break to DEPLOY_TEST_LOG (nothing when unset).
inline void log_line(const std::wstring& line) {
    wchar_t log[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"DEPLOY_TEST_LOG", log, MAX_PATH) == 0) {
        return;
    }
    const HANDLE file =
        CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::string text = utf8(line) + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// What PowerShell's VersionInfo gives of `path`'s version resource: the
// FileVersion and FileDescription strings of its first translation (nothing
// when absent) and whether its fixed FileFlags carry VS_FF_PRERELEASE.
struct VersionInfo {
    std::optional<std::wstring> file_version;
    std::optional<std::wstring> description;
    bool prerelease = false;
};

inline VersionInfo version_info(const std::wstring& path) {
    VersionInfo info;
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return info;
    }
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
        return info;
    }
    void* found = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", &found, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(found);
        info.prerelease = (fixed->dwFileFlags & fixed->dwFileFlagsMask & VS_FF_PRERELEASE) != 0;
    }
    struct Translation {
        WORD language;
        WORD code_page;
    };
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &found, &length) ||
        length < sizeof(Translation)) {
        return info;
    }
    const auto* translation = static_cast<const Translation*>(found);
    const auto text = [&](const wchar_t* name) -> std::optional<std::wstring> {
        wchar_t key[96] = {};
        wsprintfW(key, L"\\StringFileInfo\\%04x%04x\\%s", translation->language,
                  translation->code_page, name);
        void* value = nullptr;
        UINT chars = 0;
        if (!VerQueryValueW(data.data(), key, &value, &chars) || chars == 0) {
            return std::nullopt;
        }
        return std::wstring(static_cast<const wchar_t*>(value));
    };
    info.file_version = text(L"FileVersion");
    info.description = text(L"FileDescription");
    return info;
}

// The FileVersion string of `path`'s version resource, in its first
// translation; nothing when the file has none.
inline std::optional<std::wstring> file_version(const std::wstring& path) {
    return version_info(path).file_version;
}

}  // namespace deploy_test
