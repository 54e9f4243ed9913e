// The capture pipes: names nobody can know in advance, from the system's
// generator; a name already taken, or opened by someone else first, tried
// again a bounded number of times; a descriptor that lets only the tool's
// own user in (and, elevated, only at high integrity).
#include "win32/capture_pipe.hpp"

#include <aclapi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "failure.hpp"
#include "this_program.hpp"
#include "win32/error.hpp"
#include "win32/owner_only_security.hpp"
#include "win32/wide_text.hpp"

namespace ssip {
namespace {

std::wstring fresh_name() {
    static const win32::RandomSource random;
    return win32::random_pipe_name(random);
}

const std::string prefix = R"(\\.\pipe\set-static-ip-)";

void expect_well_formed(const std::string& name) {
    ASSERT_EQ(name.substr(0, prefix.size()), prefix) << name;
    const std::string digits = name.substr(prefix.size());
    EXPECT_EQ(digits.size(), 32u) << name;
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
}

TEST(RandomPipeName, UnpredictableAndUnderTheToolsName) {
    const std::string first = win32::narrow_lossy(fresh_name());
    const std::string second = win32::narrow_lossy(fresh_name());
    for (const std::string& name : {first, second}) {
        expect_well_formed(name);
    }
    // Two names in a row differ: nothing in them follows from the process
    // or a counter. (The process id's digits may well turn up among 32 random
    // hex digits, so that is no test of it.)
    EXPECT_NE(first, second);
}

// Run as a child by the next test.
TEST(RandomPipeName, DISABLED_PrintOne) {
    std::printf("pipe-name=%s\n", win32::narrow_lossy(fresh_name()).c_str());
}

TEST(RandomPipeName, TwoProcessesGetDifferentNames) {
    // A generator seeded alike in every process (rand() is) would give a
    // second run the first one's names, which anyone could then take.
    const std::string first = testing::value_in(
        testing::output_of_child_test("RandomPipeName.DISABLED_PrintOne"), "pipe-name");
    const std::string second = testing::value_in(
        testing::output_of_child_test("RandomPipeName.DISABLED_PrintOne"), "pipe-name");
    expect_well_formed(first);
    expect_well_formed(second);
    EXPECT_NE(first, second);
}

TEST(RandomSource, AMissingDllOrFunctionIsALaunchFailureNamingIt) {
    const win32::RandomSourceNames real;
    struct Case {
        win32::RandomSourceNames names;
        std::string what;
        DWORD error;
    };
    const std::vector<Case> table = {
        {{L"no-such-random.dll", real.gen_random},
         "cannot load no-such-random.dll from the system directory",
         ERROR_MOD_NOT_FOUND},
        // Beside this test's exe, where LoadLibraryW would find it first.
        {{L"planted_dll.dll", real.gen_random},
         "cannot load planted_dll.dll from the system directory",
         ERROR_MOD_NOT_FOUND},
        {{real.dll, "SystemFunction036Ex"},
         "\"SystemFunction036Ex\" not found in advapi32.dll",
         ERROR_PROC_NOT_FOUND},
    };
    for (const Case& c : table) {
        try {
            const win32::RandomSource random(c.names);
            ADD_FAILURE() << "no failure: " << c.what;
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), "failed to execute process: " + c.what + ": " +
                                                       win32::describe_error(c.error));
        }
    }
}

}  // namespace
}  // namespace ssip

// A generator that fails and leaves the bytes as they were, exported by this
// test program so that a RandomSource can take it in RtlGenRandom's place.
extern "C" __declspec(dllexport) BOOLEAN WINAPI ssip_failing_gen_random(PVOID, ULONG) {
    return FALSE;
}
static_assert(
    std::is_same_v<decltype(&ssip_failing_gen_random), ssip::win32::RandomSource::GenRandom>);

namespace ssip {
namespace {

TEST(RandomSource, AGeneratorThatFailsGivesNoPipeName) {
    // Ignored, the failure would leave a name of whatever the buffer held.
    const std::wstring program = win32::widen(testing::this_program());
    const win32::RandomSource failing({program.c_str(), "ssip_failing_gen_random"});
    const std::string failed =
        "failed to execute process: the system's random number generator failed";
    unsigned char bytes[16] = {};
    try {
        failing.fill(bytes, sizeof bytes);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), failed);
    }
    int names = 0;
    try {
        win32::make_capture_pipe([&] {
            ++names;
            return win32::random_pipe_name(failing);
        });
        ADD_FAILURE() << "a pipe was made";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), failed);
    }
    EXPECT_EQ(names, 1);  // not tried again with another name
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
        const std::wstring taken = fresh_name();
        const win32::UniqueHandle squatter = squat(taken, instances);
        ASSERT_TRUE(squatter);
        int calls = 0;
        const auto next_name = [&]() {
            ++calls;
            return !taken_first || calls <= *taken_first ? taken : fresh_name();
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

TEST(MakeCapturePipe, APipeSomeoneOpenedFirstIsGivenUpForANewName) {
    // (how many of the tool's pipes someone opens before the tool's own
    // open; nullopt: every one)
    for (const std::optional<int> opened_first :
         {std::optional<int>(1), std::optional<int>(9), std::optional<int>()}) {
        SCOPED_TRACE(opened_first ? *opened_first : -1);
        int opens = 0;
        std::vector<win32::UniqueHandle> squatters;
        const auto open_child = [&](const std::wstring& name) {
            ++opens;
            if (!opened_first || opens <= *opened_first) {
                squatters.emplace_back(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                                   OPEN_EXISTING, 0, nullptr));
                EXPECT_TRUE(squatters.back());
            }
            return win32::open_child_end(name);
        };
        int names = 0;
        const auto next_name = [&] {
            ++names;
            return fresh_name();
        };
        if (opened_first) {
            const win32::CapturePipe pipe = win32::make_capture_pipe(next_name, open_child);
            EXPECT_TRUE(pipe.ours);
            EXPECT_TRUE(pipe.child);
            EXPECT_EQ(names, *opened_first + 1);
            continue;
        }
        try {
            win32::make_capture_pipe(next_name, open_child);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "failed to execute process: " + win32::describe_error(ERROR_PIPE_BUSY));
        }
        EXPECT_EQ(names, win32::pipe_name_attempts);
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
    const win32::CapturePipe pipe = win32::make_capture_pipe(fresh_name);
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

// The mandatory label of `object`: its integrity level (the label SID's
// last sub-authority) and its policy; nullopt when it has none.
std::optional<std::pair<DWORD, ACCESS_MASK>> label_of(HANDLE object) {
    PACL sacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetSecurityInfo(object, SE_KERNEL_OBJECT, LABEL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, &sacl, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::unique_ptr<void, decltype(&LocalFree)> release(descriptor, &LocalFree);
    if (sacl == nullptr || sacl->AceCount == 0) {
        return std::nullopt;
    }
    EXPECT_EQ(sacl->AceCount, 1);
    void* ace = nullptr;
    EXPECT_TRUE(GetAce(sacl, 0, &ace));
    const auto* label = static_cast<const SYSTEM_MANDATORY_LABEL_ACE*>(ace);
    EXPECT_EQ(label->Header.AceType, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
    const PSID sid = const_cast<DWORD*>(&label->SidStart);
    const SID_IDENTIFIER_AUTHORITY mandatory = SECURITY_MANDATORY_LABEL_AUTHORITY;
    EXPECT_EQ(std::memcmp(GetSidIdentifierAuthority(sid), &mandatory, sizeof mandatory), 0);
    EXPECT_EQ(*GetSidSubAuthorityCount(sid), 1);
    return std::make_pair(*GetSidSubAuthority(sid, 0), label->Mask);
}

bool token_is_elevated() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    const win32::UniqueHandle owner(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size));
    return elevation.TokenIsElevated != 0;
}

TEST(OwnerOnlySecurity, ElevatedOnlyHighIntegrityMayOpen) {
    // Wine does not elevate a test's token: the label is asked for here.
    win32::OwnerOnlySecurity security(win32::IntegrityLabel::high);
    const win32::UniqueHandle pipe(CreateNamedPipeW(fresh_name().c_str(), PIPE_ACCESS_INBOUND,
                                                    PIPE_TYPE_BYTE, 1, 0, 0, 0,
                                                    security.attributes()));
    ASSERT_TRUE(pipe);
    const auto label = label_of(pipe.get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->first, static_cast<DWORD>(SECURITY_MANDATORY_HIGH_RID));
    EXPECT_EQ(label->second, static_cast<ACCESS_MASK>(SYSTEM_MANDATORY_LABEL_NO_WRITE_UP |
                                                      SYSTEM_MANDATORY_LABEL_NO_READ_UP));
}

TEST(OwnerOnlySecurity, TheCapturePipeIsLabelledWhenTheTokenIsElevated) {
    const win32::CapturePipe pipe = win32::make_capture_pipe(fresh_name);
    const auto label = label_of(pipe.ours.get());
    if (token_is_elevated()) {
        ASSERT_TRUE(label);
        EXPECT_EQ(label->first, static_cast<DWORD>(SECURITY_MANDATORY_HIGH_RID));
    } else {
        // Not elevated: the object takes the creator's own level, as
        // anything it makes does; no label of ours is set.
        EXPECT_TRUE(!label || label->first != SECURITY_MANDATORY_HIGH_RID);
    }
}

}  // namespace
}  // namespace ssip
