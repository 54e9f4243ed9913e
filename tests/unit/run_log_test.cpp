// --log over the fake platform: the record a run appends, for each way a run
// can end; when the log is opened and what a log that cannot be opened or
// written does to the run; and that the run's own output stays as it is.
#include "run_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "built_in_values.hpp"
#include "failure.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "settings.hpp"
#include "usage.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The stamp each record line starts with for a FakePlatform left at its defaults: the UTC time to
// the second, the computer name, then the run's mark. The mark is the process id, a hyphen and the
// millisecond padded to three digits, as EachRunsLinesCarryItsOwnMark traces.
const std::string prefix = "2026-12-16T23:46:34Z PC-0815 4711-052 ";
// The log that most tests pass with --log. LogHeld also builds the name of the run's own record
// from it.
const std::string log_path = "C:\\Windows\\Logs\\set-static-ip.log";

// Builds the expected record text. Each line gets the stamp in front and a line feed after it, so
// {"a", "b"} gives prefix + "a\n" + prefix + "b\n", and an empty list gives "".
std::string record(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += prefix + line + "\n";
    }
    return text;
}

// What the run appended, start and end together; each append is whole.
std::string appended_text(const FakePlatform& platform) {
    std::string text;
    // entries_with_prefix hands back the events with the prefix already removed, as the open_log
    // comparison in LogPath shows. Joining them in order gives the whole record the run appended.
    for (const std::string& appended : platform.entries_with_prefix("append ")) {
        text += appended;
    }
    return text;
}

// The record's first line: the version name made from the source commit, then what was asked, e.g.
// "run" or "check, nothing is changed".
std::string first_line(const std::string& title) {
    return version_name(source_commit()) + ": " + title;
}

// The record's second line: the built-in adapter target and the address and mask from settings,
// which every run logs whatever it was asked.
std::string built_in() {
    return "built in: adapter " + target + ", address " + std::string(settings::static_ip) +
           ", mask " + std::string(settings::subnet_mask);
}

// ---- The record of each kind of run -------------------------------------------------

struct RecordCase {
    // Printed by PrintTo and used as the instantiated test's name, so it must be unique and a
    // valid identifier.
    std::string label;
    // The test adds "--log" and log_path after these, so the arguments line always ends with those
    // two.
    std::vector<std::string> args;  // besides the log
    // Called once for the logged run and once for the plain one, so any state it creates (such as
    // refused_once's counter) must start afresh each time.
    std::function<void(FakePlatform&)> set_up;
    // The exit status expected both with and without the log.
    int status;
    // The lines the record holds after the start, in order; the last is always "exit status N".
    std::vector<std::string> lines;  // after the first three
    // Defaults to "run"; dry runs, checks and --if-needed runs each name their own mode.
    std::string title = "run";       // what the first line says was asked
};

// Lets gtest name a failing case by its label instead of dumping the bytes of the std::function
// member.
void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.label;
}

// The same platform, set up by `set_up`, with the arguments `args`.
FakePlatform run_on(const RecordCase& c, const std::vector<std::string>& args, int& status) {
    // Each call builds a fresh platform, so the logged run and the plain run share no adapters,
    // hooks or events.
    FakePlatform platform;
    c.set_up(platform);
    // The status comes back through the out parameter, because the platform itself is the return
    // value.
    status = run_tool(platform, args);
    return platform;
}

// Fixture for the table below. Each case is one way a run can end, run once with the log and once
// without it.
class Record : public ::testing::TestWithParam<RecordCase> {};

// Checks three things: the start is appended right after the log opens, the rest arrives in
// whole-line appends ahead of each netsh, and without the log the events and status are the same.
TEST_P(Record, SaysWhatTheRunFoundAndDidAndLeavesItsOutputAsItIs) {
    const RecordCase& c = GetParam();
    std::vector<std::string> args = c.args;
    // The log goes last, after the case's own arguments, and so it also ends the arguments line
    // built below.
    args.insert(args.end(), {"--log", log_path});
    int status = 0;
    const FakePlatform logged = run_on(c, args, status);
    EXPECT_EQ(status, c.status);

    // For example, args {"-WhatIf", "--log", path} give the line: arguments: "-WhatIf" "--log"
    // "<path>", with each argument quoted and joined by a space.
    std::vector<std::string> start = {first_line(c.title), built_in(), "arguments:"};
    for (const std::string& arg : args) {
        start.back() += " \"" + arg + "\"";
    }
    // Opened before anything else and its first three lines appended at
    // once, so that a run killed later leaves them; the rest in one append,
    // last.
    const std::vector<std::string> events = logged.events();
    // At least the open, the start and the end; a run that appends only once would fail the checks
    // below.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "open_log " + log_path);
    EXPECT_EQ(events[1], "append " + record(start));
    // Whatever happens in between, the final event is the append of the end.
    EXPECT_THAT(events.back(), ::testing::StartsWith("append "));
    // The rest goes out in parts: just before each netsh starts, what the
    // record holds by then, ending with that netsh's line; and the end.
    std::string rest;
    std::vector<std::string> unlogged;
    bool appended = false;
    // Starts after the open and the start. appended records whether any append has happened since
    // the last netsh started.
    for (auto event = events.begin() + 2; event != events.end(); ++event) {
        if (event->rfind("append ", 0) == 0) {
            // Seven is the length of "append ", so only the record text is kept.
            rest += event->substr(7);
            appended = true;
            // Each append must end in a line feed, so no append ever leaves half a line.
            EXPECT_EQ(event->back(), '\n');
            continue;
        }
        // A "run " event means netsh started; the record text must already end with that netsh's
        // starting line.
        if (event->rfind("run ", 0) == 0) {
            EXPECT_TRUE(appended) << "netsh started with nothing appended since the last";
            // rfind from size - 2 skips the final line feed and finds the one before it, and + 1
            // moves to the start of the last line. With one line only, rfind gives npos, and npos
            // + 1 wraps to 0, the whole text.
            const std::string last = rest.substr(rest.rfind('\n', rest.size() - 2) + 1);
            EXPECT_EQ(last.rfind(prefix + "starting netsh for \"", 0), 0u) << last;
            appended = false;
        }
        // Everything but the appends, the netsh runs included, is kept here to compare with the
        // unlogged run.
        unlogged.push_back(*event);
    }
    // Joined together, the appends after the start must be exactly the case's lines, stamp
    // included.
    EXPECT_EQ(rest, record(c.lines));

    // Standard output, standard error and what ran are those of the run
    // without the log, byte for byte, and so is the status.
    int plain_status = 0;
    // The same set_up and the same arguments without the log.
    const FakePlatform plain = run_on(c, c.args, plain_status);
    EXPECT_EQ(plain_status, status);
    // The plain run has no open_log or append events, so this also shows the log adds no writes,
    // stderr or runs of its own.
    EXPECT_EQ(unlogged, plain.events());
}

// Three adapters: "Wi-Fi" with a near-miss MAC that must not match, "Ethernet 2" with two
// addresses, and "Dock\tLAN" with none. The tab shows up as <U+0009> in the record. None of them
// is connected.
void two_matches_with_addresses(FakePlatform& platform) {
    platform.adapters = {
        adapter("Wi-Fi", near_miss_mac(), {{"192.168.1.20", 24}}),
        adapter("Ethernet 2", target, {{"10.1.2.3", 24}, {"169.254.7.1", 16}}),
        adapter("Dock\tLAN", target),
    };
}

// Connects all three, Wi-Fi included, so after netsh the run looks at the live address rather than
// at what is stored.
void two_connected_matches(FakePlatform& platform) {
    two_matches_with_addresses(platform);
    for (AdapterEntry& entry : platform.adapters) {
        entry.connected = true;
    }
}

// Both matches connected, with netsh made to set the address, so the "Change" case confirms the
// wanted address on each.
void both_changed(FakePlatform& platform) {
    two_connected_matches(platform);
    testing::netsh_sets_the_address(platform);
}

// netsh exits 0 for both and changes nothing.
void neither_changed(FakePlatform& platform) {
    // Netsh changes nothing here, so each confirmation fails. Dock reports DHCP on, which its
    // lines show as ", DHCP on".
    two_connected_matches(platform);
    platform.adapters[2].dhcp_enabled = true;
}

// First netsh exits 1; the second stores the static address on Dock and exits 0. The refusal
// appears as one "netsh: " line for each non-blank output line, so the blank lines around
// elevation go away.
void refused_once(FakePlatform& platform) {
    two_matches_with_addresses(platform);
    int runs = 0;
    // runs is captured by value into a mutable lambda, so each set_up call counts from zero and
    // the plain run is refused in the same way.
    platform.on_run = [&platform, runs](const std::string&, const std::string&) mutable {
        if (++runs == 1) {
            return child_result(1, "\r\n" + elevation + "\r\n\r\n", "second\r\n");
        }
        // Index 2 is "Dock\tLAN". Storing the address without connecting it gives the "stored
        // static ... takes effect once it is connected" confirmation.
        platform.adapters[2].stored = testing::stored_static();
        return child_result(0, "Ok.\r\n");
    };
}

// The address in CIDR form as the record states it, e.g. "<static_ip>/<prefix_length>".
const std::string wanted =
    std::string(settings::static_ip) + "/" + std::to_string(settings::prefix_length);

// U+202E RIGHT-TO-LEFT OVERRIDE, ESC and U+200B ZERO WIDTH SPACE.
const std::string odd_name = "lan\u202Egol\x1b[2J\u200B";
// Each of the three characters appears as <U+XXXX> in upper-case hex, with the text around them
// kept as it is.
const std::string odd_name_shown = "lan<U+202E>gol<U+001B>[2J<U+200B>";

// What the record says of an adapter without link that stores the address.
const std::string stored_ours = "stored static " + std::string(settings::static_ip) + " " +
                                std::string(settings::subnet_mask) +
                                "; takes effect once it is connected";

// The two lines that two_matches_with_addresses always gives. Wi-Fi does not appear, and the
// addresses are listed in the order the adapter holds them.
const std::vector<std::string> two_matches = {
    "match \"Ethernet 2\" has IPv4 10.1.2.3/24, 169.254.7.1/16",
    "match \"Dock<U+0009>LAN\" has no IPv4 address",
};

// "which stores nothing" reflects that these adapters have no stored setting before netsh runs.
const std::string starting_ethernet = "starting netsh for \"Ethernet 2\", which stores nothing";
const std::string starting_dock = "starting netsh for \"Dock<U+0009>LAN\", which stores nothing";

// Takes the first list by value and appends to that copy, so the shared constants such as
// two_matches stay unchanged.
std::vector<std::string> then(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Record,
    ::testing::Values(
        RecordCase{
            "Change",
            {},
            both_changed,
            0,
            then(two_matches,
                 {starting_ethernet, "confirmed \"Ethernet 2\": has IPv4 " + wanted, starting_dock,
                  "confirmed \"Dock<U+0009>LAN\": has IPv4 " + wanted, "exit status 0"})},
        RecordCase{
            "NotConfirmed",
            {},
            neither_changed,
            1,
            {"match \"Ethernet 2\" has IPv4 10.1.2.3/24, 169.254.7.1/16",
             "match \"Dock<U+0009>LAN\" has no IPv4 address, DHCP on", starting_ethernet,
             "not confirmed \"Ethernet 2\": has IPv4 10.1.2.3/24, 169.254.7.1/16", starting_dock,
             "not confirmed \"Dock<U+0009>LAN\": has no IPv4 address, DHCP on", "exit status 1"}},
        RecordCase{
            "NotConnected",
            {},
            two_matches_with_addresses,
            0,
            then(two_matches,
                 {starting_ethernet, "confirmed \"Ethernet 2\": " + stored_ours, starting_dock,
                  "confirmed \"Dock<U+0009>LAN\": " + stored_ours, "exit status 0"})},
        RecordCase{
            "RefusedByNetsh",
            {},
            refused_once,
            1,
            then(two_matches, {starting_ethernet,
                               "netsh refused the change for \"Ethernet 2\" with exit status 1",
                               "netsh: " + elevation, "netsh: second", starting_dock,
                               "confirmed \"Dock<U+0009>LAN\": " + stored_ours, "exit status 1"})},
        RecordCase{"NoMatch",
                   {},
                   [](FakePlatform& platform) {
                       // No adapter carries the target MAC; "lo" has none at all. The "2 listed"
                       // count still includes both adapters.
                       platform.adapters = {adapter("Wi-Fi", near_miss_mac()),
                                            adapter("lo", std::nullopt)};
                   },
                   0,
                   {"no adapter matches (2 listed)", "exit status 0"}},
        RecordCase{"ListingFailed",
                   {},
                   [](FakePlatform& platform) {
                       // Listing throws, so the record holds no match lines, only "stopped: " with
                       // the failure's text and status 101.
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
                       // Netsh fails to start on its first run, so the record already has Ethernet
                       // 2's starting line and the run stops there with 101 without trying Dock.
                       two_matches_with_addresses(platform);
                       platform.on_run = [](const std::string&, const std::string&) -> ChildResult {
                           throw Failure(
                               "failed to execute process: Access is denied. (Win32 error 5)");
                       };
                   },
                   101,
                   then(two_matches,
                        {starting_ethernet,
                         "stopped: failed to execute process: Access is denied. (Win32 error 5)",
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
                       // Ethernet 2 already holds the wanted address and Dock does not, so the
                       // check ends with status 1 and nothing changed.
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
                       // Ethernet 2 already matches, so netsh runs once, only for Dock, and the
                       // run ends with 0.
                       both_changed(platform);
                       platform.adapters[1] = testing::as_set(platform.adapters[1]);
                   },
                   0,
                   {"match \"Ethernet 2\" has IPv4 " + wanted,
                    "match \"Dock<U+0009>LAN\" has no IPv4 address",
                    "already as asked \"Ethernet 2\": netsh not run", starting_dock,
                    "confirmed \"Dock<U+0009>LAN\": has IPv4 " + wanted, "exit status 0"},
                   "run, only where needed"},
        // A name that holds control and format characters, in each line
        // that names an adapter.
        RecordCase{"NameShownWhenAlreadyAsAsked",
                   {"/if-needed"},
                   [](FakePlatform& platform) {
                       // Just the one adapter, already set: the name is shown in its match line
                       // and in "already as asked", and netsh never runs.
                       platform.adapters = {testing::as_set(adapter(odd_name, target))};
                   },
                   0,
                   {"match \"" + odd_name_shown + "\" has IPv4 " + wanted,
                    "already as asked \"" + odd_name_shown + "\": netsh not run", "exit status 0"},
                   "run, only where needed"},
        RecordCase{"NameShownWhenRefused",
                   {},
                   [](FakePlatform& platform) {
                       // Netsh refuses, and the refusal line names the adapter, also shown with
                       // the code points.
                       platform.adapters = {adapter(odd_name, target)};
                       platform.on_run = [](const std::string&, const std::string&) {
                           return child_result(1, "refused\r\n");
                       };
                   },
                   1,
                   {"match \"" + odd_name_shown + "\" has no IPv4 address",
                    "starting netsh for \"" + odd_name_shown + "\", which stores nothing",
                    "netsh refused the change for \"" + odd_name_shown + "\" with exit status 1",
                    "netsh: refused", "exit status 1"}},
        RecordCase{
            "NameShownWhenChecked",
            {"--check"},
            [](FakePlatform& platform) { platform.adapters = {adapter(odd_name, target)}; },
            1,
            {"match \"" + odd_name_shown + "\" has no IPv4 address",
             "differs \"" + odd_name_shown + "\": not connected; stores nothing", "exit status 1"},
            "check, nothing is changed"},
        RecordCase{
            "WaitedInVain",
            {"--wait=2"},
            [](FakePlatform& platform) { platform.adapters = {adapter("Wi-Fi", near_miss_mac())}; },
            0,
            {"no adapter matches (1 listed) after waiting 2 s", "exit status 0"}}),
    [](const auto& info) { return info.param.label; });

// Checks each line of every append against a non-default time and computer, and counts the lines.
TEST(Record, EveryLineStartsWithTheTimeInUtcAndTheComputerName) {
    FakePlatform platform;
    // Only six fields are given, so the millisecond stays 0 and the mark below ends in "-000".
    platform.time = {2027, 1, 2, 3, 4, 5};
    // A control character in the computer name is shown as its code point in every stamp, as in
    // any other text of the record.
    platform.computer = "srv\x01";
    refused_once(platform);
    // Two netsh runs with the first refused, so the status is 1.
    EXPECT_EQ(run_tool(platform, {"/log:x.log"}), 1);
    const std::vector<std::string> appended = platform.entries_with_prefix("append ");
    // Four appends: the start, one before each of the two netsh runs, and the end.
    ASSERT_EQ(appended.size(), 4u);
    const std::string stamp = "2027-01-02T03:04:05Z srv<U+0001> 4711-000 ";
    std::size_t lines = 0;
    for (const std::string& part : appended) {
        // at moves to just past each line feed; at the last one, find + 1 equals size and the loop
        // stops.
        for (std::size_t at = 0; at < part.size(); at = part.find('\n', at) + 1) {
            EXPECT_EQ(part.substr(at, stamp.size()), stamp);
            ++lines;
        }
        EXPECT_EQ(part.back(), '\n');
    }
    // 12 = 3 start lines + 2 match lines + Ethernet 2's starting, refused and two netsh lines +
    // Dock's starting and confirmed lines + the exit status.
    EXPECT_EQ(lines, 12u);
}

// Runs that start in the same second on the same computer: the process id
// and the millisecond of the start keep their lines apart, whichever order
// they are sorted in.
TEST(Record, EachRunsLinesCarryItsOwnMark) {
    // (process id, millisecond, the mark)
    const std::vector<std::tuple<std::uint32_t, int, std::string>> table = {
        {4711, 52, "4711-052"},
        {4711, 53, "4711-053"},
        {4712, 52, "4712-052"},
        {8, 0, "8-000"},
        {4294967295u, 999, "4294967295-999"}};
    // A fresh platform for each mark; only the pid and the millisecond differ from the defaults.
    for (const auto& [pid, ms, mark] : table) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", target)};
        platform.pid = pid;
        platform.time.millisecond = ms;
        EXPECT_EQ(run_tool(platform, {"--log", log_path}), 0);
        // Everything appended in the run, so the start and the end are both checked.
        const std::string text = appended_text(platform);
        const std::string stamp = "2026-12-16T23:46:34Z PC-0815 " + mark + " ";
        std::size_t lines = 0;
        for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
            EXPECT_EQ(text.substr(at, stamp.size()), stamp) << mark;
            ++lines;
        }
        // Seven lines for one unconnected match: 3 start lines, match, starting, confirmed and
        // exit status.
        EXPECT_EQ(lines, 7u) << mark;
    }
}

// The arguments line shows control, C1 and format characters as code points, whichever spelling of
// the log option carries them.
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
    // The fake opens any path, so even these odd log names let the run finish with 0.
    for (const auto& [args, line] : table) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", target)};
        EXPECT_EQ(run_tool(platform, args), 0);
        // Wrapping the line in a line feed and the stamp ties the match to a whole line, not to
        // part of another.
        EXPECT_THAT(appended_text(platform), ::testing::HasSubstr("\n" + prefix + line + "\n"))
            << ::testing::PrintToString(args);
    }
}

// Only the record replaces the characters; what is printed and what netsh is given keep the name's
// bytes.
TEST(Record, FormatCharactersInANameAreShownAsTheirNumbersThereAndOnlyThere) {
    // U+202E RIGHT-TO-LEFT OVERRIDE would show the rest of the line turned
    // around in the record.
    const std::string name = "lan\u202Egol.exe";
    FakePlatform platform;
    platform.adapters = {adapter(name, target, {{"10.1.2.3", 24}})};
    EXPECT_EQ(run_tool(platform, {"--log", log_path}), 0);
    EXPECT_THAT(appended_text(platform),
                ::testing::HasSubstr("\n" + prefix +
                                     "match \"lan<U+202E>gol.exe\" has IPv4 10.1.2.3/24\n"));
    // The announcement and netsh's command line hold the name as it is.
    EXPECT_THAT(platform.entries_with_prefix("write "),
                ElementsAre("netsh interface ipv4 set address name=\"lan\u202Egol.exe\" static " +
                            std::string(settings::static_ip) + " " +
                            std::string(settings::subnet_mask) + " \n"));
    // A single run, whose command line holds the raw name so that netsh finds the real adapter.
    const std::vector<std::string> runs = platform.entries_with_prefix("run ");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_THAT(runs[0], ::testing::HasSubstr("lan\u202Egol.exe"));
}

// ---- Where the record goes -----------------------------------------------------------

TEST(LogPath, EachSpellingAppendsToTheFileItNames) {
    // Long and slash forms, with a space or "=" or ":" before the path, the option in any case and
    // with other options after it; all name the same file.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--log", "a b.log"},
                                               {"--log=a b.log"},
                                               {"/log:a b.log"},
                                               {"/LOG:a b.log"},
                                               {"--Log=a b.log", "/quiet"}}) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", target)};
        // One unconnected match, so each spelling leads to a normal run.
        EXPECT_EQ(run_tool(platform, args), 0);
        // Opened exactly once, at the path as given, space included.
        EXPECT_THAT(platform.entries_with_prefix("open_log "), ElementsAre("a b.log"))
            << ::testing::PrintToString(args);
        // Three appends: the start, the line before the single netsh, and the end.
        EXPECT_EQ(platform.entries_with_prefix("append ").size(), 3u);
    }
}

// Help or the version wins wherever --log stands; no log is opened and the single write is that
// text.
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
    // Which failure the fake's open_log reports.
    LogOpening::Kind kind;
    // The text the fake gives with the failure. The reparse-point message does not use it, which
    // is why that row's is empty.
    std::string description;
    // The single stderr line expected, ending in a line feed, with the path's é shown as <U+00E9>.
    std::string diagnostic;
};

// Each failed opening gives 101 with only two events, the open and the message, so no adapter is
// listed and netsh never runs.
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
        // Dry run and quiet both stop the same way; neither skips opening the log.
        for (const char* request : {"--dry-run", "/quiet"}) {
            FakePlatform platform;
            platform.adapters = {adapter("Ethernet 2", target)};
            platform.log_opening = c.kind;
            platform.log_opening_description = c.description;
            // The path's é goes to open_log unchanged and is shown as a code point only in the
            // message.
            EXPECT_EQ(run_tool(platform, {request, "--log", "C:\\l\\\u00e9.log"}), 101);
            EXPECT_THAT(platform.events(),
                        ElementsAre("open_log C:\\l\\\u00e9.log", "stderr " + c.diagnostic));
        }
    }
}

// The start cannot be appended: nothing has been listed or run, and the run
// stops as for a log that cannot be opened.
TEST(LogOpening, AStartThatCannotBeAppendedStopsTheRunBeforeAnythingIsListed) {
    // Even a check, which changes nothing, stops with 101 when its start cannot be recorded.
    for (const char* request : {"--dry-run", "/quiet", "--check"}) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", target)};
        // The first entry applies to the first append, the start, which fails with this text.
        platform.append_results = {
            "The process cannot access the file because another process "
            "has locked a portion of the file. (Win32 error 33)"};
        EXPECT_EQ(run_tool(platform, {request, "--log=x.log"}), 101);
        // The failed append still appears as an event, and the message quotes the log path as
        // given.
        EXPECT_THAT(platform.events(),
                    ElementsAre("open_log x.log", ::testing::StartsWith("append "),
                                "stderr set-static-ip: the record could not be added to "
                                "\"x.log\": The process cannot access the file because another "
                                "process has locked a portion of the file. (Win32 error 33)\n"));
    }
}

// ---- A log that another process holds, and one that lets others in ----------------

const std::string held =
    "The process cannot access the file because it is being used by another process. (Win32 "
    "error 32)";

// Whoever holds the log does not stop the run: the record goes to a file of
// the run's own beside it, named after the log, the start and the mark.
TEST(LogHeld, TheRunGoesOnWithItsRecordInAFileOfItsOwn) {
    // The run's own file is the log's full path plus "." + the start in compact UTC + "-" + the
    // mark + ".log".
    const std::string own = log_path + ".20261216T234634Z-4711-052.log";
    FakePlatform platform;
    platform.adapters = {adapter("Ethernet 2", target)};
    platform.log_opening = LogOpening::Kind::held;
    platform.log_opening_description = held;
    EXPECT_EQ(run_tool(platform, {"--log", log_path}), 0);
    const std::vector<std::string> events = platform.events();
    // The original open, the own open, the notice on stderr and the start; after those the run
    // goes on.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "open_log " + log_path);
    EXPECT_EQ(events[1], "open_log " + own);
    // The only stderr line the run writes. It names the log, the holder's error and the file that
    // takes this run's record.
    EXPECT_EQ(events[2], "stderr set-static-ip: the log \"" + log_path +
                             "\" is held by another process: " + held +
                             "; this run's record goes to \"" + own + "\"\n");
    // In the own file, the start gains a fourth line, "log held: ...", so that the record explains
    // why it is there.
    EXPECT_EQ(events[3],
              "append " + record({first_line("run"), built_in(),
                                  "arguments: \"--log\" \"" + log_path + "\"",
                                  "log held: \"" + log_path + "\" is held by another process (" +
                                      held + "); this run's record is here"}));
    // The run goes on as usual: netsh starts once.
    EXPECT_EQ(platform.entries_with_prefix("run ").size(), 1u);
    EXPECT_EQ(platform.entries_with_prefix("stderr ").size(), 1u);
    // The rest of the record goes there too.
    EXPECT_THAT(events.back(), ::testing::EndsWith("\n" + prefix + "exit status 0\n"));
    // Only the two opens; the end goes to the own file without the log being opened again.
    EXPECT_THAT(platform.entries_with_prefix("open_log "), ::testing::SizeIs(2));
}

// When the run's own record cannot be made either, nothing is done.
TEST(LogHeld, WithoutARecordOfItsOwnEitherTheRunStopsFirst) {
    // The first open reports held, and the own file's open then fails.
    FakePlatform platform;
    platform.adapters = {adapter("Ethernet 2", target)};
    platform.log_opening = LogOpening::Kind::held;
    platform.log_opening_description = held;
    // "(later)" in the message below is the fake's own description for this second failure.
    platform.later_log_opening = LogOpening::Kind::failed;
    // No record can be kept anywhere, so the run stops with 101 before listing.
    EXPECT_EQ(run_tool(platform, {"--log=x.log"}), 101);
    // Both opens and a single combined message; nothing is appended.
    EXPECT_THAT(platform.events(),
                ElementsAre("open_log x.log", "open_log x.log.20261216T234634Z-4711-052.log",
                            "stderr set-static-ip: cannot open the log \"x.log\": " + held +
                                "; nor this run's own record "
                                "\"x.log.20261216T234634Z-4711-052.log\": (later)\n"));
}

// The millisecond in the time is not part of the name; only the mark carries it, as "-8-006"
// shows.
TEST(OwnRecordPath, IsTheLogsWithTheStartInUtcAndTheMark) {
    // An existing ".log" stays, with a second ".log" after the mark.
    EXPECT_EQ(own_record_path("C:\\Logs\\ssip.log", {2027, 1, 2, 3, 4, 5, 6}, "8-006"),
              "C:\\Logs\\ssip.log.20270102T030405Z-8-006.log");
    // A path without an extension still gets ".log" at the end.
    EXPECT_EQ(own_record_path("ssip", {2026, 12, 16, 23, 46, 34, 52}, "4711-052"),
              "ssip.20261216T234634Z-4711-052.log");
}

// A log that was there and let others in: what became of its permissions is
// the record's line after the arguments, in the first append; when they
// could not be protected, standard error says so too, and the run goes on.
TEST(LogPermissions, ThatLetOthersInAreRecordedAsProtectedOrWhyNot) {
    // What the fake reports of the log's permissions after opening it.
    struct Case {
        LogPermissions permissions;
        // The fourth line of the start. Empty when the permissions let no one else in, so the
        // start keeps its usual three lines.
        std::string line;   // empty: none
        // Empty means nothing goes to stderr and the run stays silent.
        std::string error;  // on standard error; empty: nothing
    };
    // The same reason text appears in the record line and in the stderr message.
    const std::string denied = "they cannot be changed: Access is denied. (Win32 error 5)";
    // No finding, protected, not protected because changing failed, not protected because reading
    // failed, and an odd SID shown with code points.
    const std::vector<Case> table = {
        {{}, "", ""},
        {{"S-1-5-32-545, S-1-1-0", ""},
         "log permissions protected: they let in S-1-5-32-545, S-1-1-0; now SYSTEM, the "
         "Administrators and the tool's user alone",
         ""},
        {{"S-1-5-32-545", denied},
         "log permissions not protected: they let in S-1-5-32-545; " + denied,
         "set-static-ip: the permissions of the log \"x.log\" are not protected: they let in "
         "S-1-5-32-545; " +
             denied + "\n"},
        {{"", "they cannot be read: Access is denied. (Win32 error 5)"},
         "log permissions not protected: they cannot be read: Access is denied. (Win32 error 5)",
         "set-static-ip: the permissions of the log \"x.log\" are not protected: they cannot be "
         "read: Access is denied. (Win32 error 5)\n"},
        // Whom they let in, from outside: shown as any text of the record is.
        {{"S-1-5-21-1\x1b[2J", ""},
         "log permissions protected: they let in S-1-5-21-1<U+001B>[2J; now SYSTEM, the "
         "Administrators and the tool's user alone",
         ""},
    };
    // Each row is a fresh run with one match; every row ends with 0, so unprotected permissions
    // never stop the run.
    for (const Case& c : table) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", target)};
        platform.log_permissions = c.permissions;
        EXPECT_EQ(run_tool(platform, {"--log=x.log"}), 0) << c.line;
        std::vector<std::string> start = {first_line("run"), built_in(),
                                          "arguments: \"--log=x.log\""};
        // Only a non-empty line is added, so the first row expects the usual three lines.
        if (!c.line.empty()) {
            start.push_back(c.line);
        }
        const std::vector<std::string> appended = platform.entries_with_prefix("append ");
        ASSERT_FALSE(appended.empty());
        // The permissions line belongs to the first append, with the start.
        EXPECT_EQ(appended[0], record(start));
        // Netsh runs once whatever the permissions.
        EXPECT_EQ(platform.entries_with_prefix("run ").size(), 1u);
        std::vector<std::string> errors = platform.entries_with_prefix("stderr ");
        EXPECT_EQ(errors,
                  c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }
}

// The end cannot be appended. Once netsh has run, the status still says what
// became of the change and is at least 1, never 101 for the record alone;
// before, nothing was changed, and the run stops with 101.
struct LostEndCase {
    // Names the instantiation, as in RecordCase.
    std::string label;
    // The case's arguments; the test adds "--log=x.log".
    std::vector<std::string> args;
    // Adjusts a platform that already holds one unconnected "Ethernet 2" matching the target.
    std::function<void(FakePlatform&)> set_up;
    // 101 only when no netsh ran or the run itself stopped; otherwise what became of the change,
    // at least 1.
    int status;
    // Expected netsh runs. It also sizes append_results, because each run has one append before
    // it.
    std::size_t runs;  // of netsh
};

// Prints the label, as for RecordCase.
void PrintTo(const LostEndCase& c, std::ostream* out) {
    *out << c.label;
}

// Fixture for the table of runs whose end cannot be appended.
class LostEnd : public ::testing::TestWithParam<LostEndCase> {};

// Each case checks the status, the number of netsh runs and appends, and that the last stderr line
// reports the lost end.
TEST_P(LostEnd, IsSaidAndSetsTheStatus) {
    const LostEndCase& c = GetParam();
    FakePlatform platform;
    platform.adapters = {adapter("Ethernet 2", target)};
    c.set_up(platform);
    // The start and each netsh's line are appended; the end is not.
    platform.append_results = std::vector<std::optional<std::string>>(1 + c.runs);
    platform.append_results.emplace_back(
        "There is not enough space on the disk. (Win32 error 112)");
    std::vector<std::string> args = c.args;
    args.emplace_back("--log=x.log");
    EXPECT_EQ(run_tool(platform, args), c.status);
    // The run itself went as usual; its record could not be kept.
    EXPECT_EQ(platform.entries_with_prefix("run ").size(), c.runs);
    // 2 + runs: the start, one line per netsh, and the failed end, which still shows as an event.
    EXPECT_EQ(platform.entries_with_prefix("append ").size(), 2u + c.runs);
    const std::vector<std::string> errors = platform.entries_with_prefix("stderr ");
    ASSERT_FALSE(errors.empty());
    // Earlier stderr lines, such as a refusal, may come first; the lost end is reported last.
    EXPECT_EQ(errors.back(),
              "set-static-ip: the record could not be added to \"x.log\": There is not enough "
              "space on the disk. (Win32 error 112)\n");
}

// Netsh exits with the given status and writes "no", changing nothing on the adapter.
void netsh_exits(FakePlatform& platform, std::uint32_t status) {
    // The status is captured by value, so the hook keeps it after netsh_exits has returned.
    platform.on_run = [status](const std::string&, const std::string&) {
        return child_result(status, "no");
    };
}

INSTANTIATE_TEST_SUITE_P(
    Table, LostEnd,
    ::testing::Values(
        LostEndCase{"ChangeMade", {}, [](FakePlatform& p) { netsh_exits(p, 0); }, 1, 1},
        LostEndCase{"ChangeRefused", {}, [](FakePlatform& p) { netsh_exits(p, 1); }, 1, 1},
        LostEndCase{"ChangeNotConfirmed",
                    {},
                    [](FakePlatform& p) { p.adapters[0].connected = true; },
                    1,
                    1},
        LostEndCase{"StoppedAfterNetsh",
                    {},
                    [](FakePlatform& p) {
                        // Connected, so after netsh the run looks at the adapter again. The hook
                        // makes that look throw, so the 101 comes from that failure and not from
                        // the lost end.
                        p.adapters[0].connected = true;
                        p.on_run = [&p](const std::string&, const std::string&) {
                            // Set during the run, so only the look after netsh throws; the listing
                            // before it works.
                            p.on_look = [] { throw Failure("failed to look at the adapter"); };
                            return ChildResult{};
                        };
                    },
                    101,
                    1},
        LostEndCase{"DryRun", {"--dry-run"}, [](FakePlatform&) {}, 101, 0},
        LostEndCase{"Check", {"--check"}, [](FakePlatform&) {}, 101, 0},
        LostEndCase{"NoMatch",
                    {},
                    [](FakePlatform& p) { p.adapters = {adapter("Wi-Fi", near_miss_mac())}; },
                    101,
                    0},
        LostEndCase{"AlreadyAsAsked",
                    {"--if-needed"},
                    [](FakePlatform& p) { p.adapters[0] = testing::as_set(p.adapters[0]); },
                    101,
                    0},
        // An undo changes the network as a run does.
        LostEndCase{"UndoMade",
                    {"--undo"},
                    [](FakePlatform& p) { p.adapters[0] = testing::as_set(p.adapters[0]); },
                    1,
                    1},
        LostEndCase{"NothingToUndo", {"--undo"}, [](FakePlatform&) {}, 101, 0}),
    [](const auto& info) { return info.param.label; });

// No record, no change: when the line before a netsh cannot be appended,
// that netsh does not start, and the record's end does not say it did.
TEST(Record, NetshDoesNotStartWhenItsLineCannotBeAppended) {
    // Same scenario for a run and an undo; an undo needs both adapters already set so that it has
    // work on each.
    for (const bool undo : {false, true}) {
        FakePlatform platform;
        platform.adapters = {adapter("Ethernet 2", target), adapter("Dock", target)};
        if (undo) {
            platform.adapters = {testing::as_set(platform.adapters[0]),
                                 testing::as_set(platform.adapters[1])};
        }
        const std::string full = "There is not enough space on the disk. (Win32 error 112)";
        // The start and Ethernet 2's line succeed; Dock's line fails, so Dock's netsh never
        // starts.
        platform.append_results = {std::nullopt, std::nullopt, full};
        std::vector<std::string> args = {"--log=x.log"};
        if (undo) {
            args.emplace_back("--undo");
        }
        // 101, because the run stops on the lost line, even though Ethernet 2's netsh already ran.
        EXPECT_EQ(run_tool(platform, args), 101) << undo;
        const std::vector<std::string> runs = platform.entries_with_prefix("run ");
        // Only Ethernet 2's netsh ran.
        ASSERT_EQ(runs.size(), 1u) << undo;
        EXPECT_THAT(runs[0], ::testing::HasSubstr("Ethernet 2"));
        const std::vector<std::string> appended = platform.entries_with_prefix("append ");
        // The start, Ethernet 2's line, Dock's failed line and the end, which goes out even after
        // the failure.
        ASSERT_EQ(appended.size(), 4u);
        EXPECT_THAT(appended[2],
                    ::testing::HasSubstr(prefix + "starting netsh for \"Dock\", which stores "));
        // The end must not repeat the starting line that failed, so the record never claims Dock's
        // netsh started.
        EXPECT_THAT(appended[3], ::testing::Not(::testing::HasSubstr("starting netsh")));
        EXPECT_THAT(appended[3], ::testing::HasSubstr(prefix +
                                                      "stopped: the record could not be "
                                                      "added to \"x.log\": " +
                                                      full + "\n"));
        // Nor is its announcement printed.
        EXPECT_EQ(platform.entries_with_prefix("write ").size(), 1u) << undo;
    }
}

// Each field is padded with zeros to its width, e.g. month 1 becomes "01"; no millisecond is
// given, and "Z" marks UTC.
TEST(IsoTime, IsTheUtcTimeToTheSecondWithLeadingZeros) {
    EXPECT_EQ(iso_time({2026, 12, 16, 23, 46, 34}), "2026-12-16T23:46:34Z");
    EXPECT_EQ(iso_time({2027, 1, 2, 3, 4, 5}), "2027-01-02T03:04:05Z");
    EXPECT_EQ(iso_time({2100, 10, 31, 0, 0, 0}), "2100-10-31T00:00:00Z");
}

}  // namespace
}  // namespace ssip::testing
