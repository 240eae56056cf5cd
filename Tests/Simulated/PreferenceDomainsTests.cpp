/*
 * Checks a simulated store of preferences, grouped by domain and key, whose reads go through a
 * cache. A write changes what is stored, while value() keeps answering from what the domain held
 * at its first read until synchronize() is called for that domain. Observers do not depend on that
 * cache: a write to their domain and key reaches them with no synchronize() in between.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Platform/Simulated/SimulatedPreferenceDomains.hpp"

namespace ovra::sim {
namespace {

using platform::PreferenceValue;

TEST(PreferenceDomainsTests, WritesOfOtherApplicationsAreSeenAfterSynchronising) {
    SimulatedPreferenceDomains domains;
    domains.write("com.apple.WindowManager", "GloballyEnabled", true);
    // The first read of a domain reads what is stored.
    EXPECT_EQ(domains.value("com.apple.WindowManager", "GloballyEnabled"), PreferenceValue(true));
    domains.write("com.apple.WindowManager", "GloballyEnabled", std::int64_t{0});
    domains.write("com.apple.WindowManager", "EnableTilingByEdgeDrag", false);
    EXPECT_EQ(domains.value("com.apple.WindowManager", "GloballyEnabled"), PreferenceValue(true)) << "cached";
    // The cache covers the whole domain, absent keys included: this key was never looked up
    // before, yet its write stays unseen because the domain was already read.
    EXPECT_EQ(domains.value("com.apple.WindowManager", "EnableTilingByEdgeDrag"), std::nullopt);

    domains.synchronize("com.apple.WindowManager");
    EXPECT_EQ(domains.value("com.apple.WindowManager", "GloballyEnabled"), PreferenceValue(std::int64_t{0}));
    EXPECT_EQ(domains.value("com.apple.WindowManager", "EnableTilingByEdgeDrag"), PreferenceValue(false));
    EXPECT_EQ(domains.synchronizeCount("com.apple.WindowManager"), 1u);

    // Writing nullopt removes the key.
    domains.write("com.apple.WindowManager", "GloballyEnabled", std::nullopt);
    domains.synchronize("com.apple.WindowManager");
    EXPECT_EQ(domains.value("com.apple.WindowManager", "GloballyEnabled"), std::nullopt);
}

TEST(PreferenceDomainsTests, ObserversHearTheirKeyOnTheWritersThreadUntilCancelled) {
    SimulatedPreferenceDomains domains;
    int heard = 0;
    auto observation = domains.observe("com.apple.spaces", "spans-displays", [&] { ++heard; });
    ASSERT_TRUE(observation);
    domains.write("com.apple.spaces", "other-key", true);
    domains.write("com.apple.dock", "spans-displays", true);
    std::thread writer([&] { domains.write("com.apple.spaces", "spans-displays", true); });
    // The callback runs inside write() on the writer thread, so the join is what makes reading the
    // plain int heard free of a race.
    writer.join();
    EXPECT_EQ(heard, 1);
    observation->cancel();
    domains.write("com.apple.spaces", "spans-displays", false);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(domains.observerCount(), 0u);

    // observe() then returns an empty result, so callers must test it before use.
    domains.setUnobservable("com.apple.spaces", true);
    EXPECT_FALSE(domains.observe("com.apple.spaces", "spans-displays", [] {}));
}

}  // namespace
}  // namespace ovra::sim
