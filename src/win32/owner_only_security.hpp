// A security descriptor that grants access to the tool's own user and to
// nobody else, for objects that no other process has any business opening.
//
// An administrator's elevated and non-elevated processes run as the same
// user, so a DACL alone would let the non-elevated ones in too. When the
// tool runs elevated, the descriptor also carries a high-integrity
// mandatory label that forbids reading and writing from below: only
// processes of high integrity or above may open the object.
#pragma once

#include <cstddef>
#include <memory>

#include "win32/system_headers.hpp"

namespace ssip::win32 {

// The TOKEN_USER of this process's token, with the SID after it, in a
// buffer of its own; nullptr when the system refuses, GetLastError() then
// telling why.
std::unique_ptr<std::byte[]> process_token_user();
// The user's SID in what process_token_user() gave.
PSID token_user_sid(const std::unique_ptr<std::byte[]>& token_user);

// Whether the descriptor carries the high-integrity label: when the process
// token is elevated, or always (for the tests, whose token Wine does not
// elevate).
enum class IntegrityLabel { when_elevated, high };

class OwnerOnlySecurity {
  public:
    // Reads the user of the process token and builds the descriptor: that
    // user as owner, a DACL of one ACE allowing it FILE_ALL_ACCESS, and the
    // label as `label` says. Throws Failure (a launch failure) when the
    // system refuses a step.
    explicit OwnerOnlySecurity(IntegrityLabel label = IntegrityLabel::when_elevated);
    // The descriptor points into the buffers: it stays where it is.
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    // Security attributes with this descriptor, not inheritable.
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
    // The user's SID, as the descriptor names it.
    PSID user() const;

  private:
    std::unique_ptr<std::byte[]> token_user_;  // TOKEN_USER and the SID after it
    std::unique_ptr<std::byte[]> acl_;
    std::unique_ptr<std::byte[]> label_;  // the SACL with the label, when there is one
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace ssip::win32
