// The version text and the help text, with the values of this build.
#include "usage.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "settings.hpp"

namespace ssip {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The longest value each setting may take: a line is measured as if it held
// those, so another build's values cannot make it wrap.
std::size_t width_for_every_build(const std::string& line) {
    struct Setting {
        std::string_view value;
        std::size_t longest;
    };
    const Setting settings_shown[] = {
        {settings::target_mac, 17},
        {settings::static_ip, 15},
        {settings::subnet_mask, 15},
    };
    std::size_t width = line.size();
    for (const Setting& setting : settings_shown) {
        if (line.find(setting.value) != std::string::npos) {
            width += setting.longest - setting.value.size();
        }
    }
    return width;
}

const std::string commit = "0123456789abcdef0123456789abcdef01234567";

TEST(VersionText, NamesTheVersionTheCommitAndTheBuiltInValues) {
    const std::string values = "adapter " + std::string(settings::target_mac) + ", address " +
                               std::string(settings::static_ip) + ", mask " +
                               std::string(settings::subnet_mask);
    EXPECT_EQ(version_text(commit, false), "set-static-ip " + std::string(settings::version) +
                                               " (commit " + commit + ")\n" + values + "\n");
    // A build from sources without git names only its version.
    EXPECT_EQ(version_text("", false),
              "set-static-ip " + std::string(settings::version) + "\n" + values + "\n");
    // A pre-release says so after the version, with or without its commit.
    EXPECT_EQ(version_text(commit, true), "set-static-ip " + std::string(settings::version) +
                                              "-pre (commit " + commit + ")\n" + values + "\n");
    EXPECT_EQ(version_text("", true),
              "set-static-ip " + std::string(settings::version) + "-pre\n" + values + "\n");
    // This build's own text carries its own mark.
    EXPECT_EQ(version_text(commit), version_text(commit, prerelease_build()));
    // The project's version, as CMake has it: numbers and dots. (std::regex:
    // GoogleTest's own regular expressions are simpler under Windows.)
    EXPECT_TRUE(std::regex_match(std::string(settings::version), std::regex("[0-9]+(\\.[0-9]+)+")))
        << settings::version;
}

TEST(VersionText, FitsEightyColumnsForEveryBuild) {
    for (const bool prerelease : {false, true}) {
        for (const std::string& line : lines_of(version_text(commit, prerelease))) {
            EXPECT_LE(width_for_every_build(line), 79u) << line;
        }
    }
}

TEST(VersionText, TheBuildsCommitIsAGitHashOrNone) {
    const std::string built(source_commit());
    EXPECT_TRUE(built.empty() || std::regex_match(built, std::regex("[0-9a-f]{40}"))) << built;
}

TEST(HelpText, SaysWhatTheToolDoesWithWhichValues) {
    const std::string help = help_text();
    for (const std::string_view value :
         {settings::version, settings::target_mac, settings::static_ip, settings::subnet_mask}) {
        EXPECT_THAT(help, HasSubstr(std::string(value)));
    }
    EXPECT_THAT(help, HasSubstr("netsh"));
    EXPECT_THAT(help, HasSubstr("elevated prompt"));
    for (const char* flag : {"--dry-run", "--version", "/?", "/h", "-?", "-h", "--help", "-WhatIf",
                             "--check", "--if-needed", "--undo", "--wait SECONDS", "--log FILE",
                             "--log=FILE", "/log:FILE", "/quiet"}) {
        EXPECT_THAT(help, HasSubstr(flag));
    }
    // What the check and the wait promise: that the check changes nothing and
    // answers with its status, and the range of the wait.
    // --check's statuses are all there are: its two answers, and a stop or
    // a refusal of the arguments as for any run.
    EXPECT_THAT(help, HasSubstr("changes nothing; status 0 no, 1 yes, or 101 or 160 as any run"));
    EXPECT_THAT(help, HasSubstr("put back on DHCP"));
    EXPECT_THAT(help, HasSubstr("(1-3600)"));
    const std::vector<std::string> lines = lines_of(help);
    EXPECT_THAT(lines, Contains(StartsWith("  0    ")));
    EXPECT_THAT(lines, Contains(StartsWith("  1    netsh refused")));
    EXPECT_THAT(help, HasSubstr("or the adapter does not hold the address afterwards"));
    EXPECT_THAT(help, HasSubstr("--check: a run would change something"));
    EXPECT_THAT(lines, Contains(StartsWith("  101  the run had to stop")));
    EXPECT_THAT(lines, Contains(StartsWith("  160  an argument was not understood")));
    EXPECT_EQ(help.back(), '\n');
}

TEST(HelpText, FitsOneScreenForEveryBuild) {
    const std::vector<std::string> lines = lines_of(help_text());
    // The console's window is 30 rows by default (Windows 10 and 11); the
    // prompt and the empty line before it take two.
    EXPECT_LE(lines.size(), 28u);
    for (const std::string& line : lines) {
        // 80 columns; a line of 80 would wrap and leave an empty line.
        EXPECT_LE(width_for_every_build(line), 79u) << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace ssip
