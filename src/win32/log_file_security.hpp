// The permissions a log file gets when a run makes it. The tool runs as
// SYSTEM and its log says what each run found and did; left to inherit its
// folder's permissions (every user may read %SystemRoot%\Logs), a new log
// could be read by anyone and held open against the runs. Its DACL is
// therefore explicit and protected from inheritance: full access for
// SYSTEM, the Administrators and the user the tool runs as, and for nobody
// else. A log that is already there and lets anyone else in (a log of 2.0.0
// that took the folder's read access for Users, say) is given the same
// DACL when a run opens it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "win32/system_headers.hpp"

namespace ssip::win32 {

class LogFileSecurity {
  public:
    // Builds the descriptor; error() says whether a step was refused.
    LogFileSecurity();
    // The descriptor points into the buffers: it stays where it is.
    LogFileSecurity(const LogFileSecurity&) = delete;
    LogFileSecurity& operator=(const LogFileSecurity&) = delete;

    // ERROR_SUCCESS, or the code of the step the system refused.
    DWORD error() const { return error_; }
    // Security attributes with this descriptor, not inheritable.
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
    // The descriptor itself, to give a log that is there.
    PSECURITY_DESCRIPTOR descriptor() { return &descriptor_; }

    // Whom else a file of `descriptor` lets in: nullopt when only SYSTEM,
    // the Administrators and the tool's user; otherwise, for the record,
    // the SIDs of the entries that allow anyone else ("S-1-5-32-545,
    // S-1-1-0"), "everyone: it has no DACL", or "whoever its folder lets
    // in: its entries are inherited" (a later change of the folder's
    // permissions would reach the log). Entries that deny are no one's way
    // in. Call only when error() is ERROR_SUCCESS.
    std::optional<std::string> others_let_in(PSECURITY_DESCRIPTOR descriptor) const;

  private:
    DWORD build();

    std::unique_ptr<std::byte[]> token_user_;
    alignas(SID) std::byte system_[SECURITY_MAX_SID_SIZE] = {};
    alignas(SID) std::byte administrators_[SECURITY_MAX_SID_SIZE] = {};
    std::unique_ptr<std::byte[]> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    DWORD error_ = ERROR_SUCCESS;
};

}  // namespace ssip::win32
