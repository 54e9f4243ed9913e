// What each argument list makes the tool do, over the fake platform: help
// and the version touch neither the adapters nor netsh, the dry run lists
// the adapters but starts nothing, and anything else is a normal run.
#include "command_line.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapter_scan.hpp"
#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "run_tool.hpp"
#include "settings.hpp"
#include "usage.hpp"

namespace ssip {
namespace {

using testing::adapter;
using ::testing::ElementsAre;
using testing::FakePlatform;
using ::testing::IsEmpty;
using ::testing::StartsWith;

struct FlagCase {
    std::vector<std::string> args;
    Request request;
};

void PrintTo(const FlagCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(c.args);
}

class Flags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(Flags, DecideWhatTheRunTouches) {
    const FlagCase& c = GetParam();
    EXPECT_EQ(read_command_line(c.args), c.request);

    FakePlatform platform;
    platform.adapters = {adapter("Ethernet 2", testing::target),
                         adapter("Wi-Fi", testing::near_miss_mac())};
    EXPECT_EQ(run_tool(platform, c.args), exit_success);
    EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
    switch (c.request) {
        case Request::help:
            EXPECT_THAT(platform.events(), ElementsAre("write " + help_text()));
            break;
        case Request::version:
            EXPECT_THAT(platform.events(), ElementsAre("write " + version_line()));
            break;
        case Request::dry_run:
            EXPECT_THAT(platform.events(),
                        ElementsAre("list", StartsWith("write set-static-ip " +
                                                       std::string(settings::version) +
                                                       " dry run: nothing is changed.\n")));
            break;
        case Request::run:
            EXPECT_THAT(platform.events(),
                        ElementsAre("list", "write " + testing::line_for("Ethernet 2"),
                                    StartsWith("run ")));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Flags,
    ::testing::Values(
        // Each flag alone.
        FlagCase{{}, Request::run}, FlagCase{{"/?"}, Request::help},
        FlagCase{{"-?"}, Request::help}, FlagCase{{"-h"}, Request::help},
        FlagCase{{"--help"}, Request::help}, FlagCase{{"--version"}, Request::version},
        FlagCase{{"--dry-run"}, Request::dry_run},
        // Every form in any case: a request that changes nothing must not
        // become a run for a capital letter.
        FlagCase{{"/h"}, Request::help}, FlagCase{{"/H"}, Request::help},
        FlagCase{{"-H"}, Request::help}, FlagCase{{"--HELP"}, Request::help},
        FlagCase{{"/help"}, Request::help}, FlagCase{{"/Help"}, Request::help},
        FlagCase{{"-help"}, Request::help}, FlagCase{{"--Version"}, Request::version},
        FlagCase{{"--VERSION"}, Request::version}, FlagCase{{"--DRY-RUN"}, Request::dry_run},
        FlagCase{{"--Dry-Run"}, Request::dry_run},
        // Mixed with the switches deployment systems add.
        FlagCase{{"/quiet", "/?"}, Request::help},
        FlagCase{{"/S", "--version", "/norestart"}, Request::version},
        FlagCase{{"/quiet", "--dry-run"}, Request::dry_run}, FlagCase{{"/quiet"}, Request::run},
        FlagCase{{"/S", "/norestart"}, Request::run},
        // Help, then the version, then the dry run, in whatever order given.
        FlagCase{{"--dry-run", "--version", "/?"}, Request::help},
        FlagCase{{"-h", "--dry-run"}, Request::help},
        FlagCase{{"--dry-run", "--version"}, Request::version},
        FlagCase{{"--version", "--dry-run"}, Request::version},
        FlagCase{{"--dry-run", "--dry-run"}, Request::dry_run},
        // Only whole arguments count.
        FlagCase{{"--helpful"}, Request::run}, FlagCase{{"/??"}, Request::run},
        FlagCase{{"/h?"}, Request::run}, FlagCase{{"x/?"}, Request::run},
        FlagCase{{"--version=1"}, Request::run}, FlagCase{{"--dry-run "}, Request::run},
        FlagCase{{" --dry-run"}, Request::run}, FlagCase{{"--dry"}, Request::run},
        FlagCase{{"/helpme"}, Request::run}, FlagCase{{"", "-"}, Request::run},
        FlagCase{{"---help"}, Request::run}, FlagCase{{"/-h"}, Request::run},
        FlagCase{{std::string("/?\0", 3)}, Request::run},
        // Look-alikes from other scripts: U+2013 (en dash), U+FF1F (full-width
        // question mark), U+0397 (Greek capital eta).
        FlagCase{{"\u2013-help"}, Request::run}, FlagCase{{"/\uFF1F"}, Request::run},
        FlagCase{{"/\u0397"}, Request::run}));

}  // namespace
}  // namespace ssip
