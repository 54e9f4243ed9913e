/*
 * Reads the current process's token user and builds from it a descriptor that admits only that
 * user, optionally sealed with a high-integrity label. process_token_user() and token_user_sid()
 * are also used by other descriptors built for the same user. The OwnerOnlySecurity constructor
 * reads the user, opens the token again to ask about elevation, then builds the label SACL, the
 * one-entry DACL and the descriptor in that order. The first refused step goes to fail_launch().
 */
#include "win32/owner_only_security.hpp"

#include "win32/error.hpp"
#include "win32/unique_handle.hpp"

namespace ssip::win32 {

namespace {

UniqueHandle open_process_token() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        // An empty handle tells the caller to fail, and GetLastError() still holds
        // OpenProcessToken's reason.
        return UniqueHandle();
    }
    return UniqueHandle(token);
}

bool is_elevated(const UniqueHandle& token) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) {
        // TOKEN_ELEVATION has a fixed size, so one call suffices. A refusal counts as a launch
        // failure rather than as "not elevated".
        fail_launch(GetLastError());
    }
    return elevation.TokenIsElevated != 0;
}

// A SACL holding one mandatory label: high integrity, no reading or writing
// from a lower one.
std::unique_ptr<std::byte[]> high_integrity_label() {
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_MANDATORY_LABEL_AUTHORITY;
    // S-1-16-12288: one sub-authority, so the SID fits in a SID record.
    SID high{};
    if (!InitializeSid(&high, &authority, 1)) {
        fail_launch(GetLastError());
    }
    *GetSidSubAuthority(&high, 0) = SECURITY_MANDATORY_HIGH_RID;
    // The mandatory ACE holds the SID's first DWORD, as a DACL entry does. For the 12-byte label
    // SID the total is 8 + 12 - 4 + 12 = 28 bytes.
    const DWORD size =
        sizeof(ACL) + sizeof(SYSTEM_MANDATORY_LABEL_ACE) - sizeof(DWORD) + GetLengthSid(&high);
    auto sacl = std::make_unique<std::byte[]>(size);
    const auto acl = reinterpret_cast<PACL>(sacl.get());
    if (!InitializeAcl(acl, size, ACL_REVISION) ||
        !AddMandatoryAce(acl, ACL_REVISION, 0,
                         SYSTEM_MANDATORY_LABEL_NO_WRITE_UP | SYSTEM_MANDATORY_LABEL_NO_READ_UP,
                         &high)) {
        fail_launch(GetLastError());
    }
    return sacl;
}

}  // namespace

std::unique_ptr<std::byte[]> process_token_user() {
    const UniqueHandle token = open_process_token();
    if (!token) {
        return nullptr;
    }
    DWORD size = 0;
    // This call only reports the needed size. A size of 0 means it failed for some reason other
    // than the missing buffer.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);  // only the size
    if (size == 0) {
        return nullptr;
    }
    auto buffer = std::make_unique<std::byte[]>(size);
    // TOKEN_USER's Sid points into this same buffer, just past the structure, so any PSID taken
    // from it lives only as long as the buffer.
    if (!GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size)) {
        return nullptr;
    }
    return buffer;
}

PSID token_user_sid(const std::unique_ptr<std::byte[]>& token_user) {
    // Precondition: a non-null buffer from process_token_user(). The PSID borrows that buffer's
    // memory.
    return reinterpret_cast<const TOKEN_USER*>(token_user.get())->User.Sid;
}

OwnerOnlySecurity::OwnerOnlySecurity(IntegrityLabel label) {
    token_user_ = process_token_user();
    if (!token_user_) {
        fail_launch(GetLastError());
    }
    const UniqueHandle token = open_process_token();
    if (!token) {
        fail_launch(GetLastError());
    }
    // Otherwise label_ stays null, and the SACL step below is skipped.
    if (label == IntegrityLabel::high || is_elevated(token)) {
        label_ = high_integrity_label();
    }
    const PSID sid = user();
    const DWORD acl_size =
        sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
    acl_ = std::make_unique<std::byte[]>(acl_size);
    const auto acl = reinterpret_cast<PACL>(acl_.get());
    if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor_, sid, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        (label_ && !SetSecurityDescriptorSacl(&descriptor_, TRUE,
                                              reinterpret_cast<PACL>(label_.get()), FALSE))) {
        fail_launch(GetLastError());
    }
    // Filled only after every step has succeeded, so the attributes never point at a half-built
    // descriptor.
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
}

PSID OwnerOnlySecurity::user() const {
    return token_user_sid(token_user_);
}

}  // namespace ssip::win32
