// Adapter names on the tool's own screens: the dry run, --check and the
// reports on standard error show a control or format character in a name as
// <U+XXXX>, as the record does, so that a name cannot clear a console or
// turn a line around; the announcement line keeps the name as it is, since
// callers read it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "settings.hpp"

namespace ssip::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// ESC [2J clears a console; U+202E RIGHT-TO-LEFT OVERRIDE shows the rest of
// the line turned around.
const std::string raw_name = "lan\x1b[2J\u202Egol.exe";
const std::string shown_name = "lan<U+001B>[2J<U+202E>gol.exe";

std::string announcement() {
    return "netsh interface ipv4 set address name=\"" + raw_name + "\" static " +
           std::string(settings::static_ip) + " " + std::string(settings::subnet_mask) + " \n";
}

std::string undo_announcement() {
    return "netsh interface ipv4 set address name=\"" + raw_name + "\" dhcp\n";
}

// Everything `platform` was given to show on standard output or standard
// error, the announcement lines left out.
std::string screens(const FakePlatform& platform) {
    std::string text;
    for (const std::string& written : platform.entries_with_prefix("write ")) {
        if (written != announcement() && written != undo_announcement()) {
            text += written;
        }
    }
    for (const std::string& error : platform.entries_with_prefix("stderr ")) {
        text += error;
    }
    return text;
}

struct ScreenCase {
    std::string label;
    std::vector<std::string> args;
    std::function<void(FakePlatform&)> set_up;
    int status;
    std::string shown;  // a line, or part of one, the screens hold
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.label;
}

class Screens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(Screens, ShowControlAndFormatCharactersInANameByTheirNumbers) {
    const ScreenCase& c = GetParam();
    FakePlatform platform;
    // Connected, so that --check and the confirmation judge what it has.
    platform.adapters = {testing::connected(adapter(raw_name, target, {{"10.1.2.3", 24}}))};
    c.set_up(platform);
    EXPECT_EQ(run_tool(platform, c.args), c.status);
    const std::string shown = screens(platform);
    EXPECT_THAT(shown, HasSubstr(c.shown));
    EXPECT_THAT(shown, Not(HasSubstr("\x1b")));
    EXPECT_THAT(shown, Not(HasSubstr("\u202E")));
    // What netsh is given holds the name as it is.
    for (const std::string& run : platform.entries_with_prefix("run ")) {
        EXPECT_THAT(run, HasSubstr(raw_name));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Screens,
    ::testing::Values(
        ScreenCase{"DryRun",
                   {"--dry-run"},
                   [](FakePlatform&) {},
                   0,
                   "match     \"" + shown_name + "\" " + target + "\n"},
        ScreenCase{
            "DryRunCommandLine",
            {"--dry-run"},
            [](FakePlatform&) {},
            0,
            "command line: \"netsh\" interface ipv4 set address name= " + shown_name + " static "},
        ScreenCase{"CheckDiffers",
                   {"--check"},
                   [](FakePlatform&) {},
                   1,
                   "differs   \"" + shown_name + "\" has IPv4 10.1.2.3/24\n"},
        ScreenCase{"CheckAsAsked",
                   {"/check"},
                   [](FakePlatform& platform) {
                       platform.adapters[0] = testing::as_set(platform.adapters[0]);
                   },
                   0,
                   "as asked  \"" + shown_name + "\" has IPv4 "},
        ScreenCase{"NetshRefused",
                   {},
                   [](FakePlatform& platform) {
                       platform.on_run = [](const std::string&, const std::string&) {
                           return child_result(1, "The interface is not there.\r\n");
                       };
                   },
                   1,
                   "set-static-ip: netsh failed for adapter \"" + shown_name + "\" with exit"},
        ScreenCase{"NotTaken",
                   {},
                   [](FakePlatform&) {},
                   1,
                   "set-static-ip: netsh exited 0, but \"" + shown_name + "\" does not hold "},
        ScreenCase{"CheckUndo",
                   {"--check", "--undo"},
                   [](FakePlatform& platform) {
                       platform.adapters[0] = testing::as_set(platform.adapters[0]);
                   },
                   1,
                   "set by this tool \"" + shown_name + "\" "},
        ScreenCase{"UndoNotTaken",
                   {"--undo"},
                   [](FakePlatform& platform) {
                       platform.adapters[0] = testing::as_set(platform.adapters[0]);
                       // netsh exits 0 and changes nothing.
                       platform.on_run = [](const std::string&, const std::string&) {
                           return ChildResult{};
                       };
                   },
                   1,
                   "set-static-ip: netsh exited 0, but \"" + shown_name + "\" is not back on DHCP"},
        // What the adapter stores comes from the registry and is shown as
        // it is there, but for these characters.
        ScreenCase{"NotStored",
                   {},
                   [](FakePlatform& platform) {
                       platform.adapters[0].connected = false;
                       platform.adapters[0].stored =
                           StoredIpv4{false, {"10.1.2.3\x1b[2J"}, {"255.255.255.0"}};
                       platform.on_run = [](const std::string&, const std::string&) {
                           return ChildResult{};
                       };
                   },
                   1,
                   "stores static 10.1.2.3<U+001B>[2J 255.255.255.0\n"},
        ScreenCase{"UndoNotTakenStores",
                   {"--undo"},
                   [](FakePlatform& platform) {
                       platform.adapters[0] = testing::as_set(platform.adapters[0]);
                       platform.adapters[0].stored->addresses.emplace_back("\u202E");
                       platform.adapters[0].stored->masks.emplace_back("255.0.0.0");
                       platform.adapters[0].ipv4.resize(1);
                       platform.on_run = [](const std::string&, const std::string&) {
                           return ChildResult{};
                       };
                   },
                   1,
                   "<U+202E> 255.0.0.0\n"},
        ScreenCase{"GoneBeforeNetsh",
                   {},
                   [](FakePlatform& platform) {
                       platform.on_look = [&platform] {
                           platform.adapters[0].mac = testing::near_miss_mac();
                       };
                   },
                   1,
                   "set-static-ip: \"" + shown_name + "\" is no longer listed with "}),
    [](const auto& info) { return info.param.label; });

TEST(Screens, TheAnnouncementKeepsTheNameAsItIs) {
    FakePlatform platform;
    platform.adapters = {adapter(raw_name, target)};
    EXPECT_EQ(run_tool(platform, {}), 0);
    EXPECT_THAT(platform.entries_with_prefix("write "), ::testing::ElementsAre(announcement()));
}

}  // namespace
}  // namespace ssip::testing
