#include "Platform/LifetimeToken.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ManualRunLoop.hpp"

namespace ovra::platform {
namespace {

// An owner that hands guarded work to a run loop, the way the application's classes do.
struct Owner {
    explicit Owner(std::vector<std::string>& log) : log(log) {}
    std::vector<std::string>& log;
    LifetimeToken<Owner> lifetime{*this};
};

TEST(LifetimeTokenTests, WorkPostedBeforeTheOwnerIsDestroyedDoesNothingAfterwards) {
    ManualRunLoop loop;
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>(log);
    loop.post(owner->lifetime.guard([](Owner& self) { self.log.push_back("first"); }));
    loop.runUntilIdle();
    loop.post(owner->lifetime.guard([](Owner& self) { self.log.push_back("second"); }));
    loop.postAfter(1, owner->lifetime.guard([](Owner& self) { self.log.push_back("later"); }));
    owner.reset();
    loop.advance(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
}

TEST(LifetimeTokenTests, PassesTheArgumentsAndGivesAnEmptyResultOnceTheOwnerIsGone) {
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>(log);
    std::function<std::optional<std::size_t>(const std::string&, int)> count =
        owner->lifetime.guard([](Owner& self, const std::string& word, int times) {
            for (int index = 0; index < times; ++index) self.log.push_back(word);
            return std::optional<std::size_t>(self.log.size());
        });
    std::function<bool()> isAlive = owner->lifetime.guard([](Owner&) { return true; });
    auto moved = std::make_unique<int>(7);
    auto takesAMoveOnlyArgument =
        owner->lifetime.guard([](Owner& self, std::unique_ptr<int> value) { self.log.push_back(std::to_string(*value)); });

    EXPECT_EQ(count("echo", 2), std::optional<std::size_t>(2));
    EXPECT_TRUE(isAlive());
    takesAMoveOnlyArgument(std::move(moved));
    EXPECT_EQ(log, (std::vector<std::string>{"echo", "echo", "7"}));

    owner.reset();
    EXPECT_EQ(count("echo", 1), std::nullopt);
    EXPECT_FALSE(isAlive());
    takesAMoveOnlyArgument(std::make_unique<int>(8));
    EXPECT_EQ(log.size(), 3u);
}

// Work that destroys its owner, then calls further work of the same owner (a frame that closes
// the page the animation belongs to, then the animation's completion): the rest does nothing.
TEST(LifetimeTokenTests, WorkThatDestroysItsOwnerEndsTheOwnersOtherWorkAtOnce) {
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>(log);
    const auto completion = owner->lifetime.guard([](Owner& self) { self.log.push_back("completion"); });
    const auto frame = owner->lifetime.guard([&](Owner& self) {
        self.log.push_back("frame");
        owner.reset();
        completion();
    });
    frame();
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"frame"}));
}

TEST(LifetimeTokenTests, EndingEarlyStopsWorkWhileTheOwnerIsStillThere) {
    std::vector<std::string> log;
    Owner owner(log);
    const auto work = owner.lifetime.guard([](Owner& self) { self.log.push_back("ran"); });
    owner.lifetime.end();
    work();
    EXPECT_TRUE(log.empty());
}

// Observers of other threads hand work on to the owner's run loop through a guard: it reaches
// the owner while it lives and nothing after, wherever it was copied and called.
TEST(LifetimeTokenTests, WorkCalledOnAnotherThreadHandsOnToTheOwnersLoopAndStopsWithTheOwner) {
    ManualRunLoop loop;
    std::vector<std::string> log;
    auto owner = std::make_unique<Owner>(log);
    const auto refresh = owner->lifetime.guard([](Owner& self) { self.log.push_back("refresh"); });
    const auto handOn = owner->lifetime.guard([&loop, refresh](Owner&) { loop.post(refresh); });

    std::thread([handOn] { handOn(); }).join();
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"refresh"}));

    // Posted from the other thread while the owner lived, run after it is gone.
    std::thread([handOn] { handOn(); }).join();
    owner.reset();
    std::thread([handOn] { handOn(); }).join();
    // Only the hand-on of before the end was posted; it finds the owner gone.
    EXPECT_EQ(loop.runUntilIdle(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"refresh"}));
}

}  // namespace
}  // namespace ovra::platform
