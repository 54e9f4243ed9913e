// Win32 error codes as the diagnostics show them.
#include "win32/error.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "failure.hpp"

namespace ssip {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

TEST(DescribeError, TheSystemsMessageThenTheCode) {
    // The message is the system's, in its language; its line end is gone.
    const std::string denied = win32::describe_error(ERROR_ACCESS_DENIED);
    const std::string code = " (Win32 error 5)";
    EXPECT_THAT(denied, EndsWith(code));
    const std::string message = denied.substr(0, denied.size() - code.size());
    EXPECT_NE(message, "Unknown error");
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_NE(message.back(), ' ');
    // A code the system has no message for.
    EXPECT_EQ(win32::describe_error(0x2000FFFF), "Unknown error (Win32 error 536936447)");
}

TEST(FailLaunch, IsALaunchFailure) {
    try {
        win32::fail_launch(ERROR_FILE_NOT_FOUND);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_THAT(failure.what(), StartsWith("failed to execute process: "));
        EXPECT_THAT(failure.what(), EndsWith(" (Win32 error 2)"));
        EXPECT_GT(std::strlen(failure.what()),
                  std::strlen("failed to execute process:  (Win32 error 2)"));
    }
}

}  // namespace
}  // namespace ssip
