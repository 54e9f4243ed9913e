#include "win32/owner_only_security.hpp"

#include "win32/error.hpp"
#include "win32/unique_handle.hpp"

namespace ssip::win32 {

namespace {

// The TOKEN_USER of this process's token, in a buffer of its own.
std::unique_ptr<std::byte[]> read_token_user() {
    HANDLE token_handle = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token_handle)) {
        fail_launch(GetLastError());
    }
    const UniqueHandle token(token_handle);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);  // only the size
    if (size == 0) {
        fail_launch(GetLastError());
    }
    auto buffer = std::make_unique<std::byte[]>(size);
    if (!GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size)) {
        fail_launch(GetLastError());
    }
    return buffer;
}

}  // namespace

OwnerOnlySecurity::OwnerOnlySecurity() : token_user_(read_token_user()) {
    const PSID sid = user();
    const DWORD acl_size =
        sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
    acl_ = std::make_unique<std::byte[]>(acl_size);
    const auto acl = reinterpret_cast<PACL>(acl_.get());
    if (!InitializeAcl(acl, acl_size, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor_, sid, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) {
        fail_launch(GetLastError());
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
}

PSID OwnerOnlySecurity::user() const {
    return reinterpret_cast<const TOKEN_USER*>(token_user_.get())->User.Sid;
}

}  // namespace ssip::win32
