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

std::optional<std::string> system_directory() {
    return wide_query(
        [](wchar_t* buffer, DWORD capacity) { return GetSystemDirectoryW(buffer, capacity); });
}

bool path_exists(const std::string& path) {
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace ssip::win32
