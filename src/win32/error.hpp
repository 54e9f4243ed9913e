// Win32 error codes as text, and the failure that ends a run because netsh
// could not be started or followed to its end.
#pragma once

#include <string>

#include "win32/system_headers.hpp"

namespace ssip::win32 {

// The system's message for a Win32 error code, e.g.
// "Access is denied. (Win32 error 5)".
std::string describe_error(DWORD code);

// Throws Failure "failed to execute process: <describe_error(code)>".
[[noreturn]] void fail_launch(DWORD code);

}  // namespace ssip::win32
