/*
 * Builds at construction the explicit, inheritance-protected DACL a new log file gets, and checks
 * a descriptor already on a log against it. The constructor runs build(), which reads the
 * process's token user, creates the SYSTEM and Administrators SIDs in fixed buffers, sizes and
 * fills an ACL with one FILE_ALL_ACCESS entry per SID, and points the descriptor and attributes at
 * it. The code of the first refused step is kept in error_. others_let_in() compares against those
 * same stored SIDs, so it needs build() to have succeeded.
 */
#include "win32/log_file_security.hpp"

#include <sddl.h>

#include "win32/owner_only_security.hpp"
#include "win32/wide_text.hpp"

namespace ssip::win32 {

namespace {

// Gives the SID in SDDL form for the record. When conversion fails, a fixed phrase is returned so
// the check still finishes.
std::string sid_text(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) {
        return "(a SID the system cannot show)";
    }
    // The system allocates the text with LocalAlloc, so it is freed only after it has been copied
    // into the narrow string.
    std::string shown = narrow_lossy(text);
    LocalFree(text);
    return shown;
}

}  // namespace

// error_ is the last member declared. Every member build() fills has therefore already been
// default-initialised when build() runs, and no later initialiser can zero what it wrote.
LogFileSecurity::LogFileSecurity() : error_(build()) {}

std::optional<std::string> LogFileSecurity::others_let_in(PSECURITY_DESCRIPTOR descriptor) const {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    // A DACL that is absent or null grants every access to everyone, so it is reported rather than
    // passed.
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present ||
        dacl == nullptr) {
        return std::string("everyone: it has no DACL");
    }
    const PSID user = token_user_sid(token_user_);
    std::string others;
    bool inherited = false;
    // Entries are judged one by one, and denying entries are skipped wherever they stand.
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) {
            return std::string("whoever its unreadable entries let in");
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Inheritance is noted across every entry, denying ones too. It is reported only when no
        // foreign SID was found.
        inherited = inherited || (header->AceFlags & INHERITED_ACE) != 0;
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            continue;
        }
        // Any other kind of entry (an object's, a callback's) counts as
        // letting someone in.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // SidStart is the first DWORD of the SID stored inline in the entry. Thanks to the &&
        // below, it is read as a SID only for ACCESS_ALLOWED_ACE_TYPE.
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE &&
            (EqualSid(sid, const_cast<std::byte*>(system_)) ||
             EqualSid(sid, const_cast<std::byte*>(administrators_)) || EqualSid(sid, user))) {
            continue;
        }
        // Names are joined with commas: Users then Everyone give "S-1-5-32-545, S-1-1-0".
        others += others.empty() ? "" : ", ";
        others +=
            header->AceType == ACCESS_ALLOWED_ACE_TYPE ? sid_text(sid) : "an entry of another kind";
    }
    if (!others.empty()) {
        return others;
    }
    if (inherited) {
        return std::string("whoever its folder lets in: its entries are inherited");
    }
    return std::nullopt;
}

DWORD LogFileSecurity::build() {
    token_user_ = process_token_user();
    if (!token_user_) {
        // process_token_user() leaves the system's reason in GetLastError() when it returns
        // nullptr.
        return GetLastError();
    }
    // Each size starts as its buffer's capacity, SECURITY_MAX_SID_SIZE, which is enough for any
    // SID.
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
    // When the tool runs as SYSTEM, user equals system_, so two entries are added and no SID
    // appears twice.
    const std::size_t count = user_apart ? 3 : 2;
    DWORD acl_size = sizeof(ACL);
    for (std::size_t i = 0; i < count; ++i) {
        // Each ACCESS_ALLOWED_ACE already holds the SID's first DWORD as SidStart, so that DWORD
        // is counted once. SYSTEM's 12-byte SID takes 12 - 4 + 12 = 20 bytes on top of the 8-byte
        // ACL header.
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
    // The attributes are filled last, so any earlier failure leaves them zeroed with no
    // descriptor.
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    return ERROR_SUCCESS;
}

}  // namespace ssip::win32
