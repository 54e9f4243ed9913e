// Redirection trust, asked of the system as the process starts: enforced
// (not only audited) where Windows has it, and nothing lost where it has
// not or refuses.
#include "win32/redirection_trust.hpp"

#include <gtest/gtest.h>

namespace ssip {
namespace {

// What the stand-in for SetProcessMitigationPolicy was asked, and answers.
struct Asked {
    int calls = 0;
    PROCESS_MITIGATION_POLICY policy = ProcessDEPPolicy;
    SIZE_T size = 0;
    DWORD flags = 0;
};
Asked asked;
BOOL answer = TRUE;

BOOL WINAPI set_policy(PROCESS_MITIGATION_POLICY policy, PVOID buffer, SIZE_T size) {
    ++asked.calls;
    asked.policy = policy;
    asked.size = size;
    asked.flags = static_cast<const PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY*>(buffer)->Flags;
    if (!answer) {
        SetLastError(ERROR_INVALID_PARAMETER);
    }
    return answer;
}

TEST(RedirectionTrust, IsEnforcedWhereTheSystemHasIt) {
    asked = {};
    answer = TRUE;
    EXPECT_TRUE(win32::enforce_redirection_trust(set_policy));
    EXPECT_EQ(asked.calls, 1);
    EXPECT_EQ(asked.policy, ProcessRedirectionTrustPolicy);
    EXPECT_EQ(asked.size, sizeof(PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY));
    PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY enforced{};
    enforced.EnforceRedirectionTrust = 1;
    EXPECT_EQ(asked.flags, enforced.Flags);
}

TEST(RedirectionTrust, AWindowsWithoutItOrThatRefusesItIsLeftAsItIs) {
    asked = {};
    EXPECT_FALSE(win32::enforce_redirection_trust(nullptr));
    EXPECT_EQ(asked.calls, 0);

    answer = FALSE;
    EXPECT_FALSE(win32::enforce_redirection_trust(set_policy));
    EXPECT_EQ(asked.calls, 1);
}

}  // namespace
}  // namespace ssip
