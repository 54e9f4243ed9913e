#include "win32/paths.hpp"

#include "win32/system_headers.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

// Calls `fill(buffer, capacity)`, a Win32 function that answers the length it
// wrote, or the capacity it needs when the buffer is too small, or 0 on
// failure; grows the buffer until the text fits.
template <typename Fill>
std::optional<std::string> wide_query(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD answer = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (answer == 0) {
            return std::nullopt;
        }
        if (answer < buffer.size()) {
            return narrow(buffer.data(), answer);
        }
        buffer.resize(answer + 1);
    }
}

}  // namespace

std::optional<std::string> module_directory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        // Truncated: the answer equals the capacity.
        buffer.resize(buffer.size() * 2);
    }
    const std::size_t slash = buffer.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return std::nullopt;
    }
    // Keep the separator for a drive root, "C:\".
    const std::size_t keep = (slash == 2 && buffer[1] == L':') ? slash + 1 : slash;
    return narrow(buffer.data(), keep);
}

std::optional<std::string> system_directory() {
    return wide_query(
        [](wchar_t* buffer, DWORD capacity) { return GetSystemDirectoryW(buffer, capacity); });
}

std::optional<std::string> windows_directory() {
    return wide_query(
        [](wchar_t* buffer, DWORD capacity) { return GetWindowsDirectoryW(buffer, capacity); });
}

std::optional<std::string> path_variable() {
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (needed == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::string();
    }
    return wide_query([](wchar_t* buffer, DWORD capacity) {
        return GetEnvironmentVariableW(L"PATH", buffer, capacity);
    });
}

std::optional<std::string> full_path(const std::string& path) {
    const std::wstring wide = widen(path);
    return wide_query([&](wchar_t* buffer, DWORD capacity) {
        return GetFullPathNameW(wide.c_str(), capacity, buffer, nullptr);
    });
}

bool path_exists(const std::string& path) {
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace ssip::win32
