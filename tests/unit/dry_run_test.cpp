// The dry run's report, and that it shows what the real run would do: the
// same adapters, the same matches, the same netsh and command line, and the
// same end when the adapters cannot be listed.
#include "dry_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>

#include "built_in_values.hpp"
#include "failure.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "settings.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The opening two lines of every dry-run report: the version, the promise that nothing changes,
// then the target and the address and mask a run would set. Each full-report comparison below
// starts with it.
std::string header() {
    return "set-static-ip " + std::string(settings::version) +
           " dry run: nothing is changed.\nLooking for " + target + " to set " + address +
           " mask " + mask + ".\n";
}

// The one write of a dry run on `platform`, which must end with status 0 and
// start nothing.
std::string report_of(FakePlatform& platform) {
    // Runs the tool with only --dry-run, so every report here comes from the same request as a
    // user typing that flag.
    EXPECT_EQ(run_tool(platform, {"--dry-run"}), exit_success);
    // No "run " event means no program was started. This is the dry run's defining promise,
    // checked on every report.
    EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
    EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
    const std::vector<std::string> writes = platform.entries_with_prefix("write ");
    // The whole report must come out in one write. A report split over several writes fails here
    // rather than being silently joined.
    EXPECT_EQ(writes.size(), 1u);
    // On zero writes it returns an empty string, so the caller's comparison fails on the text
    // instead of front() being called on an empty vector.
    return writes.empty() ? std::string() : writes.front();
}

// One matching adapter with two addresses and one near miss. Addresses are shown as address/prefix
// length in the order given. The netsh line shows a full path, while the command line quotes just
// "netsh". The summary uses the singular "matches" for 1 of 2.
TEST(DryRun, ReportWhenTheAdapterIsThere) {
    FakePlatform platform;
    platform.adapters = {
        connected_adapter("Ethernet 2", target, {{"10.1.2.3", 24}, {"169.254.7.1", 16}}),
        connected_adapter("Wi-Fi", near_miss_mac(), {{"192.168.1.20", 24}})};
    EXPECT_EQ(report_of(platform),
              header() + "match     \"Ethernet 2\" " + target +
                  "\n"
                  "          has IPv4 10.1.2.3/24, 169.254.7.1/16\n"
                  "          not as a run leaves it\n"
                  "          would run: C:\\Windows\\system32\\netsh.exe\n"
                  "          command line: \"netsh\" interface ipv4 set address name= \"Ethernet "
                  "2\" static " +
                  address + " " + mask + "\nno match  \"Wi-Fi\" " + near_miss_mac() +
                  "\n1 of 2 adapters matches: a real run runs netsh once.\n");
}

// Under each match, whether a run would change it: the judgement of --check.
TEST(DryRun, SaysWhetherEachMatchIsAlreadyAsARunLeavesIt) {
    // Four adapters with the target address set, differing only in duplicate-address state or
    // DHCP. This shows which states --if-needed would treat as already done.
    FakePlatform platform;
    const AdapterEntry dhcp =
        testing::with_dhcp(testing::as_set(connected_adapter("DHCP", target)));
    platform.adapters = {
        testing::as_set(connected_adapter("Done", target)),
        testing::as_set(connected_adapter("Checking", target), DadState::tentative),
        testing::as_set(connected_adapter("Conflict", target), DadState::duplicate), dhcp};
    // A tentative address counts as already set; a duplicate one or DHCP left on does not.
    const std::string report = report_of(platform);
    for (const auto& [name, shown] : std::vector<std::pair<std::string, std::string>>{
             {"Done", wanted + "\n          already as a run leaves it (--if-needed skips it)"},
             {"Checking", wanted +
                              " (tentative)\n          already as a run leaves it (--if-needed "
                              "skips it)"},
             {"Conflict", wanted + " (duplicate)\n          not as a run leaves it"},
             {"DHCP", wanted + ", DHCP on\n          not as a run leaves it"}}) {
        // Searching from the match line through "would run: " pins each verdict to its own
        // adapter's block, not merely somewhere in the report.
        EXPECT_NE(report.find("match     \"" + name + "\" " + target + "\n          has IPv4 " +
                              shown + "\n          would run: "),
                  std::string::npos)
            << name << " in\n"
            << report;
    }
}

// None of the three matches: a different address, a near miss, and one with no hardware address,
// shown in words. No netsh lines appear, and the summary says nothing would change.
TEST(DryRun, ReportWhenTheAdapterIsNotThere) {
    FakePlatform platform;
    platform.adapters = {connected_adapter("Ethernet", "00:15:5D:01:02:03"),
                         connected_adapter("Wi-Fi", near_miss_mac()),
                         connected_adapter("Loopback Pseudo-Interface 1", std::nullopt)};
    EXPECT_EQ(report_of(platform), header() + "no match  \"Ethernet\" 00:15:5D:01:02:03\n" +
                                       "no match  \"Wi-Fi\" " + near_miss_mac() + "\n" +
                                       "no match  \"Loopback Pseudo-Interface 1\" (no hardware "
                                       "address)\n"
                                       "No adapter matches: a real run changes nothing.\n");
}

// Matching follows the scan: a lowercase form and a longer address are no match. An empty name,
// quotes with a backslash, and a non-ASCII name still match and are shown as they are.
TEST(DryRun, EveryAdapterInListOrderAsTheScanMatchesIt) {
    // Forms the match refuses are listed as they are, as no match.
    std::string lower = target;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    FakePlatform platform;
    platform.adapters = {
        connected_adapter("zz", target),       connected_adapter("long", target + ":00:00"),
        connected_adapter("", target),         connected_adapter("lower", lower),
        connected_adapter("a\"b\\ c", target), connected_adapter("日本語", target)};
    const std::string report = report_of(platform);
    std::vector<std::string> marks;
    // The report is split into lines, keeping only those that start an adapter's block. Both
    // prefixes are tested because "no match" does not begin with "match".
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        if (line.rfind("match", 0) == 0 || line.rfind("no match", 0) == 0) {
            marks.push_back(line);
        }
        at = end + 1;
    }
    EXPECT_THAT(marks,
                ElementsAre("match     \"zz\" " + target, "no match  \"long\" " + target + ":00:00",
                            "match     \"\" " + target, "no match  \"lower\" " + lower,
                            "match     \"a\"b\\ c\" " + target, "match     \"日本語\" " + target));
    // zz, the empty name, the quoted one and the non-ASCII one make 4 matches, so netsh would run
    // 4 times.
    EXPECT_THAT(report, ::testing::EndsWith("\n4 of 6 adapters match: a real run runs netsh 4 "
                                            "times.\n"));
}

// Zero matches gives the same sentence whatever the adapter count. One match says "once" with
// "matches". Two or more say "match" and "N times". "adapter" is singular only when there is one,
// so {1, 2} reads "1 of 2 adapters matches".
TEST(DryRun, SummaryLine) {
    struct Case {
        std::size_t matches, adapters;
        std::string line;
    };
    const Case table[] = {
        {0, 1, "No adapter matches: a real run changes nothing.\n"},
        {0, 5, "No adapter matches: a real run changes nothing.\n"},
        {1, 1, "1 of 1 adapter matches: a real run runs netsh once.\n"},
        {1, 2, "1 of 2 adapters matches: a real run runs netsh once.\n"},
        {2, 2, "2 of 2 adapters match: a real run runs netsh 2 times.\n"},
        {3, 12, "3 of 12 adapters match: a real run runs netsh 3 times.\n"},
    };
    for (const Case& c : table) {
        EXPECT_EQ(dry_run_summary(c.matches, c.adapters), c.line);
    }
}

// ---- The same netsh as the real run ----------------------------------------------

// The machine as the tool sees it: its files and its system directory.
struct Machine {
    // Names the test instance, through PrintTo and the suite's name generator.
    std::string label;
    // The paths the fake platform reports as existing files.
    std::set<std::string> files;
    // What the fake platform gives as the system directory.
    std::string system_dir;
};

void PrintTo(const Machine& machine, std::ostream* out) {
    *out << machine.label;
}

class SameNetsh : public ::testing::TestWithParam<Machine> {};

// The real and dry runs get identical platforms, so any difference between the shown and started
// netsh comes from the tool, not the setup.
TEST_P(SameNetsh, WouldRunWhatTheRealRunStarts) {
    const Machine& machine = GetParam();
    const auto make = [&] {
        FakePlatform platform;
        platform.files = machine.files;
        platform.system_dir = machine.system_dir;
        platform.adapters = {connected_adapter("LAN \"x\" \\", target),
                             connected_adapter("Wi-Fi", near_miss_mac()),
                             connected_adapter("Ethérnet 2", target)};
        return platform;
    };
    FakePlatform real = make();
    // Lets the real run's netsh succeed, so the real run ends with exit_success and its "run "
    // events can be compared.
    testing::netsh_sets_the_address(real);
    EXPECT_EQ(run_tool(real, {}), exit_success);
    FakePlatform dry = make();
    const std::string report = report_of(dry);

    std::vector<std::string> shown;
    const std::string would_run = "          would run: ";
    const std::string command_line = "          command line: ";
    // Each "would run:" line is joined with the command line under it by " | ", the form the real
    // platform's "run " events take, so the lists compare one for one.
    for (std::size_t at = report.find(would_run); at != std::string::npos;
         at = report.find(would_run, at + 1)) {
        const std::size_t end = report.find('\n', at);
        const std::size_t next = report.find('\n', end + 1);
        const std::string second = report.substr(end + 1, next - end - 1);
        // ASSERT stops this instance before the command-line prefix is cut from a line that is not
        // a command line.
        ASSERT_EQ(second.rfind(command_line, 0), 0u) << report;
        shown.push_back(report.substr(at + would_run.size(), end - at - would_run.size()) + " | " +
                        second.substr(command_line.size()));
    }
    EXPECT_EQ(shown, real.entries_with_prefix("run ")) << report;
}

// In each case only the copy in the system directory is shown and started. Copies beside the tool,
// in the working directory or on another drive are ignored. A root system directory gives
// C:\netsh.exe with a single backslash.
INSTANTIATE_TEST_SUITE_P(
    Machines, SameNetsh,
    ::testing::Values(
        Machine{"SystemDirectory", {"C:\\Windows\\system32\\netsh.exe"}, "C:\\Windows\\system32"},
        // Others elsewhere change nothing.
        Machine{"PlantedBesideTheToolAndInTheWorkingDirectory",
                {"C:\\tools\\netsh.exe", "C:\\work\\netsh.exe", "D:\\Windows\\system32\\netsh.exe"},
                "D:\\Windows\\system32"},
        Machine{"SystemDirectoryAtARoot", {"C:\\netsh.exe"}, "C:\\"}),
    [](const auto& info) { return info.param.label; });

// With netsh absent from the system directory, or no system directory at all, the report says what
// a real run would hit, yet report_of still requires status 0. The copies elsewhere in files are
// never offered instead.
TEST(DryRun, NetshNotThereIsShownAndTheDryRunStillEnds0) {
    // (the system directory, what the "would run:" line shows)
    const std::vector<std::pair<std::optional<std::string>, std::string>> table = {
        {"C:\\Windows\\system32",
         "C:\\Windows\\system32\\netsh.exe, which is not there (a real run stops: program not "
         "found)"},
        {std::nullopt,
         "the system directory cannot be determined (a real run stops: program not found)"},
    };
    for (const auto& [system_dir, shown] : table) {
        FakePlatform platform;
        platform.system_dir = system_dir;
        platform.files = {"C:\\tools\\netsh.exe", "C:\\Windows\\netsh.exe"};
        platform.adapters = {connected_adapter("Ethernet 2", target)};
        EXPECT_EQ(report_of(platform),
                  header() + "match     \"Ethernet 2\" " + target +
                      "\n          has no IPv4 address\n          not as a run leaves it\n         "
                      " would run: " +
                      shown +
                      "\n"
                      "          command line: \"netsh\" interface ipv4 set address name= "
                      "\"Ethernet 2\" static " +
                      address + " " + mask +
                      "\n1 of 1 adapter matches: a real run runs netsh once.\n");
    }
}

// ---- Ends as the real run does -------------------------------------------------

TEST(DryRun, ListingFailureEndsItAsItEndsARealRun) {
    // A Failure from the platform and an allocation failure both thrown while listing, so both
    // error paths are compared.
    const std::vector<std::function<void()>> failures = {
        [] { throw Failure("failed to list network adapters: \"GetAdapterAddresses\" 232"); },
        [] { throw std::bad_alloc(); },
    };
    for (const auto& fail : failures) {
        FakePlatform real;
        real.adapters = {connected_adapter("Ethernet 2", target)};
        real.on_list = fail;
        EXPECT_EQ(run_tool(real, {}), exit_stopped);

        FakePlatform dry;
        dry.adapters = {connected_adapter("Ethernet 2", target)};
        dry.on_list = fail;
        EXPECT_EQ(run_tool(dry, {"--dry-run"}), exit_stopped);
        // The dry run lists, then writes only the error: no partial report goes to standard
        // output.
        EXPECT_THAT(dry.events(), ElementsAre("list", ::testing::StartsWith("stderr ")));
        // Event for event the same as the real run, so the dry run's stop message is exactly the
        // real one.
        EXPECT_EQ(dry.events(), real.events());
    }
}

// A missing or invalid standard-output handle is not an error for help, the version or the dry
// run. Only a failed write stops the tool, naming the write's own error text.
TEST(DryRun, HelpAndVersionOutputIsWrittenAsTheAnnouncementIs) {
    // (kind of write result, status, what reaches standard error)
    struct Case {
        WriteResult::Kind kind;
        int status;
        std::vector<std::string> stderr_text;
    };
    const Case table[] = {
        {WriteResult::Kind::written, exit_success, {}},
        {WriteResult::Kind::no_handle, exit_success, {}},
        {WriteResult::Kind::invalid_handle, exit_success, {}},
        {WriteResult::Kind::failed,
         exit_stopped,
         {"set-static-ip: failed printing to stdout: The pipe is being closed. (Win32 error "
          "232)\n"}},
    };
    for (const char* flag : {"/?", "--version", "--dry-run"}) {
        for (const Case& c : table) {
            SCOPED_TRACE(flag);
            FakePlatform platform;
            platform.adapters = {connected_adapter("Ethernet 2", target)};
            // Scripts the outcome of the first write; its text is what a failed write reports.
            platform.write_results = {{c.kind, "The pipe is being closed. (Win32 error 232)"}};
            EXPECT_EQ(run_tool(platform, {flag}), c.status);
            EXPECT_EQ(platform.entries_with_prefix("stderr "), c.stderr_text);
            // One write is attempted in every case, including after a failure, so nothing is
            // written twice.
            EXPECT_EQ(platform.entries_with_prefix("write ").size(), 1u);
            EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
        }
    }
}

}  // namespace
}  // namespace ssip::testing
