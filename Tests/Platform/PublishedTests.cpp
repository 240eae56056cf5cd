/*
 * Pins down the delivery rules of an observable value: a subscriber first gets the current value,
 * then each assignment, equal ones included. Assignments reach subscribers synchronously and in
 * order of subscription, before the new value is stored, unless an operator moves delivery to a
 * run loop. Much of the code covers re-entrance, where a subscriber cancels, assigns or subscribes
 * while a delivery is under way. The returned subscription objects are kept in locals, and
 * cancelling one ends its deliveries.
 */
#include "Platform/Published.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ManualRunLoop.hpp"

namespace ovra::platform {
namespace {

TEST(PublishedTests, DeliversTheCurrentValueThenEveryAssignmentAlsoEqualOnes) {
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

TEST(PublishedTests, OperatorsChainAsTheCallersUseThem) {
    Published<int> value(0);
    std::vector<std::string> seen;
    // Skip the current value, ignore repeats, then map.
    auto subscription = value.publisher()
                            .dropFirst()
                            .removeDuplicates()
                            .map([](int v) { return "v" + std::to_string(v); })
                            .sink([&](const std::string& text) { seen.push_back(text); });
    // dropFirst swallows the initial 0 before removeDuplicates sees it, so the assigned 0 counts
    // as new and gives "v0". The second 1 is a repeat, but the last 1 passes because it is
    // compared only with the 2 before it.
    for (int v : {0, 1, 1, 2, 1}) value.set(v);
    EXPECT_EQ(seen, (std::vector<std::string>{"v0", "v1", "v2", "v1"}));
}

TEST(PublishedTests, FilterPassesOnlyMatchingValuesAfterTheDroppedFirst) {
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

TEST(PublishedTests, ReceiveOnDeliversOnTheNextTurnInOrderAndNotAfterCancel) {
    ManualRunLoop loop;
    Published<int> value(1);
    std::vector<int> seen;
    auto subscription = value.publisher().receiveOn(loop).sink([&](int v) { seen.push_back(v); });
    value.set(2);
    // Even the current value 1 waits for the loop; nothing is delivered during sink() or set().
    EXPECT_TRUE(seen.empty());
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    value.set(3);
    // The 3 is already queued on the loop at this point, and cancelling must still keep it from
    // the sink.
    subscription.cancel();
    loop.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(PublishedTests, ASinkMayUnsubscribeOthersDuringDelivery) {
    Published<int> value(0);
    std::vector<int> second;
    Subscription secondSubscription;
    // This sink subscribes first and so hears of the 1 first. It cancels the other before its turn
    // in the same round, leaving that one with only the initial 0.
    auto first = value.publisher().sink([&](int v) {
        if (v == 1) secondSubscription.cancel();
    });
    secondSubscription = value.publisher().sink([&](int v) { second.push_back(v); });
    value.set(1);
    EXPECT_EQ(second, (std::vector<int>{0}));
}

TEST(PublishedTests, SubscribersHearOfAValueBeforeItIsStored) {
    Published<int> value(1);
    std::vector<std::pair<int, int>> seen;  // (delivered, stored at that moment)
    auto subscription = value.publisher().sink([&](int v) { seen.emplace_back(v, value.value()); });
    EXPECT_TRUE(value.set(2));
    // The pair {2, 1} shows the new value arriving while the old one is still stored; {1, 1} is
    // the delivery at subscription.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_EQ(*value, 2);
}

TEST(PublishedTests, AnAssignmentDuringDeliverySupersedesTheOneBeingDelivered) {
    Published<int> value(0);
    std::vector<int> before, reassigning, after, afterDistinct;
    auto first = value.publisher().sink([&](int v) { before.push_back(v); });
    auto second = value.publisher().sink([&](int v) {
        reassigning.push_back(v);
        if (v == 1) {
            EXPECT_TRUE(value.set(2));
            EXPECT_EQ(*value, 2);
        }
    });
    auto third = value.publisher().sink([&](int v) { after.push_back(v); });
    auto fourth = value.publisher().removeDuplicates().sink([&](int v) { afterDistinct.push_back(v); });

    // The inner set(2) runs a full round and is stored before the outer round resumes. The outer
    // one then stops without reaching the later subscribers or storing 1, and returns false
    // because its value was superseded.
    EXPECT_FALSE(value.set(1));
    EXPECT_EQ(*value, 2);
    EXPECT_EQ(before, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(reassigning, (std::vector<int>{0, 1, 2}));
    // Those after the reassigning subscriber never hear of the stale value.
    EXPECT_EQ(after, (std::vector<int>{0, 2}));
    EXPECT_EQ(afterDistinct, (std::vector<int>{0, 2}));

    // Setting the value back during delivery stores the old value again.
    Published<int> other(5);
    auto revert = other.publisher().sink([&](int v) {
        // The stored value is still 5 here, so this assigns an equal value. It must count as an
        // assignment all the same, or the outer call would go on to store 6. The check for 6 ends
        // the recursion.
        if (v == 6) other.set(5);
    });
    EXPECT_FALSE(other.set(6));
    EXPECT_EQ(*other, 5);
}

TEST(PublishedTests, ASubscriberAddedDuringDeliveryStartsWithTheValueBeingDelivered) {
    Published<int> value(0);
    std::vector<int> late;
    Subscription lateSubscription;
    auto first = value.publisher().sink([&](int v) {
        // The late subscriber must start with 1 although 0 is still stored, and must not get the 1
        // a second time from the round in progress.
        if (v == 1) lateSubscription = value.publisher().sink([&](int w) { late.push_back(w); });
    });
    value.set(1);
    value.set(2);
    EXPECT_EQ(late, (std::vector<int>{1, 2}));
}

TEST(PublishedTests, APublisherOutlivingItsValueSubscribesToNothing) {
    // Optional so that it can be declared outside the block and filled inside, which lets it
    // outlive the value.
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
