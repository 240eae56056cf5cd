#include "Platform/Published.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualRunLoop.hpp"

namespace ovra::platform {
namespace {

TEST(PublishedTest, DeliversTheCurrentValueThenEveryAssignmentAlsoEqualOnes) {
    Published<int> value(1);
    std::vector<int> seen;
    auto subscription = value.publisher().sink([&](int v) { seen.push_back(v); });
    value.set(2);
    value.set(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 2}));
    subscription.cancel();
    value.set(3);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(*value, 3);
}

TEST(PublishedTest, OperatorsChainAsTheCallersUseThem) {
    Published<int> value(0);
    std::vector<std::string> seen;
    // Skip the current value, ignore repeats, then map.
    auto subscription = value.publisher()
                            .dropFirst()
                            .removeDuplicates()
                            .map([](int v) { return "v" + std::to_string(v); })
                            .sink([&](const std::string& text) { seen.push_back(text); });
    for (int v : {0, 1, 1, 2, 1}) value.set(v);
    EXPECT_EQ(seen, (std::vector<std::string>{"v0", "v1", "v2", "v1"}));
}

TEST(PublishedTest, FilterPassesOnlyMatchingValuesAfterTheDroppedFirst) {
    enum class Channel { stable, beta };
    Published<Channel> channel(Channel::beta);
    int betaChanges = 0;
    // The update subscription: the launch value is dropped, only later changes to beta count.
    auto subscription = channel.publisher()
                            .removeDuplicates()
                            .dropFirst()
                            .filter([](Channel value) { return value == Channel::beta; })
                            .sink([&](Channel) { ++betaChanges; });
    channel.set(Channel::beta);
    EXPECT_EQ(betaChanges, 0);
    channel.set(Channel::stable);
    channel.set(Channel::beta);
    channel.set(Channel::beta);
    EXPECT_EQ(betaChanges, 1);
}

TEST(PublishedTest, ReceiveOnDeliversOnTheNextTurnInOrderAndNotAfterCancel) {
    ManualRunLoop loop;
    Published<int> value(1);
    std::vector<int> seen;
    auto subscription = value.publisher().receiveOn(loop).sink([&](int v) { seen.push_back(v); });
    value.set(2);
    EXPECT_TRUE(seen.empty());
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    value.set(3);
    subscription.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(PublishedTest, ASinkMayUnsubscribeOthersDuringDelivery) {
    Published<int> value(0);
    std::vector<int> second;
    Subscription secondSubscription;
    auto first = value.publisher().sink([&](int v) {
        if (v == 1) secondSubscription.cancel();
    });
    secondSubscription = value.publisher().sink([&](int v) { second.push_back(v); });
    value.set(1);
    EXPECT_EQ(second, (std::vector<int>{0}));
}

TEST(PublishedTest, APublisherOutlivingItsValueSubscribesToNothing) {
    std::optional<Publisher<int>> publisher;
    {
        Published<int> value(5);
        publisher = value.publisher();
    }
    int calls = 0;
    auto subscription = publisher->sink([&](int) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(subscription.isActive());
}

}  // namespace
}  // namespace ovra::platform
