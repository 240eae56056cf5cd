/*
 * Checks which channels an update check allows and when choosing a channel starts a check by
 * itself. The delegate reads the temporary store the tests write to, so one updater follows the
 * channel as it changes. A separate subscription starts a check when the channel becomes beta. In
 * the recorded checks the flag is true for checkForUpdates() and false for a check started by the
 * subscription.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Ovra/System/UpdateChannelDelegate.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/SimulatedSoftwareUpdater.hpp"
#include "Support/TemporaryPreferencesStore.hpp"

namespace ovra {
namespace {

using Check = sim::SimulatedSoftwareUpdater::Check;

class UpdateChannelDelegateTests : public ::testing::Test {
protected:
    void launch(UpdateChannel channel) {
        // Stored before the subscription exists, so launching on beta is not seen as choosing it.
        store.change([&](Preferences& preferences) { preferences.updateChannel = channel; });
        delegate = std::make_shared<UpdateChannelDelegate>(*store);
        updater = std::make_shared<sim::SimulatedSoftwareUpdater>(delegate);
        subscription = UpdateChannelDelegate::checkWhenBetaIsChosen(*store, loop, updater);
        loop.runUntilIdle();
    }

    void choose(UpdateChannel channel) {
        store.change([&](Preferences& preferences) { preferences.updateChannel = channel; });
        loop.runUntilIdle();
    }

    test::TemporaryPreferencesStore store;
    platform::ManualRunLoop loop;
    std::shared_ptr<UpdateChannelDelegate> delegate;
    std::shared_ptr<sim::SimulatedSoftwareUpdater> updater;
    platform::Subscription subscription;
};

TEST_F(UpdateChannelDelegateTests, OnlyTheBetaChannelAllowsBetaReleases) {
    launch(UpdateChannel::stable);
    updater->checkForUpdates();
    choose(UpdateChannel::beta);
    updater->checkForUpdates();
    // The middle entry comes from choose() itself; the explicit calls give the first and the last.
    EXPECT_EQ(updater->checks(), (std::vector<Check>{{true, {}}, {false, {"beta"}}, {true, {"beta"}}}));
}

TEST_F(UpdateChannelDelegateTests, ChoosingBetaChecksAtOnceButLaunchingOnBetaDoesNot) {
    launch(UpdateChannel::beta);
    EXPECT_TRUE(updater->checks().empty());

    choose(UpdateChannel::stable);
    EXPECT_TRUE(updater->checks().empty()) << "going back to stable checks nothing";
    choose(UpdateChannel::beta);
    choose(UpdateChannel::beta);  // an unrelated assignment with the same channel
    // Only the step from stable to beta leaves a check; choosing beta again adds none.
    EXPECT_EQ(updater->checks(), (std::vector<Check>{{false, {"beta"}}}));
}

}  // namespace
}  // namespace ovra
