#include "win32/log_file_security.hpp"

#include "win32/owner_only_security.hpp"

namespace ssip::win32 {

LogFileSecurity::LogFileSecurity() : error_(build()) {}

DWORD LogFileSecurity::build() {
    token_user_ = process_token_user();
    if (!token_user_) {
        return GetLastError();
    }
    DWORD system_size = sizeof system_;
    DWORD administrators_size = sizeof administrators_;
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, system_, &system_size) ||
        !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators_,
                            &administrators_size)) {
        return GetLastError();
    }
    // SYSTEM, the Administrators, and the user unless it is one of them
    // (the tool running as SYSTEM): one entry each.
    const PSID user = token_user_sid(token_user_);
    const bool user_apart = !EqualSid(user, system_) && !EqualSid(user, administrators_);
    PSID sids[] = {system_, administrators_, user};
    const std::size_t count = user_apart ? 3 : 2;
    DWORD acl_size = sizeof(ACL);
    for (std::size_t i = 0; i < count; ++i) {
        acl_size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sids[i]);
    }
    acl_ = std::make_unique<std::byte[]>(acl_size);
    const auto acl = reinterpret_cast<PACL>(acl_.get());
    if (!InitializeAcl(acl, acl_size, ACL_REVISION)) {
        return GetLastError();
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sids[i])) {
            return GetLastError();
        }
    }
    // Protected: the folder's inheritable entries do not come with it.
    if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return GetLastError();
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    return ERROR_SUCCESS;
}

}  // namespace ssip::win32
