/*
 * Tests run_scan against a FakePlatform that records each listing, look-up, write and netsh run as
 * an event string, so the tests can check the order of side effects. The cases cover the
 * announcement line printed before each netsh, matching by the exact hardware address, looking
 * each match up again before its netsh, and which output and launch failures stop the walk. The
 * --if-needed cases check that adapters already as a run leaves them are skipped. The on_list and
 * on_run hooks let a test change the fake adapters while the run is in progress.
 */
#include "adapter_scan.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "before_netsh.hpp"
#include "built_in_values.hpp"
#include "failure.hpp"
#include "fake_platform.hpp"
#include "run_log.hpp"
#include "settings.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// ---- Announcement line --------------------------------------------------------

TEST(AnnouncementLine, MatchesTheDocumentedBytes) {
    // The line keeps a space after the mask before the newline, and an empty name still gives
    // name="".
    EXPECT_EQ(announcement_line("Ethernet 2", "192.168.55.100", "255.255.255.0"),
              "netsh interface ipv4 set address name=\"Ethernet 2\" static 192.168.55.100 "
              "255.255.255.0 \n");
    EXPECT_EQ(announcement_line("", "192.168.55.100", "255.255.255.0"),
              "netsh interface ipv4 set address name=\"\" static 192.168.55.100 255.255.255.0 \n");
    // The name is shown as it is: no escaping of quotes or backslashes.
    EXPECT_EQ(announcement_line("a\"b\\", "1.2.3.4", "255.0.0.0"),
              "netsh interface ipv4 set address name=\"a\"b\\\" static 1.2.3.4 255.0.0.0 \n");
}

// ---- The scan -------------------------------------------------------------------

// The netsh run for `name` (as the command line writes it) with the built-in
// address and mask.
std::string run_for(const std::string& name) {
    // Built as the program path, " | ", then the command line. The name is inserted as given, so a
    // caller passes it already quoted when the command line would quote it, as with a name
    // containing spaces.
    return "C:\\Windows\\system32\\netsh.exe | \"netsh\" interface ipv4 set address name= " + name +
           " static " + std::string(settings::static_ip) + " " + std::string(settings::subnet_mask);
}

// Each adapter differs from the target in one way: no address, one byte changed, dash separators,
// extra bytes, or cut short. None of them match, so the listing is the only event.
TEST(Scan, NoMatchWritesNothingAndRunsNothing) {
    std::string dashes = target;
    std::replace(dashes.begin(), dashes.end(), ':', '-');
    FakePlatform platform;
    platform.adapters = {
        adapter("lo", std::nullopt),
        adapter("one off", target_with_byte_changed(5, 0x01)),
        adapter("first off", target_with_byte_changed(0, 0x80)),
        adapter("dashes", dashes),
        adapter("long", target + ":00:00"),
        adapter("short", target.substr(0, target.size() - 3)),
    };
    // Only a target with hexadecimal letters has a lower-case form of its own.
    if (lower_case(target) != target) {
        // When the target has no letters, this form would equal the target exactly and match,
        // which would defeat the test.
        platform.adapters.push_back(adapter("lower", lower_case(target)));
    }
    EXPECT_TRUE(run_scan(platform));
    EXPECT_THAT(platform.events(), ElementsAre("list"));
}

TEST(Scan, EveryMatchIsHandledInListOrder) {
    FakePlatform platform;
    platform.adapters = {
        adapter("other", target_with_byte_changed(2, 0xFF)),
        adapter("First", target),
        adapter("none", std::nullopt),
        adapter("Second", target),
        adapter("after", target_with_byte_changed(5, 0x0F)),
    };
    EXPECT_TRUE(run_scan(platform));
    // For each match in list order: a look-up, the line, the netsh run, and a second look-up after
    // it. Adapters that do not match produce no events.
    EXPECT_THAT(platform.events(),
                ElementsAre("list", testing::look_for("First"), "write " + line_for("First"),
                            "run " + run_for("First"), testing::look_for("First"),
                            testing::look_for("Second"), "write " + line_for("Second"),
                            "run " + run_for("Second"), testing::look_for("Second")));
}

// Between the listing and the second match's netsh, the first match's
// netsh (or anyone) renames the second adapter, or takes its hardware
// address away: netsh gets the name the adapter has then, or nothing runs
// for it, since another adapter may have the old name by now.
TEST(Scan, EachNetshGetsTheNameTheAdapterHasThen) {
    FakePlatform platform;
    platform.adapters = {adapter("First", target), adapter("Second", target)};
    // The second match's luid is kept so the test can check it was looked up by luid after its
    // name changed.
    const std::uint64_t second = platform.adapters[1].luid;
    // Every adapter is made to store the static address, so each look-up after a netsh sees it
    // stored and nothing goes to stderr.
    platform.on_run = [&platform](const std::string&, const std::string& command_line) {
        for (AdapterEntry& entry : platform.adapters) {
            entry.stored = testing::stored_static();
        }
        // Only the first match's netsh renames the second adapter, so the rename lands between the
        // listing and the second look-up.
        if (command_line.find("First") != std::string::npos) {
            platform.adapters[1].name = "Second (renamed)";
            // Another adapter takes the old name: it must not be touched.
            platform.adapters.push_back(adapter("Second", testing::near_miss_mac()));
        }
        return ChildResult{};
    };
    EXPECT_TRUE(run_scan(platform));
    EXPECT_THAT(platform.entries_with_prefix("write "),
                ElementsAre(line_for("First"), line_for("Second (renamed)")));
    // The new name contains spaces and a parenthesis, so the netsh command line quotes it.
    EXPECT_THAT(platform.entries_with_prefix("run "),
                ElementsAre(run_for("First"), run_for("\"Second (renamed)\"")));
    // Look-up events carry the luid, so this shows the second match was found by luid rather than
    // by its old name.
    EXPECT_THAT(platform.entries_with_prefix("look "), ::testing::Contains(std::to_string(second)));
    EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
}

TEST(Scan, AMatchNoLongerListedWithTheAddressIsLeftAlone) {
    // (what becomes of the second match while the first one's netsh runs)
    const std::vector<std::function<void(std::vector<AdapterEntry>&)>> table = {
        [](std::vector<AdapterEntry>& adapters) { adapters[1].mac = testing::near_miss_mac(); },
        [](std::vector<AdapterEntry>& adapters) { adapters[1].mac = std::nullopt; },
        [](std::vector<AdapterEntry>& adapters) { adapters.pop_back(); },
    };
    // The three changes give the second match another address, no address, or remove it from the
    // listing. In each case it gets no line and no netsh, and run_scan returns false.
    for (const auto& change : table) {
        FakePlatform platform;
        platform.adapters = {adapter("First", target), adapter("Second", target)};
        platform.on_run = [&platform, &change](const std::string&, const std::string&) {
            // The first match stores the static address, so its own confirmation passes and only
            // the second match's fate is tested.
            platform.adapters[0].stored = testing::stored_static();
            change(platform.adapters);
            return ChildResult{};
        };
        RunLog log(platform, "x.log", {}, "run");
        EXPECT_FALSE(run_scan(platform, &log));
        // finish writes the rest of the log record, which is why a second append exists to
        // inspect.
        log.finish(1);
        EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(line_for("First")));
        EXPECT_THAT(platform.entries_with_prefix("run "), ElementsAre(run_for("First")));
        EXPECT_THAT(platform.entries_with_prefix("stderr "),
                    ElementsAre("set-static-ip: \"Second\" is no longer listed with " + target +
                                "; left alone\n"));
        EXPECT_THAT(platform.entries_with_prefix("append ").at(1),
                    HasSubstr(" left alone \"Second\": no longer listed with " + target + "\n"));
    }
}

TEST(Scan, ListingFailureEndsTheRunBeforeAnyOutput) {
    FakePlatform platform;
    // The listing event is recorded before the hook throws, and nothing follows it.
    platform.on_list = [] { throw Failure("boom"); };
    platform.adapters = {adapter("First", target)};
    EXPECT_THROW(run_scan(platform), Failure);
    EXPECT_THAT(platform.events(), ElementsAre("list"));
}

TEST(Scan, OutputWithoutAHandleIsDroppedAndTheRunGoesOn) {
    // A missing or invalid handle only drops the text: both netsh runs still happen and run_scan
    // still returns true.
    for (const auto kind : {WriteResult::Kind::no_handle, WriteResult::Kind::invalid_handle}) {
        FakePlatform platform;
        platform.adapters = {adapter("A", target), adapter("B", target)};
        platform.write_results = {{kind, "The handle is invalid."}, {kind, ""}};
        EXPECT_TRUE(run_scan(platform));
        EXPECT_THAT(platform.entries_with_prefix("run "), ElementsAre(run_for("A"), run_for("B")));
    }
}

// Any other write failure becomes a Failure prefixed "failed printing to stdout: " before the
// first netsh, and B's line is never attempted.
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

// A Failure from launching the first netsh propagates, so B gets neither a line nor a run.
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
    // With no files in the fake, netsh.exe cannot be found: A's line is written, but no run is
    // recorded.
    platform.files.clear();
    platform.adapters = {adapter("A", target), adapter("B", target)};
    try {
        run_scan(platform);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     "failed to execute process: program not found: "
                     "C:\\Windows\\system32\\netsh.exe");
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
}  // namespace ssip::testing

namespace ssip::testing {
namespace {

// --if-needed: an adapter already as a run leaves it gets no line and no
// netsh; the others are changed and confirmed as in a plain run.
TEST(IfNeeded, ChangesOnlyWhatNeedsIt) {
    // Done is connected and already set; New holds another address, and netsh_sets_the_address
    // makes its netsh give the address so New can be confirmed.
    FakePlatform platform;
    platform.adapters = {testing::connected(testing::as_set(adapter("Done", target))),
                         testing::connected(adapter("New", target, {{"10.1.2.3", 24}}))};
    testing::netsh_sets_the_address(platform);
    RunLog log(platform, "x.log", {}, "run, only where needed");
    // The options here are --if-needed on with no wait.
    EXPECT_TRUE(run_scan(platform, &log, {true, std::nullopt}));
    EXPECT_FALSE(log.finish(0));
    EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(line_for("New")));
    EXPECT_THAT(platform.entries_with_prefix("run "), ElementsAre(run_for("New")));
    const std::vector<std::string> appended = platform.entries_with_prefix("append ");
    // The start, then the rest.
    ASSERT_EQ(appended.size(), 2u);
    // The second append, the rest of the record, carries both the skip of Done and the
    // confirmation of New.
    EXPECT_THAT(appended[1], HasSubstr(" already as asked \"Done\": netsh not run\n"));
    EXPECT_THAT(appended[1], HasSubstr(" confirmed \"New\": "));
}

// Without link, --if-needed judges what the adapter stores: an adapter a
// run left storing the address gets no netsh again, one that only lists it
// does.
TEST(IfNeeded, WithoutLinkWhatIsStoredCounts) {
    // None of these adapters are connected. Stored already stores the static address, so it is
    // skipped; Listed holds the address live but stores nothing, and Dhcp stores DHCP, so both
    // still get netsh.
    FakePlatform platform;
    platform.adapters = {
        testing::storing(adapter("Stored", target), testing::stored_static()),
        testing::storing(testing::as_set(adapter("Listed", target)), std::nullopt),
        testing::storing(adapter("Dhcp", target, {testing::wanted_address()}),
                         testing::stored_dhcp()),
    };
    EXPECT_TRUE(run_scan(platform, nullptr, {true, std::nullopt}));
    EXPECT_THAT(platform.entries_with_prefix("run "),
                ElementsAre(run_for("Listed"), run_for("Dhcp")));
}

// A tentative address counts as a run leaves it, so neither adapter needs a change and only the
// listing occurs.
TEST(IfNeeded, WithEveryAdapterRightListsOnceAndStartsNothing) {
    FakePlatform platform;
    platform.adapters = {testing::as_set(adapter("Done", target)),
                         testing::as_set(adapter("Checking", target), DadState::tentative)};
    EXPECT_TRUE(run_scan(platform, nullptr, {true, std::nullopt}));
    EXPECT_THAT(platform.events(), ElementsAre("list"));
}

// Without it, an adapter that is already right is changed all the same, and
// so is one whose address another device uses even with the flag.
TEST(IfNeeded, APlainRunChangesEveryMatch) {
    // Without the flag, both adapters get netsh. The copy run with --if-needed changes only
    // Conflict, since a duplicate address does not count as a run leaves it.
    FakePlatform platform;
    platform.adapters = {
        testing::connected(testing::as_set(adapter("Done", target))),
        testing::connected(testing::as_set(adapter("Conflict", target), DadState::duplicate))};
    run_scan(platform);
    EXPECT_EQ(platform.entries_with_prefix("run ").size(), 2u);
    FakePlatform needed;
    needed.adapters = platform.adapters;
    run_scan(needed, nullptr, {true, std::nullopt});
    EXPECT_THAT(needed.entries_with_prefix("run "), ElementsAre(run_for("Conflict")));
}

}  // namespace
}  // namespace ssip::testing
