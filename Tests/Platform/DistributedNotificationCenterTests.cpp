#include "Platform/DistributedNotificationCenter.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ManualRunLoop.hpp"
#include "Support/HelperProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;
using Objects = std::vector<std::optional<std::string>>;

constexpr const char* commandName = "com.tolvanix.Ovra.command";

std::size_t socketCount(const fs::path& directory) {
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().extension() == ".sock") ++count;
    }
    return count;
}

class DistributedNotificationCenterTest : public ::testing::Test {
protected:
    test::TemporaryDirectory temporary;
    fs::path directory = temporary.path() / "n";
    ManualRunLoop loop;
    DistributedNotificationCenter center{loop, directory};
    Objects received;
    Subscription subscription;

    void observeCommands() {
        subscription = center.observe(commandName, [this](const auto& object) { received.push_back(object); });
        ASSERT_TRUE(center.isListening());
    }

    // What a helper process sent has arrived once the helper has ended.
    void runHelper(std::vector<std::string> arguments, std::optional<std::string> expectedLine) {
        testing::HelperProcess helper(std::move(arguments));
        EXPECT_EQ(helper.readLine(), expectedLine);
        ASSERT_TRUE(helper.wait());
        loop.runUntilIdle();
    }
};

TEST_F(DistributedNotificationCenterTest, DeliversWithinTheProcessOnALaterTurnByName) {
    observeCommands();
    ManualRunLoop otherLoop;
    DistributedNotificationCenter other(otherLoop, directory);
    Objects otherReceived;
    Objects unrelated;
    auto otherSubscription = other.observe(commandName, [&](const auto& object) { otherReceived.push_back(object); });
    auto unrelatedSubscription = other.observe("other.name", [&](const auto& object) { unrelated.push_back(object); });

    center.post(commandName, "focus-left");
    center.post(commandName, std::nullopt);
    center.post(commandName, "");
    EXPECT_TRUE(received.empty());
    loop.runUntilIdle();
    otherLoop.runUntilIdle();
    const Objects expected{"focus-left", std::nullopt, ""};
    // Each exactly once: the poster's own observers do not hear it again through its socket.
    EXPECT_EQ(received, expected);
    EXPECT_EQ(otherReceived, expected);
    EXPECT_TRUE(unrelated.empty());

    subscription.cancel();
    otherSubscription = Subscription();
    center.post(commandName, "focus-right");
    loop.runUntilIdle();
    otherLoop.runUntilIdle();
    EXPECT_EQ(received.size(), 3u);
    EXPECT_EQ(otherReceived.size(), 3u);
}

TEST_F(DistributedNotificationCenterTest, AnObserverInAnotherProcessReceives) {
    testing::HelperProcess observer({"observe", directory.string(), commandName, "3", "10"});
    ASSERT_EQ(observer.readLine(), "ready");
    center.post("other.name", "ignored");
    center.post(commandName, "toggle-overview");
    DistributedNotificationCenter::postToDirectory(directory, commandName, std::nullopt);
    DistributedNotificationCenter::postToDirectory(directory, commandName, "caf\xc3\xa9");
    EXPECT_EQ(observer.readLine(), "object:toggle-overview");
    EXPECT_EQ(observer.readLine(), "none");
    EXPECT_EQ(observer.readLine(), "object:caf\xc3\xa9");
    EXPECT_TRUE(observer.wait());
}

TEST_F(DistributedNotificationCenterTest, ReceivesWhatAnotherProcessPosts) {
    observeCommands();
    runHelper({"post", directory.string(), commandName, "cycle-width"}, std::nullopt);
    EXPECT_EQ(received, (Objects{"cycle-width"}));
}

TEST_F(DistributedNotificationCenterTest, WithoutObserversANotificationIsLostAndStaleSocketsGo) {
    // Nobody listens yet: nothing happens, nothing fails.
    center.post(commandName, "focus-left");
    DistributedNotificationCenter::postToDirectory(directory, commandName, "focus-left");
    DistributedNotificationCenter::postToDirectory(temporary.path() / "missing" / "n", commandName, "focus-left");
    loop.runUntilIdle();

    // An observer that was killed leaves its socket behind; the next post removes it.
    {
        testing::HelperProcess observer({"observe", directory.string(), commandName, "1", "10"});
        ASSERT_EQ(observer.readLine(), "ready");
        observer.kill(SIGKILL);
        ASSERT_TRUE(observer.wait());
    }
    EXPECT_EQ(socketCount(directory), 1u);
    center.post(commandName, "focus-left");
    EXPECT_EQ(socketCount(directory), 0u);

    // A center that goes away removes its own socket.
    {
        DistributedNotificationCenter shortLived(loop, directory);
        auto kept = shortLived.observe(commandName, [](const auto&) {});
        EXPECT_EQ(socketCount(directory), 1u);
    }
    EXPECT_EQ(socketCount(directory), 0u);
}

TEST_F(DistributedNotificationCenterTest, OversizedAndMalformedDatagramsAreDropped) {
    observeCommands();
    // Framing takes two bytes: the marker and the NUL after the name. The helper pads the
    // three bytes of "big" with spaces.
    const std::size_t largestObject = DistributedNotificationCenter::maximumMessageSize - 2 - std::strlen(commandName);
    const std::string largestPadding = std::to_string(largestObject - 3);
    runHelper({"send-raw", "-", directory.string(), commandName, "big", largestPadding}, "sent 1");
    runHelper({"send-raw", "-", directory.string(), commandName, "big", largestPadding}, "sent 1");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]->size(), largestObject);
    received.clear();

    runHelper({"send-raw", "-", directory.string(), commandName, "big", std::to_string(largestObject - 2)}, "sent 1");
    runHelper({"send-raw", "-", directory.string(), commandName, "big", "100000"}, "sent 1");
    runHelper({"send-raw", "-", directory.string(), commandName, "\xff\xfe", "0"}, "sent 1");
    runHelper({"send-raw", "-", directory.string(), "", "focus-left", "0"}, "sent 1");
    EXPECT_TRUE(received.empty());

    // The receiver still works afterwards.
    runHelper({"post", directory.string(), commandName, "focus-left"}, std::nullopt);
    EXPECT_EQ(received, (Objects{"focus-left"}));

    // A poster does not even send what a receiver would drop, and delivers it to nobody.
    center.post(commandName, std::string(largestObject + 1, 'x'));
    center.post(commandName, "\xc0\xaf");
    loop.runUntilIdle();
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(DistributedNotificationCenterTest, ADatagramFromAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "sending as another user needs root";
    observeCommands();
    runHelper({"send-raw", "65534", directory.string(), commandName, "focus-left", "0"}, "sent 1");
    EXPECT_TRUE(received.empty());
    runHelper({"send-raw", "-", directory.string(), commandName, "focus-right", "0"}, "sent 1");
    EXPECT_EQ(received, (Objects{"focus-right"}));
}

TEST_F(DistributedNotificationCenterTest, NothingIsDeliveredAfterAHandlerDestroysItsCenter) {
    auto doomed = std::make_unique<DistributedNotificationCenter>(loop, directory);
    auto kept = doomed->observe(commandName, [&](const auto& object) {
        received.push_back(object);
        doomed.reset();
    });
    // Both wait in the socket when the loop turns.
    for (const char* object : {"focus-left", "focus-right"}) {
        testing::HelperProcess poster({"post", directory.string(), commandName, object});
        ASSERT_TRUE(poster.wait());
    }
    loop.runUntilIdle();
    EXPECT_EQ(received, (Objects{"focus-left"}));
    EXPECT_EQ(socketCount(directory), 0u);
}

TEST_F(DistributedNotificationCenterTest, AnUnusableDirectoryMeansNoSocketButLocalDeliveryStillWorks) {
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    subscription = center.observe(commandName, [this](const auto& object) { received.push_back(object); });
    EXPECT_FALSE(center.isListening());
    EXPECT_EQ(socketCount(directory), 0u);
    center.post(commandName, "focus-left");
    loop.runUntilIdle();
    EXPECT_EQ(received, (Objects{"focus-left"}));
}

}  // namespace
}  // namespace ovra::platform
