// Running a child with its standard input on the null device and both output
// streams captured.
#pragma once

#include <string>

#include "netsh_output.hpp"

namespace ssip::win32 {

// Starts `application` with `command_line` (UTF-8) in `working_directory`,
// drains its output and waits for it to exit. Throws Failure when it cannot
// be started or followed to its end.
ChildResult run_captured(const std::string& application, const std::string& command_line,
                         const std::string& working_directory);

}  // namespace ssip::win32
