/*
 * Thin wrappers over two Win32 queries, converting between the program's UTF-8 strings and the
 * system's UTF-16.
 */
#include "win32/paths.hpp"

#include "win32/system_headers.hpp"
#include "win32/wide_query.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

std::optional<std::string> system_directory() {
    const std::optional<std::wstring> directory = wide_query(
        [](wchar_t* buffer, DWORD capacity) { return GetSystemDirectoryW(buffer, capacity); });
    return directory ? narrow(directory->data(), directory->size()) : std::nullopt;
}

bool path_exists(const std::string& path) {
    // Any attributes at all count as existing, so a directory passes as well as a file.
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace ssip::win32
