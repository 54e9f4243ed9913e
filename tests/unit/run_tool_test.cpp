// The exit status of a whole run and what reaches standard error: netsh's
// refusals, shown in its own words, and whatever ends a run early.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "built_in_values.hpp"
#include "failure.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- What netsh answered ------------------------------------------------------------

struct NetshOutcomeCase {
    std::string label;
    std::vector<std::string> names;    // adapters carrying the target address, in list order
    std::vector<ChildResult> results;  // how each netsh run ends, in turn
    std::string stderr_text;           // everything written to standard error
    int status;
};

void PrintTo(const NetshOutcomeCase& c, std::ostream* out) {
    *out << c.label;
}

// Where two long texts part, with a little of each from there.
std::string first_difference(const std::string& actual, const std::string& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "sizes " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           ", first difference at " + std::to_string(at) +
           ":\n  actual:   " + ::testing::PrintToString(actual.substr(from, 120)) +
           "\n  expected: " + ::testing::PrintToString(expected.substr(from, 120));
}

class NetshOutcome : public ::testing::TestWithParam<NetshOutcomeCase> {};

TEST_P(NetshOutcome, IsReportedOnStandardErrorAndInTheStatus) {
    const NetshOutcomeCase& c = GetParam();
    FakePlatform platform;
    for (const std::string& name : c.names) {
        platform.adapters.push_back(adapter(name, target));
    }
    std::size_t runs = 0;
    // Whatever it answers, netsh has stored the address, as it does: what
    // counts here is its status.
    platform.on_run = [&](const std::string&, const std::string&) {
        for (AdapterEntry& entry : platform.adapters) {
            entry.stored = testing::stored_static();
        }
        return c.results.at(runs++);
    };
    EXPECT_EQ(run_tool(platform, {}), c.status);
    // Every adapter is handled, whatever the one before it answered.
    EXPECT_EQ(runs, c.names.size());
    std::string written;
    for (const std::string& text : platform.entries_with_prefix("stderr ")) {
        written += text;
    }
    EXPECT_TRUE(written == c.stderr_text) << first_difference(written, c.stderr_text);
    // Standard output holds the announcements only.
    std::vector<std::string> lines;
    for (const std::string& name : c.names) {
        lines.push_back(line_for(name));
    }
    EXPECT_EQ(platform.entries_with_prefix("write "), lines);
}

const std::string failed_e2 =
    "set-static-ip: netsh failed for adapter \"Ethernet 2\" with exit status ";
const std::string long_out(output_keep_bytes + 100, 'o');
const std::string long_err = std::string(output_keep_bytes + 4464, 'e');

INSTANTIATE_TEST_SUITE_P(
    Table, NetshOutcome,
    ::testing::Values(
        NetshOutcomeCase{
            "Success", {"Ethernet 2"}, {child_result(0, "Ok.\r\n\r\n", "warning\r\n")}, "", 0},
        NetshOutcomeCase{"FailureWithAMessage",
                         {"Ethernet 2"},
                         {child_result(1, elevation + "\r\n\r\n")},
                         failed_e2 + "1:\n" + elevation + "\n",
                         1},
        NetshOutcomeCase{
            "FirstOfTwoFails",
            {"Ethernet 2", "Ethernet 3"},
            {child_result(1, "", "Element not found.\r\n"), child_result(0, "Ok.\r\n")},
            failed_e2 + "1:\nElement not found.\n",
            1},
        NetshOutcomeCase{
            "BothFail",
            {"Ethernet 2", "LAN"},
            {child_result(1, "one\r\n"), child_result(2, "two\r\n")},
            failed_e2 + "1:\none\n" +
                "set-static-ip: netsh failed for adapter \"LAN\" with exit status 2:\ntwo\n",
            1},
        NetshOutcomeCase{
            "OutputOverTheBound",
            {"Ethernet 2"},
            {child_result(1, long_out, long_err)},
            // The kept part of standard output ends inside a line: standard
            // error starts on a line of its own.
            failed_e2 + "1:\n" + long_out.substr(0, output_keep_bytes) + "\n" +
                std::string(output_keep_bytes, 'e') +
                "\n(100 bytes of standard output and 4464 bytes of standard error left "
                "out)\n",
            1},
        NetshOutcomeCase{"SystemStatusInBothForms",
                         {"Ethernet 2"},
                         {child_result(0xC0000005)},
                         failed_e2 + "3221225477 (0xC0000005) and wrote nothing\n",
                         1},
        NetshOutcomeCase{"BytesThatDoNotDecode",
                         {"Ethernet 2"},
                         {child_result(1, "Schnittstelle \x8E\x94 \xFF\r\n", "\x81!\r\n")},
                         failed_e2 + "1:\nSchnittstelle \u00C4\u00F6 \uFFFD\r\n\uFFFD!\n",
                         1},
        NetshOutcomeCase{"StandardOutputThenStandardErrorTrimmed",
                         {"Ethernet 2"},
                         {child_result(1, "\r\n \r\nout line\r\n", "\r\n\r\nerr line\r\n\r\n")},
                         failed_e2 + "1:\nout line\r\n\r\n\r\nerr line\n",
                         1}),
    [](const auto& info) { return info.param.label; });

TEST(NetshOutcome, AStopAfterAFailedNetshIsStatus101) {
    FakePlatform platform;
    platform.adapters = {adapter("A", target), adapter("B", target), adapter("C", target)};
    int runs = 0;
    platform.on_run = [&](const std::string&, const std::string&) -> ChildResult {
        if (++runs == 2) {
            throw Failure("failed to execute process: Access is denied. (Win32 error 5)");
        }
        return child_result(1, "refused");
    };
    EXPECT_EQ(run_tool(platform, {}), 101);
    EXPECT_EQ(runs, 2);
    EXPECT_THAT(platform.entries_with_prefix("stderr "),
                ElementsAre("set-static-ip: netsh failed for adapter \"A\" with exit status 1:\n"
                            "refused\n",
                            "set-static-ip: failed to execute process: Access is denied. (Win32 "
                            "error 5)\n"));
}

// ---- What ends the run early ---------------------------------------------------------

TEST(RunTool, EveryWayOutEarlyIsStatus101WithItsReason) {
    struct Case {
        std::function<void()> thrower;
        std::string diagnostic;
    };
    const std::vector<Case> table = {
        {[] { throw Failure("failed to list network adapters: boom"); },
         "set-static-ip: failed to list network adapters: boom\n"},
        {[] { throw std::bad_alloc(); }, "set-static-ip: out of memory\n"},
        {[] { throw std::length_error("vector too long"); },
         "set-static-ip: unexpected error: vector too long\n"},
        {[] { throw 42; }, "set-static-ip: unexpected error\n"},
    };
    for (const Case& c : table) {
        FakePlatform platform;
        platform.adapters = {adapter("A", target)};
        platform.on_list = c.thrower;
        EXPECT_EQ(run_tool(platform, {}), 101);
        EXPECT_THAT(platform.entries_with_prefix("stderr "), ElementsAre(c.diagnostic));
        EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
    }
}

// ---- What each request asks of the system -------------------------------------------

// Each request asks for what it reads, and no more: a plain run's listing
// for no addresses and no stored configuration (with a record, for both:
// the record writes what a match has and stores), the
// look before a run's netsh for the name and the hardware address; the
// confirmation, the undo's look, --if-needed, --check and the dry run for
// everything they judge. (The fake reports only what was asked for, so a
// request that reads more than it asks fails its own tests.)
TEST(RunTool, EachRequestAsksForWhatItReads) {
    struct Case {
        std::vector<std::string> args;
        AdapterDetails listing;
        std::vector<AdapterDetails> looks;
        int status;
    };
    const AdapterDetails all;
    const AdapterDetails neither{.ipv4 = false, .stored = false};
    const std::vector<AdapterDetails> run_looks = {identity_only, all, identity_only, all};
    const std::vector<Case> table = {
        {{}, neither, run_looks, exit_success},
        {{"--log", "x.log"}, all, run_looks, exit_success},
        {{"--if-needed"}, all, {identity_only, all}, exit_success},
        {{"--undo"}, all, {all, all}, exit_success},
        {{"--check"}, all, {}, exit_not_done},
        {{"--check", "--undo"}, all, {}, exit_not_done},
        {{"--dry-run"}, all, {}, exit_success},
        {{"--dry-run", "--undo"}, all, {}, exit_success},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.args.empty() ? "(a plain run)" : c.args[0] + " " + c.args.back());
        FakePlatform platform;
        // One match a run changes, and one without link that stores what a
        // run leaves: the one an undo takes back.
        platform.adapters = {connected(adapter("A", target, {{"10.1.2.3", 24}})),
                             as_set(adapter("B", target))};
        if (c.args.empty() || c.args[0] != "--undo") {
            netsh_sets_the_address(platform);
        }
        EXPECT_EQ(run_tool(platform, c.args), c.status);
        ASSERT_FALSE(platform.listing_details.empty());
        for (const AdapterDetails& listing : platform.listing_details) {
            EXPECT_EQ(listing, c.listing);
        }
        EXPECT_EQ(platform.look_details, c.looks);
    }
}

TEST(RunTool, ACompleteRunIsStatus0AndQuiet) {
    FakePlatform platform;
    platform.adapters = {adapter("A", target), adapter("other", target_with_byte_changed(1, 0x10))};
    EXPECT_EQ(run_tool(platform, {}), 0);
    EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
    EXPECT_EQ(platform.entries_with_prefix("run ").size(), 1u);
}

}  // namespace
}  // namespace ssip::testing
