// The places netsh.exe is looked for, and the file-system questions the
// search asks. Each answers nullopt when the system cannot say.
#pragma once

#include <optional>
#include <string>

namespace ssip::win32 {

// The directory of the running program's own executable.
std::optional<std::string> module_directory();
std::optional<std::string> system_directory();
std::optional<std::string> windows_directory();
// The PATH variable: nullopt when it is not set, empty when it is empty.
std::optional<std::string> path_variable();
// `path` made absolute against the working directory.
std::optional<std::string> full_path(const std::string& path);
// True unless the file system has nothing at `path`.
bool path_exists(const std::string& path);

}  // namespace ssip::win32
