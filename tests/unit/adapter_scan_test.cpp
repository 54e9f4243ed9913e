#include "adapter_scan.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "failure.hpp"
#include "fake_platform.hpp"

namespace ssip {
namespace {

using testing::adapter;
using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::line_for;
using testing::target;

// ---- Announcement line --------------------------------------------------------

TEST(AnnouncementLine, MatchesTheDocumentedBytes) {
    EXPECT_EQ(announcement_line("Ethernet 2", "192.168.55.100"),
              "netsh interface ipv4 set address name=\"Ethernet 2\" static 192.168.55.100 "
              "255.255.255.0 \n");
    EXPECT_EQ(announcement_line("", "192.168.55.100"),
              "netsh interface ipv4 set address name=\"\" static 192.168.55.100 255.255.255.0 \n");
    // The name is shown as it is: no escaping of quotes or backslashes.
    EXPECT_EQ(announcement_line("a\"b\\", "1.2.3.4"),
              "netsh interface ipv4 set address name=\"a\"b\\\" static 1.2.3.4 255.255.255.0 \n");
}

// ---- The scan -------------------------------------------------------------------

std::string run_for(const std::string& name) {
    return "C:\\Windows\\system32\\netsh.exe | \"netsh\" interface ipv4 set address name= " + name +
           " static 192.168.55.100 255.255.255.0";
}

TEST(Scan, NoMatchWritesNothingAndRunsNothing) {
    FakePlatform platform;
    platform.adapters = {
        adapter("lo", std::nullopt),
        adapter("one off", "3A:E8:67:9D:62:09"),
        adapter("lower", "3a:e8:67:9d:62:08"),
        adapter("dashes", "3A-E8-67-9D-62-08"),
        adapter("long", "3A:E8:67:9D:62:08:00:00"),
        adapter("short", "3A:E8:67:9D:62"),
    };
    EXPECT_TRUE(run_scan(platform));
    EXPECT_THAT(platform.events(), ElementsAre("list"));
}

TEST(Scan, EveryMatchIsHandledInListOrder) {
    FakePlatform platform;
    platform.adapters = {
        adapter("other", "00:11:22:33:44:55"), adapter("First", target),
        adapter("none", std::nullopt),         adapter("Second", target),
        adapter("after", "3A:E8:67:9D:62:07"),
    };
    EXPECT_TRUE(run_scan(platform));
    EXPECT_THAT(platform.events(),
                ElementsAre("list", "write " + line_for("First"), "run " + run_for("First"),
                            "write " + line_for("Second"), "run " + run_for("Second")));
}

TEST(Scan, ListingFailureEndsTheRunBeforeAnyOutput) {
    FakePlatform platform;
    platform.on_list = [] { throw Failure("boom"); };
    platform.adapters = {adapter("First", target)};
    EXPECT_THROW(run_scan(platform), Failure);
    EXPECT_THAT(platform.events(), ElementsAre("list"));
}

TEST(Scan, OutputWithoutAHandleIsDroppedAndTheRunGoesOn) {
    for (const auto kind : {WriteResult::Kind::no_handle, WriteResult::Kind::invalid_handle}) {
        FakePlatform platform;
        platform.adapters = {adapter("A", target), adapter("B", target)};
        platform.write_results = {{kind, "The handle is invalid."}, {kind, ""}};
        EXPECT_TRUE(run_scan(platform));
        EXPECT_THAT(platform.entries_with_prefix("run "), ElementsAre(run_for("A"), run_for("B")));
    }
}

TEST(Scan, OtherOutputErrorsEndTheRunBeforeNetsh) {
    FakePlatform platform;
    platform.adapters = {adapter("A", target), adapter("B", target)};
    platform.write_results = {{WriteResult::Kind::failed, "The disk is full. (Win32 error 112)"}};
    try {
        run_scan(platform);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "failed printing to stdout: The disk is full. (Win32 error 112)");
    }
    EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
    EXPECT_EQ(platform.entries_with_prefix("write ").size(), 1u);
}

TEST(Scan, LaunchFailureStopsTheWalkAfterTheLine) {
    FakePlatform platform;
    platform.adapters = {adapter("A", target), adapter("B", target)};
    platform.on_run = [](const std::string&, const std::string&) -> ChildResult {
        throw Failure("failed to execute process: Access is denied. (Win32 error 5)");
    };
    EXPECT_THROW(run_scan(platform), Failure);
    EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(line_for("A")));
    EXPECT_EQ(platform.entries_with_prefix("run ").size(), 1u);
}

TEST(Scan, MissingNetshStopsTheWalk) {
    FakePlatform platform;
    platform.files.clear();
    platform.adapters = {adapter("A", target), adapter("B", target)};
    try {
        run_scan(platform);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "failed to execute process: program not found");
    }
    EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(line_for("A")));
    EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
}

TEST(Scan, NameReachesNetshAsOneArgument) {
    FakePlatform platform;
    platform.adapters = {adapter("LAN \"x\" \\", target)};
    run_scan(platform);
    EXPECT_THAT(platform.entries_with_prefix("run "),
                ElementsAre(HasSubstr(" name= \"LAN \\\"x\\\" \\\\\" static ")));
}

}  // namespace
}  // namespace ssip
