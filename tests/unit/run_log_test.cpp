// --log over the fake platform: the record a run appends, for each way a run
// can end; when the log is opened and what a log that cannot be opened or
// written does to the run; and that the run's own output stays as it is.
#include "run_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "built_in_values.hpp"
#include "failure.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "settings.hpp"
#include "usage.hpp"

namespace ssip {
namespace {

using testing::adapter;
using testing::child_result;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakePlatform;
using ::testing::IsEmpty;
using testing::near_miss_mac;
using testing::target;

const std::string prefix = "2026-12-16T23:46:34Z PC-0815 ";
const std::string log_path = "C:\\Windows\\Logs\\set-static-ip.log";
const std::string elevation = "The requested operation requires elevation (Run as administrator).";

std::string record(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += prefix + line + "\n";
    }
    return text;
}

std::string first_line(const std::string& title) {
    return version_name(source_commit()) + ": " + title;
}

std::string built_in() {
    return "built in: adapter " + target + ", address " + std::string(settings::static_ip) +
           ", mask " + std::string(settings::subnet_mask);
}

// ---- The record of each kind of run -------------------------------------------------

struct RecordCase {
    std::string label;
    std::vector<std::string> args;  // besides the log
    std::function<void(FakePlatform&)> set_up;
    int status;
    std::vector<std::string> lines;  // after the first three
    std::string title = "run";       // what the first line says was asked
};

void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.label;
}

// The same platform, set up by `set_up`, with the arguments `args`.
FakePlatform run_on(const RecordCase& c, const std::vector<std::string>& args, int& status) {
    FakePlatform platform;
    c.set_up(platform);
    status = run_tool(platform, args);
    return platform;
}

class Record : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Record, SaysWhatTheRunFoundAndDidAndLeavesItsOutputAsItIs) {
    const RecordCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--log", log_path});
    int status = 0;
    const FakePlatform logged = run_on(c, args, status);
    EXPECT_EQ(status, c.status);

    std::vector<std::string> lines = {first_line(c.title), built_in(), "arguments:"};
    for (const std::string& arg : args) {
        lines.back() += " \"" + arg + "\"";
    }
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    // Opened before anything else; the whole record in one append, last.
    const std::vector<std::string> events = logged.events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), "open_log " + log_path);
    EXPECT_EQ(events.back(), "append " + record(lines));
    EXPECT_EQ(logged.entries_with_prefix("append ").size(), 1u);

    // Standard output, standard error and what ran are those of the run
    // without the log, byte for byte, and so is the status.
    int plain_status = 0;
    const FakePlatform plain = run_on(c, c.args, plain_status);
    EXPECT_EQ(plain_status, status);
    EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.end() - 1), plain.events());
}

void two_matches_with_addresses(FakePlatform& platform) {
    platform.adapters = {
        adapter("Wi-Fi", near_miss_mac(), {{"192.168.1.20", 24}}),
        adapter("Ethernet 2", target, {{"10.1.2.3", 24}, {"169.254.7.1", 16}}),
        adapter("Dock\tLAN", target),
    };
}

void two_connected_matches(FakePlatform& platform) {
    two_matches_with_addresses(platform);
    for (AdapterEntry& entry : platform.adapters) {
        entry.connected = true;
    }
}

void both_changed(FakePlatform& platform) {
    two_connected_matches(platform);
    testing::netsh_sets_the_address(platform);
}

// netsh exits 0 for both and changes nothing.
void neither_changed(FakePlatform& platform) {
    two_connected_matches(platform);
    platform.adapters[2].dhcp_enabled = true;
}

void refused_once(FakePlatform& platform) {
    two_matches_with_addresses(platform);
    int runs = 0;
    platform.on_run = [&platform, runs](const std::string&, const std::string&) mutable {
        if (++runs == 1) {
            return child_result(1, "\r\n" + elevation + "\r\n\r\n", "second\r\n");
        }
        platform.adapters[2].stored = testing::stored_static();
        return child_result(0, "Ok.\r\n");
    };
}

const std::string wanted =
    std::string(settings::static_ip) + "/" + std::to_string(settings::prefix_length);

// What the record says of an adapter without link that stores the address.
const std::string stored_ours = "stored static " + std::string(settings::static_ip) + " " +
                                std::string(settings::subnet_mask) +
                                "; takes effect once it is connected";

const std::vector<std::string> two_matches = {
    "match \"Ethernet 2\" has IPv4 10.1.2.3/24, 169.254.7.1/16",
    "match \"Dock<U+0009>LAN\" has no IPv4 address",
};

std::vector<std::string> then(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Record,
    ::testing::Values(
        RecordCase{"Change",
                   {},
                   both_changed,
                   0,
                   then(two_matches,
                        {"confirmed \"Ethernet 2\": has IPv4 " + wanted,
                         "confirmed \"Dock<U+0009>LAN\": has IPv4 " + wanted, "exit status 0"})},
        RecordCase{
            "NotConfirmed",
            {},
            neither_changed,
            1,
            {"match \"Ethernet 2\" has IPv4 10.1.2.3/24, 169.254.7.1/16",
             "match \"Dock<U+0009>LAN\" has no IPv4 address, DHCP on",
             "not confirmed \"Ethernet 2\": has IPv4 10.1.2.3/24, 169.254.7.1/16",
             "not confirmed \"Dock<U+0009>LAN\": has no IPv4 address, DHCP on", "exit status 1"}},
        RecordCase{
            "NotConnected",
            {},
            two_matches_with_addresses,
            0,
            then(two_matches, {"confirmed \"Ethernet 2\": " + stored_ours,
                               "confirmed \"Dock<U+0009>LAN\": " + stored_ours, "exit status 0"})},
        RecordCase{
            "RefusedByNetsh",
            {},
            refused_once,
            1,
            then(two_matches, {"netsh refused the change for \"Ethernet 2\" with exit status 1",
                               "netsh: " + elevation, "netsh: second",
                               "confirmed \"Dock<U+0009>LAN\": " + stored_ours, "exit status 1"})},
        RecordCase{"NoMatch",
                   {},
                   [](FakePlatform& platform) {
                       platform.adapters = {adapter("Wi-Fi", near_miss_mac()),
                                            adapter("lo", std::nullopt)};
                   },
                   0,
                   {"no adapter matches (2 listed)", "exit status 0"}},
        RecordCase{"ListingFailed",
                   {},
                   [](FakePlatform& platform) {
                       platform.on_list = [] {
                           throw Failure(
                               "failed to list network adapters: \"GetAdapterAddresses\" failed "
                               "with code 87");
                       };
                   },
                   101,
                   {"stopped: failed to list network adapters: \"GetAdapterAddresses\" failed "
                    "with code 87",
                    "exit status 101"}},
        RecordCase{"NetshCouldNotStart",
                   {},
                   [](FakePlatform& platform) {
                       two_matches_with_addresses(platform);
                       platform.on_run = [](const std::string&, const std::string&) -> ChildResult {
                           throw Failure(
                               "failed to execute process: Access is denied. (Win32 error 5)");
                       };
                   },
                   101,
                   then(two_matches,
                        {"stopped: failed to execute process: Access is denied. (Win32 error 5)",
                         "exit status 101"})},
        RecordCase{"DryRun",
                   {"-WhatIf"},
                   two_matches_with_addresses,
                   0,
                   then(two_matches, {"exit status 0"}),
                   "dry run, nothing is changed"},
        RecordCase{"Check",
                   {"/Check"},
                   [](FakePlatform& platform) {
                       two_connected_matches(platform);
                       platform.adapters[1] = testing::as_set(platform.adapters[1]);
                   },
                   1,
                   {"match \"Ethernet 2\" has IPv4 " + wanted,
                    "match \"Dock<U+0009>LAN\" has no IPv4 address",
                    "as asked \"Ethernet 2\": has IPv4 " + wanted,
                    "differs \"Dock<U+0009>LAN\": has no IPv4 address", "exit status 1"},
                   "check, nothing is changed"},
        RecordCase{"IfNeeded",
                   {"-if-needed"},
                   [](FakePlatform& platform) {
                       both_changed(platform);
                       platform.adapters[1] = testing::as_set(platform.adapters[1]);
                   },
                   0,
                   {"match \"Ethernet 2\" has IPv4 " + wanted,
                    "match \"Dock<U+0009>LAN\" has no IPv4 address",
                    "already as asked \"Ethernet 2\": netsh not run",
                    "confirmed \"Dock<U+0009>LAN\": has IPv4 " + wanted, "exit status 0"},
                   "run, only where needed"},
        RecordCase{
            "WaitedInVain",
            {"--wait=2"},
            [](FakePlatform& platform) { platform.adapters = {adapter("Wi-Fi", near_miss_mac())}; },
            0,
            {"no adapter matches (1 listed) after waiting 2 s", "exit status 0"}}),
    [](const auto& info) { return info.param.label; });

TEST(Record, EveryLineStartsWithTheTimeInUtcAndTheComputerName) {
    FakePlatform platform;
    platform.time = {2027, 1, 2, 3, 4, 5};
    platform.computer = "srv\x01";
    refused_once(platform);
    EXPECT_EQ(run_tool(platform, {"/log:x.log"}), 1);
    const std::vector<std::string> appended = platform.entries_with_prefix("append ");
    ASSERT_EQ(appended.size(), 1u);
    const std::string stamp = "2027-01-02T03:04:05Z srv<U+0001> ";
    std::size_t lines = 0;
    for (std::size_t at = 0; at < appended[0].size(); at = appended[0].find('\n', at) + 1) {
        EXPECT_EQ(appended[0].substr(at, stamp.size()), stamp);
        ++lines;
    }
    EXPECT_EQ(lines, 10u);
    EXPECT_EQ(appended[0].back(), '\n');
}

TEST(Record, ArgumentsAreShownWithControlAndFormatCharactersAsTheirNumbers) {
    // (the arguments, their line in the record)
    const std::vector<std::pair<std::vector<std::string>, std::string>> table = {
        {{"--log", "C:\\logs\\a\x7f\u0085\u009b\u2028b.log"},
         R"(arguments: "--log" "C:\logs\a<U+007F><U+0085><U+009B><U+2028>b.log")"},
        {{"/log:C:\\logs\\\u202Egol.exe", "/quiet"},
         R"(arguments: "/log:C:\logs\<U+202E>gol.exe" "/quiet")"},
        {{"--dry-run", "--log=x\x1b[2J\u2029\u200B.log"},
         R"(arguments: "--dry-run" "--log=x<U+001B>[2J<U+2029><U+200B>.log")"},
    };
    for (const auto& [args, line] : table) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", target)};
        EXPECT_EQ(run_tool(platform, args), 0);
        const std::vector<std::string> appended = platform.entries_with_prefix("append ");
        ASSERT_EQ(appended.size(), 1u);
        EXPECT_THAT(appended[0], ::testing::HasSubstr("\n" + prefix + line + "\n"))
            << ::testing::PrintToString(args);
    }
}

TEST(Record, FormatCharactersInANameAreShownAsTheirNumbersThereAndOnlyThere) {
    // U+202E RIGHT-TO-LEFT OVERRIDE would show the rest of the line turned
    // around in the record.
    const std::string name = "lan\u202Egol.exe";
    FakePlatform platform;
    platform.adapters = {adapter(name, target, {{"10.1.2.3", 24}})};
    EXPECT_EQ(run_tool(platform, {"--log", log_path}), 0);
    const std::vector<std::string> appended = platform.entries_with_prefix("append ");
    ASSERT_EQ(appended.size(), 1u);
    EXPECT_THAT(appended[0],
                ::testing::HasSubstr("\n" + prefix +
                                     "match \"lan<U+202E>gol.exe\" has IPv4 10.1.2.3/24\n"));
    // The announcement and netsh's command line hold the name as it is.
    EXPECT_THAT(platform.entries_with_prefix("write "),
                ElementsAre("netsh interface ipv4 set address name=\"lan\u202Egol.exe\" static " +
                            std::string(settings::static_ip) + " " +
                            std::string(settings::subnet_mask) + " \n"));
    const std::vector<std::string> runs = platform.entries_with_prefix("run ");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_THAT(runs[0], ::testing::HasSubstr("lan\u202Egol.exe"));
}

// ---- Where the record goes -----------------------------------------------------------

TEST(LogPath, EachSpellingAppendsToTheFileItNames) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--log", "a b.log"},
                                               {"--log=a b.log"},
                                               {"/log:a b.log"},
                                               {"/LOG:a b.log"},
                                               {"--Log=a b.log", "/quiet"}}) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", target)};
        EXPECT_EQ(run_tool(platform, args), 0);
        EXPECT_THAT(platform.entries_with_prefix("open_log "), ElementsAre("a b.log"))
            << ::testing::PrintToString(args);
        EXPECT_EQ(platform.entries_with_prefix("append ").size(), 1u);
    }
}

TEST(LogPath, HelpAndTheVersionWriteNoRecord) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--log", "x.log", "/?"}, {"-version", "/log:x.log"}}) {
        FakePlatform platform;
        EXPECT_EQ(run_tool(platform, args), 0);
        EXPECT_THAT(platform.entries_with_prefix("open_log "), IsEmpty());
        EXPECT_THAT(platform.entries_with_prefix("write "), ::testing::SizeIs(1));
    }
}

// ---- A log that cannot be had ----------------------------------------------------------

struct OpeningCase {
    LogOpening::Kind kind;
    std::string description;
    std::string diagnostic;
};

TEST(LogOpening, ALogThatCannotBeOpenedStopsTheRunBeforeAnythingIsListed) {
    const std::vector<OpeningCase> table = {
        {LogOpening::Kind::failed, "Access is denied. (Win32 error 5)",
         "set-static-ip: cannot open the log \"C:\\l\\<U+00E9>.log\": Access is denied. (Win32 "
         "error 5)\n"},
        {LogOpening::Kind::reparse_point, "",
         "set-static-ip: the log \"C:\\l\\<U+00E9>.log\" is a symbolic link, junction or other "
         "reparse point, which the tool does not write through\n"},
        {LogOpening::Kind::not_a_file, "a directory",
         "set-static-ip: the log \"C:\\l\\<U+00E9>.log\" is not a regular file but a directory\n"},
    };
    for (const OpeningCase& c : table) {
        for (const char* request : {"--dry-run", "/quiet"}) {
            FakePlatform platform;
            platform.adapters = {adapter("Ethernet 2", target)};
            platform.log_opening = c.kind;
            platform.log_opening_description = c.description;
            EXPECT_EQ(run_tool(platform, {request, "--log", "C:\\l\\\u00e9.log"}), 101);
            EXPECT_THAT(platform.events(),
                        ElementsAre("open_log C:\\l\\\u00e9.log", "stderr " + c.diagnostic));
        }
    }
}

TEST(LogOpening, ARecordThatCannotBeWrittenEndsTheRunWith101) {
    for (const int netsh_status : {0, 1}) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", target)};
        platform.on_run = [&platform, netsh_status](const std::string&, const std::string&) {
            platform.adapters[0].stored = testing::stored_static();
            return child_result(static_cast<std::uint32_t>(netsh_status), "no");
        };
        platform.append_results = {"There is not enough space on the disk. (Win32 error 112)"};
        EXPECT_EQ(run_tool(platform, {"--log=x.log"}), 101);
        // The run itself went as usual; its record could not be kept.
        EXPECT_EQ(platform.entries_with_prefix("run ").size(), 1u);
        const std::vector<std::string> errors = platform.entries_with_prefix("stderr ");
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.size(), netsh_status == 0 ? 1u : 2u);
        EXPECT_EQ(errors.back(),
                  "set-static-ip: cannot write the log \"x.log\": There is not enough space on "
                  "the disk. (Win32 error 112)\n");
    }
}

TEST(IsoTime, IsTheUtcTimeToTheSecondWithLeadingZeros) {
    EXPECT_EQ(iso_time({2026, 12, 16, 23, 46, 34}), "2026-12-16T23:46:34Z");
    EXPECT_EQ(iso_time({2027, 1, 2, 3, 4, 5}), "2027-01-02T03:04:05Z");
    EXPECT_EQ(iso_time({2100, 10, 31, 0, 0, 0}), "2100-10-31T00:00:00Z");
}

}  // namespace
}  // namespace ssip
