// The process's standard output and standard error.
#pragma once

#include <string_view>

#include "platform.hpp"
#include "win32/system_headers.hpp"

namespace ssip::win32 {

// Writes UTF-8 `text` to the standard handle `which` (STD_OUTPUT_HANDLE or
// STD_ERROR_HANDLE): as UTF-16 through WriteConsoleW when the handle is a
// console, as the UTF-8 bytes otherwise.
WriteResult write_std_handle(DWORD which, std::string_view text);

}  // namespace ssip::win32
