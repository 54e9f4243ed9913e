// The log file of --log, opened so that a link planted where the log goes
// cannot make the tool (which runs as SYSTEM) write anywhere else, and so
// that runs at the same time append whole records.
#pragma once

#include <string>

#include "platform.hpp"
#include "win32/system_headers.hpp"
#include "win32/unique_handle.hpp"

namespace ssip::win32 {

// Opens (or creates, with the folder's inherited permissions) the file at
// `path` for appending only, without following a reparse point at `path`,
// and refuses what is not a regular file: a reparse point (a symbolic link,
// a junction, ...), a directory, a device, or a file with more than one
// name (a hard link, which leads elsewhere as a symbolic link does).
LogOpening open_log_file(const std::string& path);

// The checks of open_log_file() on a file it has opened, given what the
// system says of it; the file is the log's when they pass.
LogOpening checked_log_file(UniqueHandle file, DWORD file_type,
                            const BY_HANDLE_FILE_INFORMATION& information);

}  // namespace ssip::win32
