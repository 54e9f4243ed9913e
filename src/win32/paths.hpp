// The system directory, where netsh.exe is taken from, and whether a file
// is there.
#pragma once

#include <optional>
#include <string>

namespace ssip::win32 {

// GetSystemDirectoryW(); nullopt when the system cannot say.
std::optional<std::string> system_directory();
// True unless the file system has nothing at `path`.
bool path_exists(const std::string& path);

}  // namespace ssip::win32
