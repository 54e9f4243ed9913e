/*
 * Finds SetProcessMitigationPolicy at run time and asks it to enforce redirection trust for this
 * process, reporting whether that took.
 */
#include "win32/redirection_trust.hpp"

namespace ssip::win32 {

SetMitigationPolicy system_set_mitigation_policy() {
    // GetModuleHandleW loads nothing and takes no reference, since kernel32 is already mapped into
    // the process.
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (kernel32 == nullptr) {
        return nullptr;
    }
    // FARPROC stands for any function: through void* to the one it is.
    return reinterpret_cast<SetMitigationPolicy>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetProcessMitigationPolicy")));
}

bool enforce_redirection_trust(SetMitigationPolicy set_policy) {
    if (set_policy == nullptr) {
        return false;
    }
    PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY policy{};
    policy.EnforceRedirectionTrust = 1;
    return set_policy(ProcessRedirectionTrustPolicy, &policy, sizeof policy) != FALSE;
}

}  // namespace ssip::win32
