// The capture pipes: names nobody can know in advance, a name already taken
// tried again a bounded number of times, and a descriptor that lets only
// the tool's own user in.
#include "win32/capture_pipe.hpp"

#include <aclapi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "failure.hpp"
#include "win32/error.hpp"
#include "win32/wide_text.hpp"

namespace ssip {
namespace {

TEST(RandomPipeName, UnpredictableAndUnderTheToolsName) {
    const std::string first = win32::narrow_lossy(win32::random_pipe_name());
    const std::string second = win32::narrow_lossy(win32::random_pipe_name());
    const std::string prefix = R"(\\.\pipe\set-static-ip-)";
    for (const std::string& name : {first, second}) {
        ASSERT_EQ(name.substr(0, prefix.size()), prefix) << name;
        const std::string digits = name.substr(prefix.size());
        EXPECT_EQ(digits.size(), 32u) << name;
        EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    }
    // Two names in a row differ: nothing in them follows from the process
    // or a counter. (The process id's digits may well turn up among 32 random
    // hex digits, so that is no test of it.)
    EXPECT_NE(first, second);
}

// A pipe someone else made first under `name`, with `instances` allowed.
win32::UniqueHandle squat(const std::wstring& name, DWORD instances) {
    return win32::UniqueHandle(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, instances, 0, 0, 0, nullptr));
}

TEST(MakeCapturePipe, ANameTakenIsTriedAgainUpToTenTimes) {
    // (instances the squatter's pipe allows, names taken before a free one;
    // nullopt: every name is taken)
    const std::vector<std::pair<DWORD, std::optional<int>>> table = {
        {1, 0},
        {1, 1},
        {1, 9},
        {1, std::nullopt},
        {PIPE_UNLIMITED_INSTANCES, 1},
        {PIPE_UNLIMITED_INSTANCES, std::nullopt},
    };
    for (const auto& [instances, taken_first] : table) {
        SCOPED_TRACE(::testing::Message() << instances << " instances, "
                                          << (taken_first ? *taken_first : -1) << " taken");
        const std::wstring taken = win32::random_pipe_name();
        const win32::UniqueHandle squatter = squat(taken, instances);
        ASSERT_TRUE(squatter);
        int calls = 0;
        const auto next_name = [&]() {
            ++calls;
            return !taken_first || calls <= *taken_first ? taken : win32::random_pipe_name();
        };
        if (taken_first) {
            const win32::CapturePipe pipe = win32::make_capture_pipe(next_name);
            EXPECT_TRUE(pipe.ours);
            EXPECT_TRUE(pipe.child);
            EXPECT_EQ(calls, *taken_first + 1);
            continue;
        }
        try {
            win32::make_capture_pipe(next_name);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            // The system's answer to the last name tried.
            const std::string what = failure.what();
            EXPECT_TRUE(what == "failed to execute process: " +
                                    win32::describe_error(ERROR_ACCESS_DENIED) ||
                        what ==
                            "failed to execute process: " + win32::describe_error(ERROR_PIPE_BUSY))
                << what;
        }
        EXPECT_EQ(calls, win32::pipe_name_attempts);
        EXPECT_EQ(calls, 10);
    }
}

// The user of this process's token, read here on its own.
std::unique_ptr<std::byte[]> token_user() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    const win32::UniqueHandle owner(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    auto buffer = std::make_unique<std::byte[]>(size);
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.get(), size, &size));
    return buffer;
}

TEST(MakeCapturePipe, OnlyTheToolsUserMayOpenIt) {
    const auto user_buffer = token_user();
    const PSID user = reinterpret_cast<const TOKEN_USER*>(user_buffer.get())->User.Sid;
    const win32::CapturePipe pipe = win32::make_capture_pipe();
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(pipe.ours.get(), SE_KERNEL_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::unique_ptr<void, decltype(&LocalFree)> release(descriptor, &LocalFree);
    ASSERT_NE(owner, nullptr);
    EXPECT_TRUE(EqualSid(owner, user));
    ASSERT_NE(dacl, nullptr);  // a null DACL would let everyone in
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
    EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart), user));
}

}  // namespace
}  // namespace ssip
