// --undo over the fake platform: which matches it takes back, the netsh it
// starts, and how it judges the adapter afterwards; then --check --undo,
// the dry run and the arguments that ask for it.
#include "adapter_undo.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapter_check.hpp"
#include "adapter_listing.hpp"
#include "before_netsh.hpp"
#include "built_in_values.hpp"
#include "command_line.hpp"
#include "dry_run.hpp"
#include "fake_platform.hpp"
#include "run_log.hpp"
#include "run_tool.hpp"
#include "settings.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// What a run leaves stored, as records print it: "static ", the built-in address, a space and the
// mask. Expected records use it wherever an adapter still stores what a run set.
const std::string ours_stored = "static " + address + " " + mask;

// The announcement an undo writes to standard output before it starts netsh. The fake logs it
// under "write ", and the name is always in double quotes here, whether or not it holds a space.
std::string dhcp_line(const std::string& name) {
    return "netsh interface ipv4 set address name=\"" + name + "\" dhcp\n";
}

// What the fake logs for netsh's run; `argument` is the name as the command
// line carries it (quoted when it holds a space).
std::string dhcp_run(const std::string& argument) {
    // The fake logs a start as the program path, " | ", then the command line. "name=" is followed
    // by a space and the argument, unlike the announcement, which joins them.
    return "C:\\Windows\\system32\\netsh.exe | \"netsh\" interface ipv4 set address name= " +
           argument + " dhcp";
}

// Quotes a name only when it holds a space. "Ethernet 2" becomes "\"Ethernet 2\"", while "Dock"
// stays bare, as the netsh command line for Dock is expected further down.
std::string argument_of(const std::string& name) {
    return name.find(' ') == std::string::npos ? name : "\"" + name + "\"";
}

TEST(UndoAnnouncementLine, IsTheRunsLineWithDhcpInPlaceOfTheAddress) {
    EXPECT_EQ(undo_announcement_line("Ethernet 2"),
              "netsh interface ipv4 set address name=\"Ethernet 2\" dhcp\n");
    const std::string run = line_for("Ethernet 2");
    const std::string static_part = " static " + address + " " + mask + " \n";
    // The run's line ends in a space before the newline. This assertion stops the test before the
    // substr arithmetic below would cut the line in the wrong place.
    ASSERT_EQ(run.substr(run.size() - static_part.size()), static_part);
    EXPECT_EQ(undo_announcement_line("Ethernet 2"),
              run.substr(0, run.size() - static_part.size()) + " dhcp\n");
}

// What netsh does with the "dhcp" command in each case.
enum class Netsh {
    goes_back,        // stores DHCP; the address leaves the interface for a DHCP one
    only_stores,      // stores DHCP; the interface keeps the address
    does_nothing,     // exits 0 and changes nothing
    refuses,          // exits 1
    removes_adapter,  // exits 0; the adapter is gone
};

// One row of the undo table. `before` is the matching adapter as listed before the undo, and
// `netsh` says how the fake netsh behaves if started. `netsh_runs` says whether the undo should
// start it at all, and `done` is what undo_matches is expected to return.
struct UndoCase {
    std::string label;
    AdapterEntry before;
    Netsh netsh;
    bool netsh_runs;
    bool done;
    std::string record;  // the line that says what became of it, after the time and computer
    std::string report;  // on standard error; empty for none
};

// Gives gtest the label to print for a failing row instead of a byte dump of the struct.
void PrintTo(const UndoCase& c, std::ostream* out) {
    *out << c.label;
}

class Undo : public ::testing::TestWithParam<UndoCase> {};

TEST_P(Undo, TakesBackOnlyWhatARunSet) {
    const UndoCase& c = GetParam();
    FakePlatform platform;
    // The Wi-Fi entry misses the target by one bit, so only index 1 can match. This lets the netsh
    // handler below reach the case's adapter as adapters[1].
    platform.adapters = {adapter("Wi-Fi", testing::near_miss_mac(), {{"10.9.9.9", 8}}), c.before};
    platform.on_run = [&platform, &c](const std::string&, const std::string&) {
        AdapterEntry& entry = platform.adapters[1];
        switch (c.netsh) {
            case Netsh::goes_back:
                entry.stored = stored_dhcp();
                entry.ipv4 = {{"169.254.7.1", 16}};
                break;
            case Netsh::only_stores:
                entry.stored = stored_dhcp();
                break;
            case Netsh::does_nothing:
                break;
            case Netsh::refuses:
                // Returns before touching the adapter, so the listing stays as it was. The
                // trailing "\r\n" of the message is trimmed in the record ("netsh: Access is
                // denied.").
                return testing::child_result(1, "", "Access is denied.\r\n");
            case Netsh::removes_adapter:
                // Drops the matched adapter, so the look after netsh finds nothing and the verdict
                // is "it is no longer listed".
                platform.adapters.pop_back();
                break;
        }
        return ChildResult{};
    };
    // The log's start is appended at construction and the rest at finish. That is why exactly two
    // "append " entries are expected below.
    RunLog log(platform, "x.log", {}, "undo");
    // The listing is taken through the same log, so the record also holds what was found. The
    // return value is `done`: true when every match was either taken back or left alone because no
    // run set it.
    EXPECT_EQ(undo_matches(platform, list_for_run(platform, std::nullopt, &log), &log), c.done);
    log.finish(0);

    const std::string name = c.before.name;
    if (c.netsh_runs) {
        EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(dhcp_line(name)));
        EXPECT_THAT(platform.entries_with_prefix("run "), ElementsAre(dhcp_run(argument_of(name))));
    } else {
        EXPECT_THAT(platform.entries_with_prefix("write "), IsEmpty());
        EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
    }
    const std::vector<std::string> appended = platform.entries_with_prefix("append ");
    // The start, then the rest.
    ASSERT_EQ(appended.size(), 2u);
    // The leading space and trailing newline pin the record to a whole line after the time and
    // computer, not to a fragment of another line.
    EXPECT_THAT(appended[1], HasSubstr(" " + c.record + "\n"));
    // Nothing but the match is ever judged or changed.
    EXPECT_THAT(appended[1], ::testing::Not(HasSubstr("Wi-Fi\":")));
    const std::vector<std::string> errors = platform.entries_with_prefix("stderr ");
    if (c.report.empty()) {
        EXPECT_THAT(errors, IsEmpty());
    } else {
        ASSERT_FALSE(errors.empty());
        // Only the last standard-error entry is compared exactly, and it must be the whole message
        // including its newline.
        EXPECT_EQ(errors.back(), c.report);
    }
}

// Holds the built-in address on a live link and, through as_set, stores what a run stores. The
// plainest thing an undo takes back.
const AdapterEntry ours_live = connected(as_set(adapter("Ethernet 2", target)));
// Without link it holds only a link-local address, but it stores the run's static setting. It is
// judged set by this tool from what it stores.
const AdapterEntry ours_stored_only =
    storing(disconnected(adapter("Dock", target, {{"169.254.7.1", 16}})), stored_static());
// Holds the built-in address but stores nothing. The table still counts it as set by a run, so
// holding the address alone is enough.
const AdapterEntry ours_live_only =
    storing(connected(adapter("Ethernet 2", target, {testing::wanted_address()})), std::nullopt);

// Rows whose `netsh_runs` is false give a netsh behaviour that is never used, because the handler
// only fires when netsh starts. A second address beside ours, stored with it, makes an adapter not
// set by this tool, and such rows still end with done true. A connected adapter that stores DHCP
// but keeps the built-in address is not back on DHCP.
INSTANTIATE_TEST_SUITE_P(
    Table, Undo,
    ::testing::Values(
        UndoCase{"HoldsOursLive", ours_live, Netsh::goes_back, true, true,
                 "back on DHCP \"Ethernet 2\": has IPv4 169.254.7.1/16; stores DHCP", ""},
        UndoCase{"HoldsOursLiveStoringNothing", ours_live_only, Netsh::goes_back, true, true,
                 "back on DHCP \"Ethernet 2\": has IPv4 169.254.7.1/16; stores DHCP", ""},
        UndoCase{"StoresOursWithoutLink", ours_stored_only, Netsh::only_stores, true, true,
                 "back on DHCP \"Dock\": has IPv4 169.254.7.1/16; stores DHCP", ""},
        UndoCase{
            "NeitherLiveNorStored",
            storing(connected(adapter("Ethernet 2", target, {{"10.1.2.3", 24}})), stored_dhcp()),
            Netsh::goes_back, false, true,
            "not set by this tool \"Ethernet 2\": has IPv4 10.1.2.3/24; stores DHCP", ""},
        UndoCase{"SomeoneElsesAddressBesideOurs",
                 storing(connected(adapter("Ethernet 2", target,
                                           {testing::wanted_address(), {"10.1.2.3", 24}})),
                         StoredIpv4{false, {address, "10.1.2.3"}, {mask, "255.255.255.0"}}),
                 Netsh::goes_back, false, true,
                 "not set by this tool \"Ethernet 2\": has IPv4 " + wanted +
                     ", 10.1.2.3/24; stores static " + address + " " + mask +
                     ", 10.1.2.3 255.255.255.0",
                 ""},
        UndoCase{"NetshChangedNothing", ours_live, Netsh::does_nothing, true, false,
                 "not back on DHCP \"Ethernet 2\": has IPv4 " + wanted + "; stores " + ours_stored,
                 "set-static-ip: netsh exited 0, but \"Ethernet 2\" is not back on DHCP: has "
                 "IPv4 " +
                     wanted + "; stores " + ours_stored + "\n"},
        UndoCase{"StoredDhcpButTheAddressStaysOnALink", ours_live, Netsh::only_stores, true, false,
                 "not back on DHCP \"Ethernet 2\": has IPv4 " + wanted + "; stores DHCP",
                 "set-static-ip: netsh exited 0, but \"Ethernet 2\" is not back on DHCP: has "
                 "IPv4 " +
                     wanted + "; stores DHCP\n"},
        UndoCase{"StillStoredWithoutLink", ours_stored_only, Netsh::does_nothing, true, false,
                 "not back on DHCP \"Dock\": has IPv4 169.254.7.1/16; stores " + ours_stored,
                 "set-static-ip: netsh exited 0, but \"Dock\" is not back on DHCP: has IPv4 "
                 "169.254.7.1/16; stores " +
                     ours_stored + "\n"},
        UndoCase{"Refused", ours_live, Netsh::refuses, true, false, "netsh: Access is denied.",
                 "set-static-ip: netsh failed for adapter \"Ethernet 2\" with exit status "
                 "1:\nAccess is denied.\n"},
        UndoCase{"GoneAfterNetsh", ours_live, Netsh::removes_adapter, true, false,
                 "not back on DHCP \"Ethernet 2\": it is no longer listed",
                 "set-static-ip: netsh exited 0, but \"Ethernet 2\" is not back on DHCP: it is "
                 "no longer listed\n"}),
    [](const auto& info) { return info.param.label; });

// A refusal is netsh's own verdict, reported as a run reports it.
TEST(Undo, ARefusalIsReportedAsARunReportsIt) {
    FakePlatform platform;
    platform.adapters = {ours_live};
    platform.on_run = [](const std::string&, const std::string&) {
        return testing::child_result(1, "", "Access is denied.\r\n");
    };
    // exit_not_done, not a bad-arguments or error status: a refusal counts like any change that
    // did not happen.
    EXPECT_EQ(run_tool(platform, {"--undo"}), exit_not_done);
    const std::vector<std::string> errors = platform.entries_with_prefix("stderr ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("\"Ethernet 2\""));
    EXPECT_THAT(errors[0], HasSubstr("Access is denied."));
    // Nothing to confirm after a refusal.
    EXPECT_EQ(platform.entries_with_prefix("look ").size(), 1u);
}

// Every match is handled in list order: one taken back, one left alone.
TEST(Undo, EachMatchOnItsOwn) {
    FakePlatform platform;
    platform.adapters = {
        storing(connected(adapter("Theirs", target, {{"10.1.2.3", 24}})), stored_dhcp()),
        ours_stored_only};
    // The slash form in capitals is accepted, and both adapters match the target.
    EXPECT_EQ(run_tool(platform, {"/UNDO"}), exit_success);
    EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(dhcp_line("Dock")));
    // Only Dock is started, and its bare name needs no quotes.
    EXPECT_THAT(platform.entries_with_prefix("run "), ElementsAre(dhcp_run("Dock")));
    ASSERT_TRUE(platform.adapters[1].stored);
    EXPECT_TRUE(platform.adapters[1].stored->dhcp);
    // Theirs stored DHCP from the start and must stay that way, untouched.
    EXPECT_TRUE(platform.adapters[0].stored->dhcp);
}

// ---- --check --undo ---------------------------------------------------------------

struct CheckUndoCase {
    // `nothing_to_undo` picks the exit status: exit_success when true, exit_not_done otherwise.
    // `report` is the entire standard output, written in one piece.
    std::string label;
    std::vector<AdapterEntry> adapters;
    bool nothing_to_undo;
    std::string report;
};

void PrintTo(const CheckUndoCase& c, std::ostream* out) {
    *out << c.label;
}

class CheckUndo : public ::testing::TestWithParam<CheckUndoCase> {};

TEST_P(CheckUndo, SaysWhetherAnUndoWouldChangeAnything) {
    const CheckUndoCase& c = GetParam();
    FakePlatform platform;
    platform.adapters = c.adapters;
    // The single-dash form, placed after --check, asks for the same check.
    EXPECT_EQ(run_tool(platform, {"--check", "-undo"}),
              c.nothing_to_undo ? exit_success : exit_not_done);
    // Exactly one listing and one write: a check never looks an adapter up again, starts netsh or
    // writes to standard error.
    EXPECT_THAT(platform.events(), ElementsAre("list", "write " + c.report));
}

// Matches the target but holds another address and stores DHCP, so it is never set by this tool.
const AdapterEntry theirs =
    storing(connected(adapter("Theirs", target, {{"10.1.2.3", 24}})), stored_dhcp());

// The summary counts adapters listed, not only matches ("1 listed" for a lone non-match). It
// switches between "adapter" and "adapters" with the count of matches.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckUndo,
    ::testing::Values(
        CheckUndoCase{"NoMatch",
                      {adapter("Wi-Fi", testing::near_miss_mac())},
                      true,
                      "nothing to undo: no adapter matches " + target + " (1 listed)\n"},
        CheckUndoCase{"NotSetByThisTool",
                      {theirs},
                      true,
                      "not set by this tool \"Theirs\" has IPv4 10.1.2.3/24; stores DHCP\n"
                      "nothing to undo: 1 matching adapter not set by this tool (1 listed)\n"},
        CheckUndoCase{"OursLive",
                      {ours_live, adapter("Wi-Fi", testing::near_miss_mac())},
                      false,
                      "set by this tool \"Ethernet 2\" has IPv4 " + wanted + "; stores " +
                          ours_stored +
                          "\nan undo would change 1 of 1 matching adapter (2 listed)\n"},
        CheckUndoCase{"OursStoredOneOfTwo",
                      {theirs, ours_stored_only},
                      false,
                      "not set by this tool \"Theirs\" has IPv4 10.1.2.3/24; stores DHCP\n"
                      "set by this tool \"Dock\" has IPv4 169.254.7.1/16; stores " +
                          ours_stored +
                          "\nan undo would change 1 of 2 matching adapters (2 listed)\n"}),
    [](const auto& info) { return info.param.label; });

// ---- The dry run of an undo ----------------------------------------------------------

TEST(DryRunUndo, ShowsTheDhcpCommandOnlyForWhatARunSet) {
    FakePlatform platform;
    platform.adapters = {theirs, ours_stored_only};
    EXPECT_EQ(run_tool(platform, {"--dry-run", "--undo"}), exit_success);
    // A dry run never starts netsh, even for an adapter it would take back.
    EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
    const std::vector<std::string> writes = platform.entries_with_prefix("write ");
    // The whole dry-run report, version line included, comes out as one write.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0],
              "set-static-ip " + std::string(settings::version) +
                  " dry run, undo: nothing is changed.\nLooking for " + target + " to undo " +
                  address + " mask " + mask + ".\nmatch     \"Theirs\" " + target +
                  "\n          has IPv4 10.1.2.3/24\n          stores DHCP\n"
                  "          not set by this tool: an undo leaves it alone\n"
                  "match     \"Dock\" " +
                  target + "\n          has IPv4 169.254.7.1/16\n          stores " + ours_stored +
                  "\n          set by this tool: an undo puts it back on DHCP\n"
                  "          would run: C:\\Windows\\system32\\netsh.exe\n"
                  "          command line: \"netsh\" interface ipv4 set address name= Dock dhcp\n"
                  "2 of 2 adapters match, 1 set by this tool: a real undo runs netsh once.\n");
}

TEST(DryRunUndo, Summary) {
    // The arguments are (set by this tool, matching, listed). So (0, 1, 3) reads "1 of 3 adapters
    // matches, none set", and (2, 2, 2) ends in "runs netsh 2 times", where one match would give
    // "once".
    EXPECT_EQ(dry_run_undo_summary(0, 0, 3), "No adapter matches: a real undo changes nothing.\n");
    EXPECT_EQ(dry_run_undo_summary(0, 1, 3),
              "1 of 3 adapters matches, none set by this tool: a real undo changes nothing.\n");
    EXPECT_EQ(dry_run_undo_summary(2, 2, 2),
              "2 of 2 adapters match, 2 set by this tool: a real undo runs netsh 2 times.\n");
}

// ---- Asking for it ------------------------------------------------------------------

TEST(UndoArguments, EveryConventionAndWhatItCombinesWith) {
    // Double dash, single dash and slash prefixes, in any case, all read as the same switch.
    for (const char* form : {"--undo", "-undo", "/undo", "--UNDO", "-Undo", "/UnDo"}) {
        SCOPED_TRACE(form);
        const CommandLine plain = read_command_line({form});
        EXPECT_TRUE(plain.refusal.empty());
        EXPECT_EQ(plain.aim, Aim::dhcp_again);
        EXPECT_EQ(plain.request, Request::run);
        // Checked in both orders: --check after the switch, -WhatIf before it. Neither changes the
        // aim, only the request.
        EXPECT_EQ(read_command_line({form, "--check"}).request, Request::check);
        EXPECT_EQ(read_command_line({"-WhatIf", form}).request, Request::dry_run);
        // The undo leaves other options alone: the log path and a slash-colon wait value are still
        // read.
        const CommandLine more = read_command_line({form, "--log", "x.log", "/wait:5"});
        EXPECT_EQ(more.aim, Aim::dhcp_again);
        EXPECT_EQ(more.log_path, "x.log");
        EXPECT_EQ(more.wait_seconds, 5u);
    }
    // Without the switch, with or without --check, the aim stays the built-in address.
    EXPECT_EQ(read_command_line({}).aim, Aim::built_in_address);
    EXPECT_EQ(read_command_line({"--check"}).aim, Aim::built_in_address);
    // Not a prefix, not a value.
    EXPECT_FALSE(read_command_line({"--undone"}).refusal.empty());
    EXPECT_FALSE(read_command_line({"--undo=1"}).refusal.empty());
}

// An undo already leaves alone what it did not set; with --if-needed the
// two rules would be mistaken for each other, so nothing happens.
TEST(UndoArguments, WithIfNeededIsRefusedAndNothingIsListed) {
    // Refused in either order and with any prefix. The second set also carries --check, which does
    // not rescue it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--undo", "--if-needed"}, {"/if-needed", "/undo", "--check"}}) {
        FakePlatform platform;
        platform.adapters = {ours_live};
        EXPECT_EQ(run_tool(platform, args), exit_bad_arguments);
        // The only event is the error on standard error. Nothing is listed and the message names
        // "--undo" even when "/undo" was given.
        EXPECT_THAT(platform.events(),
                    ElementsAre("stderr set-static-ip: \"--undo\" does not go with --if-needed; "
                                "give one of them\nNothing was changed; run \"set-static-ip /?\" "
                                "for the arguments it takes.\n"));
    }
}

// The record's first line names the undo.
TEST(UndoArguments, TheRecordSaysUndo) {
    // Each request paired with how the first line of its record ends.
    const std::vector<std::pair<std::vector<std::string>, std::string>> table = {
        {{"--undo"}, ": undo\n"},
        {{"--check", "--undo"}, ": check, undo, nothing is changed\n"},
        {{"--undo", "--dry-run"}, ": dry run, undo, nothing is changed\n"},
    };
    for (const auto& [args, title] : table) {
        FakePlatform platform;
        std::vector<std::string> with_log = args;
        // --log is added so every row writes a record to check.
        with_log.insert(with_log.end(), {"--log", "x.log"});
        run_tool(platform, with_log);
        const std::vector<std::string> appended = platform.entries_with_prefix("append ");
        ASSERT_EQ(appended.size(), 2u);
        // Takes the first line with its newline, since the title is checked as the very end of
        // that line.
        EXPECT_THAT(appended[0].substr(0, appended[0].find('\n') + 1), ::testing::EndsWith(title));
    }
}

}  // namespace
}  // namespace ssip::testing
