// A security descriptor that grants access to the tool's own user and to
// nobody else, for objects that no other process has any business opening.
#pragma once

#include <cstddef>
#include <memory>

#include "win32/system_headers.hpp"

namespace ssip::win32 {

class OwnerOnlySecurity {
  public:
    // Reads the user of the process token and builds the descriptor: that
    // user as owner, and a DACL of one ACE allowing it FILE_ALL_ACCESS.
    // Throws Failure (a launch failure) when the system refuses a step.
    OwnerOnlySecurity();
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
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace ssip::win32
