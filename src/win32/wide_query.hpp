// Win32's way of handing back text of a length not known in advance: the
// caller offers a buffer, and the function answers the length it wrote, or
// the capacity it needs when the buffer is too small, or 0 on failure.
#pragma once

#include <optional>
#include <string>

#include "win32/system_headers.hpp"

namespace ssip::win32 {

// Calls `fill(buffer, capacity)` (GetSystemDirectoryW, GetFullPathNameW,
// GetFinalPathNameByHandleW, GetLongPathNameW, ...) with a buffer grown to
// the capacity it asks for. nullopt on failure, GetLastError() then telling
// why; also when the text keeps growing between the calls
// (ERROR_INSUFFICIENT_BUFFER).
template <typename Fill>
std::optional<std::wstring> wide_query(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD answer = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (answer == 0) {
            return std::nullopt;
        }
        if (answer < buffer.size()) {
            buffer.resize(answer);
            return buffer;
        }
        buffer.resize(answer + 1);
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return std::nullopt;
}

}  // namespace ssip::win32
