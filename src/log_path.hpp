// Which --log paths can name the log. The tool runs as SYSTEM, and Windows
// opens far more than files by name: "\\.\pipe\x" connects to a pipe whose
// server may then act with the caller's rights, "\\?\" and "\??\" reach any
// object of the system's namespace, and "NUL" or "COM1" (with any
// extension, in any folder) a device. Only a path to a file in a folder,
// on a drive (C:\...) or a share (\\server\share\...), is taken, and that
// is decided from the text alone, before anything is opened.
//
// A relative path ("set-static-ip.log", "..\logs\x.log", "\logs\x.log",
// "C:x.log") is taken too: the system makes it absolute from the current
// directory, and the absolute path it makes must pass again (PathForm::full).
#pragma once

#include <string_view>

namespace ssip {

enum class PathForm {
    given,  // as typed: a relative path is fine
    full,   // as the system made it absolute: only a drive-letter or UNC path
};

// Why `path` cannot name the log, as the end of "the log ... is not a path
// to a file: "; empty when it can. '/' counts as '\', as it does for Windows.
std::string_view log_path_problem(std::string_view path, PathForm form);

}  // namespace ssip
