// --wait: an adapter that comes late is still found; one that never comes is
// given up after the time, and the run then ends as without a match.
#include "adapter_listing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapter_scan.hpp"
#include "built_in_values.hpp"
#include "fake_platform.hpp"
#include "settings.hpp"

namespace ssip::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::vector<AdapterEntry> without = {adapter("Wi-Fi", near_miss_mac())};
const std::vector<AdapterEntry> with = {adapter("Wi-Fi", near_miss_mac()), adapter("USB", target)};

// The record's start and its end, as appended.
std::string appended_record(FakePlatform& platform) {
    const std::vector<std::string> appended = platform.entries_with_prefix("append ");
    return appended.size() == 2 ? appended[0] + appended[1] : std::string();
}

TEST(Wait, NotAskedForListsOnce) {
    FakePlatform platform;
    platform.adapters = without;
    EXPECT_FALSE(list_for_run(platform, std::nullopt, nullptr).waited);
    EXPECT_THAT(platform.events(), ElementsAre("list"));
}

TEST(Wait, CostsNothingWhenTheAdapterIsThereAtOnce) {
    FakePlatform platform;
    platform.adapters = with;
    const Listing listing = list_for_run(platform, 60, nullptr);
    EXPECT_FALSE(listing.waited);
    EXPECT_EQ(listing.adapters.size(), 2u);
    EXPECT_THAT(platform.events(), ElementsAre("list"));
}

TEST(Wait, AnAdapterThatComesLateIsConfigured) {
    FakePlatform platform;
    platform.listings = {without, without, without, with};
    RunLog log(platform, "x.log", {}, "run");
    EXPECT_TRUE(run_scan(platform, &log, {false, 10}));
    EXPECT_FALSE(log.finish(0));
    EXPECT_THAT(platform.entries_with_prefix("pause "), ElementsAre("1000", "1000", "1000"));
    EXPECT_THAT(platform.entries_with_prefix("write "), ElementsAre(testing::line_for("USB")));
    EXPECT_EQ(platform.entries_with_prefix("run ").size(), 1u);
    EXPECT_THAT(platform.entries_with_prefix("stderr "), IsEmpty());
    EXPECT_THAT(appended_record(platform),
                ::testing::HasSubstr(" waited 3 s for a matching adapter\n"));
}

TEST(Wait, GivesUpAfterTheTimeAndSaysSo) {
    for (const unsigned seconds : {1u, 5u}) {
        FakePlatform platform;
        platform.adapters = without;
        RunLog log(platform, "x.log", {}, "run");
        EXPECT_TRUE(run_scan(platform, &log, {false, seconds}));
        EXPECT_FALSE(log.finish(0));
        EXPECT_EQ(platform.entries_with_prefix("pause ").size(), seconds);
        EXPECT_EQ(platform.entries_with_prefix("list").size(), seconds + 1);
        EXPECT_THAT(platform.entries_with_prefix("run "), IsEmpty());
        EXPECT_THAT(platform.entries_with_prefix("write "), IsEmpty());
        const std::string waited = std::to_string(seconds);
        EXPECT_THAT(platform.entries_with_prefix("stderr "),
                    ElementsAre("set-static-ip: no adapter matches " + target + " after waiting " +
                                waited + " s\n"));
        EXPECT_THAT(appended_record(platform),
                    ::testing::HasSubstr(" no adapter matches (1 listed) after waiting " + waited +
                                         " s\n"));
    }
}

// The time counts, not the listings: a listing that takes long uses up the
// wait too.
TEST(Wait, SlowListingsUseUpTheTime) {
    FakePlatform platform;
    platform.adapters = without;
    platform.on_list = [&platform] { platform.now_ms += 2500; };
    list_for_run(platform, 5, nullptr);
    EXPECT_EQ(platform.entries_with_prefix("pause ").size(), 2u);
    EXPECT_THAT(platform.entries_with_prefix("stderr "),
                ElementsAre(::testing::HasSubstr(" after waiting 5 s\n")));
}

// Listings that take a little time each do not add up past the bound: the
// last look is at N s, and the run says N.
TEST(Wait, GivesUpAtTheBoundAndSaysTheSecondsAskedFor) {
    for (const unsigned seconds : {1u, 10u, 60u}) {
        FakePlatform platform;
        platform.adapters = without;
        platform.on_list = [&platform] { platform.now_ms += 15; };
        RunLog log(platform, "x.log", {}, "run");
        const std::uint64_t start = platform.now_ms;
        const Listing listing = list_for_run(platform, seconds, &log);
        ASSERT_FALSE(log.finish(0));
        EXPECT_EQ(listing.waited_seconds, seconds);
        // The first listing, the wait, and the one listing at its end.
        EXPECT_LE(platform.now_ms - start, seconds * 1000u + 2 * 15u) << seconds;
        EXPECT_GE(platform.now_ms - start, seconds * 1000u) << seconds;
        const std::string waited = " after waiting " + std::to_string(seconds) + " s\n";
        EXPECT_THAT(platform.entries_with_prefix("stderr "),
                    ElementsAre(::testing::HasSubstr(waited)));
        EXPECT_THAT(appended_record(platform), ::testing::HasSubstr(waited));
    }
}

}  // namespace
}  // namespace ssip::testing
