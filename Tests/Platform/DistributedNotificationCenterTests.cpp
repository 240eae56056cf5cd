/*
 * Sends notifications between centers that meet in one directory, where a listening center has a
 * socket file. The fixture's center delivers on a manual run loop, so a test must turn that loop
 * before it looks at what was received. Helper processes play the other side and report line by
 * line on their output; a test waits for "ready" before it posts, because a notification without a
 * listener is lost. The tests cover delivery, order and counts first, then receivers that are
 * stopped or killed, input that must be dropped, and a center destroyed by its own handler.
 */
#include "Platform/DistributedNotificationCenter.hpp"

#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/ManualRunLoop.hpp"
#include "Support/HelperProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;
using Objects = std::vector<std::optional<std::string>>;

constexpr const char* commandName = "com.tolvanix.Ovra.command";

// A missing directory counts as 0: the error_code overloads do not throw, and the loop ends at the
// first error.
std::size_t socketCount(const fs::path& directory) {
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().extension() == ".sock") ++count;
    }
    return count;
}

class DistributedNotificationCenterTests : public ::testing::Test {
protected:
    test::TemporaryDirectory temporary;
    // Not created here. One test makes it itself and needs mkdir to succeed, so building the
    // center must not create it either.
    fs::path directory = temporary.path() / "n";
    ManualRunLoop loop;
    // Members are built in order, so the loop and the directory must stand above the center that
    // uses them. Destruction runs the other way: the subscription ends first, then the center,
    // then the loop.
    DistributedNotificationCenter center{loop, directory};
    // An empty optional is a notification without an object, which differs from one whose object
    // is the empty string.
    Objects received;
    Subscription subscription;

    void observeCommands() {
        subscription = center.observe(commandName, [this](const auto& object) { received.push_back(object); });
        ASSERT_TRUE(center.isListening());
    }

    // What a helper process sent has arrived once the helper has ended.
    void runHelper(std::vector<std::string> arguments, std::optional<std::string> expectedLine) {
        testing::HelperProcess helper(std::move(arguments));
        // The "post" mode prints nothing, so its callers expect no line at all; "send-raw" reports
        // how many sockets took the datagram.
        EXPECT_EQ(helper.readLine(), expectedLine);
        ASSERT_TRUE(helper.wait());
        // Arrived datagrams still wait in the socket until the loop turns and the center reads
        // them.
        loop.runUntilIdle();
    }
};

TEST_F(DistributedNotificationCenterTests, DeliversWithinTheProcessOnALaterTurnByName) {
    observeCommands();
    ManualRunLoop otherLoop;
    // This center has a loop of its own, so each side's delivery can be driven and checked
    // separately.
    DistributedNotificationCenter other(otherLoop, directory);
    Objects otherReceived;
    Objects unrelated;
    auto otherSubscription = other.observe(commandName, [&](const auto& object) { otherReceived.push_back(object); });
    auto unrelatedSubscription = other.observe("other.name", [&](const auto& object) { unrelated.push_back(object); });

    // Taken by both centers: this one and the other.
    EXPECT_EQ(center.post(commandName, "focus-left"), 2u);
    EXPECT_EQ(center.post(commandName, std::nullopt), 2u);
    EXPECT_EQ(center.post(commandName, ""), 2u);
    // Posting only queues the work, even for observers of the same center, so a handler does not
    // run inside the call to post.
    EXPECT_TRUE(received.empty());
    loop.runUntilIdle();
    otherLoop.runUntilIdle();
    const Objects expected{"focus-left", std::nullopt, ""};
    // Each exactly once: the poster's own observers do not hear it again through its socket.
    EXPECT_EQ(received, expected);
    EXPECT_EQ(otherReceived, expected);
    EXPECT_TRUE(unrelated.empty());

    // Two ways to end an observation: an explicit cancel, and assigning an empty Subscription over
    // the old one.
    subscription.cancel();
    otherSubscription = Subscription();
    center.post(commandName, "focus-right");
    loop.runUntilIdle();
    otherLoop.runUntilIdle();
    EXPECT_EQ(received.size(), 3u);
    EXPECT_EQ(otherReceived.size(), 3u);
}

TEST_F(DistributedNotificationCenterTests, AnObserverInAnotherProcessReceives) {
    // The helper ends after 3 notifications of this name, or after 10 seconds if they do not come.
    testing::HelperProcess observer({"observe", directory.string(), commandName, "3", "10"});
    ASSERT_EQ(observer.readLine(), "ready");
    center.post("other.name", "ignored");
    // The fixture's center observes nothing in this test, so the helper is the one receiver
    // counted.
    EXPECT_EQ(center.post(commandName, "toggle-overview"), 1u);
    EXPECT_EQ(DistributedNotificationCenter::postToDirectory(directory, commandName, std::nullopt), 1u);
    // The last two bytes are one accented letter in UTF-8; text beyond ASCII must arrive byte for
    // byte.
    EXPECT_EQ(DistributedNotificationCenter::postToDirectory(directory, commandName, "caf\xc3\xa9"), 1u);
    EXPECT_EQ(observer.readLine(), "object:toggle-overview");
    EXPECT_EQ(observer.readLine(), "none");
    EXPECT_EQ(observer.readLine(), "object:caf\xc3\xa9");
    EXPECT_TRUE(observer.wait());
}

TEST_F(DistributedNotificationCenterTests, ReceivesWhatAnotherProcessPosts) {
    observeCommands();
    runHelper({"post", directory.string(), commandName, "cycle-width"}, std::nullopt);
    EXPECT_EQ(received, (Objects{"cycle-width"}));
}

// The kernel queues only a few datagrams a socket; a receiver that is busy for a moment must
// still get every one, in order.
TEST_F(DistributedNotificationCenterTests, AStoppedReceiverGetsEverythingOnceItGoesOn) {
    constexpr int count = 100;
    testing::HelperProcess observer({"observe", directory.string(), commandName, std::to_string(count), "60"});
    ASSERT_EQ(observer.readLine(), "ready");
    observer.kill(SIGSTOP);
    int status = 0;
    // kill only sends the signal. WUNTRACED makes waitpid return once the helper has really
    // stopped; without this wait it could still be emptying its queue while the posts begin.
    ASSERT_EQ(waitpid(observer.pid(), &status, WUNTRACED), observer.pid());
    ASSERT_TRUE(WIFSTOPPED(status));

    std::atomic<int> posted = 0;
    // Written only by the sender and read after join, so these counts need no lock; the progress
    // counter is read while the thread runs and must be atomic.
    std::vector<std::size_t> taken(count);
    // A post blocks while the receiver's queue is full, so it needs its own thread: this one must
    // stay free to send SIGCONT.
    std::thread sender([&] {
        for (int index = 0; index < count; ++index) {
            taken[index] = DistributedNotificationCenter::postToDirectory(directory, commandName,
                                                                          "command-" + std::to_string(index));
            ++posted;
        }
    });
    // Once the stopped receiver's queue is full the sender waits for room; go on well within
    // its patience.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline also ends the wait if the sender gets stuck before its eleventh post, so the
    // helper is always continued and join can return.
    while (posted < 11 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    observer.kill(SIGCONT);
    sender.join();

    std::vector<std::string> lines;
    while (lines.size() < count) {
        const auto line = observer.readLine(5);
        if (!line) break;
        lines.push_back(*line);
    }
    std::vector<std::string> expected;
    for (int index = 0; index < count; ++index) expected.push_back("object:command-" + std::to_string(index));
    // Comparing the whole list catches loss and wrong order together. A duplicate shows too, since
    // the helper stops after 100 lines and the extra one would push out the last.
    EXPECT_EQ(lines, expected);
    // Each post must report its one receiver, including those that had to wait for room.
    EXPECT_EQ(taken, std::vector<std::size_t>(count, 1));
    EXPECT_TRUE(observer.wait());
}

// A receiver that never goes on holds each post up only for a while, and does not count.
TEST_F(DistributedNotificationCenterTests, AReceiverStoppedForGoodHoldsAPostUpOnlyBriefly) {
    observeCommands();
    testing::HelperProcess stopped({"observe", directory.string(), commandName, "1000", "60"});
    ASSERT_EQ(stopped.readLine(), "ready");
    stopped.kill(SIGSTOP);
    int status = 0;
    ASSERT_EQ(waitpid(stopped.pid(), &status, WUNTRACED), stopped.pid());

    // Both take posts until the stopped one's queue is full.
    std::size_t sent = 0;
    std::size_t taken = 2;
    // Turning the loop after every post keeps the fixture's own socket empty, so only the stopped
    // helper can bring the count down to 1. If nine posts give 2 and the tenth gives 1, the loop
    // ends with sent at 10, and the fixture has received all 10.
    for (; sent < 1000 && taken == 2; ++sent) {
        taken = DistributedNotificationCenter::postToDirectory(directory, commandName, "focus-left");
        loop.runUntilIdle();
    }
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(received.size(), sent);
    const auto start = std::chrono::steady_clock::now();
    // The queue is still full, so this post has to give up on the stopped helper again while the
    // fixture's center still takes it.
    EXPECT_EQ(DistributedNotificationCenter::postToDirectory(directory, commandName, "focus-right"), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    loop.runUntilIdle();
    EXPECT_EQ(received.back(), "focus-right");
}

TEST_F(DistributedNotificationCenterTests, WithoutObserversANotificationIsLostAndStaleSocketsGo) {
    // Nobody listens yet: nothing happens, nothing fails, and the poster learns it.
    EXPECT_EQ(center.post(commandName, "focus-left"), 0u);
    EXPECT_EQ(DistributedNotificationCenter::postToDirectory(directory, commandName, "focus-left"), 0u);
    // Here even the parent directory is missing; the result is still a plain 0.
    EXPECT_EQ(DistributedNotificationCenter::postToDirectory(temporary.path() / "missing" / "n", commandName,
                                                             "focus-left"),
              0u);
    loop.runUntilIdle();

    // An observer that was killed leaves its socket behind; the next post removes it.
    {
        testing::HelperProcess observer({"observe", directory.string(), commandName, "1", "10"});
        ASSERT_EQ(observer.readLine(), "ready");
        // SIGKILL cannot be caught, so no destructor runs in the helper and its socket file stays.
        observer.kill(SIGKILL);
        ASSERT_TRUE(observer.wait());
    }
    // This is the helper's socket alone: the fixture's center has no observer and has made none.
    EXPECT_EQ(socketCount(directory), 1u);
    // The dead socket does not count as a receiver, not even for the post that clears it away.
    EXPECT_EQ(center.post(commandName, "focus-left"), 0u);
    EXPECT_EQ(socketCount(directory), 0u);

    // A center that goes away removes its own socket.
    {
        DistributedNotificationCenter shortLived(loop, directory);
        auto kept = shortLived.observe(commandName, [](const auto&) {});
        EXPECT_EQ(socketCount(directory), 1u);
    }
    EXPECT_EQ(socketCount(directory), 0u);
}

TEST_F(DistributedNotificationCenterTests, OversizedAndMalformedDatagramsAreDropped) {
    observeCommands();
    // Framing takes two bytes: the marker and the NUL after the name. The helper pads the
    // three bytes of "big" with spaces.
    const std::size_t largestObject = DistributedNotificationCenter::maximumMessageSize - 2 - std::strlen(commandName);
    // The name has 25 bytes, so the largest object is the maximum less 27, and the padding is the
    // maximum less 30. A datagram built this way is exactly as long as the maximum and must still
    // be accepted.
    const std::string largestPadding = std::to_string(largestObject - 3);
    runHelper({"send-raw", "-", directory.string(), commandName, "big", largestPadding}, "sent 1");
    runHelper({"send-raw", "-", directory.string(), commandName, "big", largestPadding}, "sent 1");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0]->size(), largestObject);
    received.clear();

    // Three bytes of "big" plus this padding make an object one byte too long. The helper still
    // says "sent 1", since the socket took the datagram; the receiver is what drops it.
    runHelper({"send-raw", "-", directory.string(), commandName, "big", std::to_string(largestObject - 2)}, "sent 1");
    runHelper({"send-raw", "-", directory.string(), commandName, "big", "100000"}, "sent 1");
    // The bytes ff and fe do not occur in UTF-8, so this object is not valid text.
    runHelper({"send-raw", "-", directory.string(), commandName, "\xff\xfe", "0"}, "sent 1");
    // A datagram with an empty name is dropped as malformed.
    runHelper({"send-raw", "-", directory.string(), "", "focus-left", "0"}, "sent 1");
    EXPECT_TRUE(received.empty());

    // The receiver still works afterwards.
    runHelper({"post", directory.string(), commandName, "focus-left"}, std::nullopt);
    EXPECT_EQ(received, (Objects{"focus-left"}));

    // A poster does not even send what a receiver would drop, and delivers it to nobody.
    EXPECT_EQ(center.post(commandName, std::string(largestObject + 1, 'x')), 0u);
    // These two bytes are an overlong form of the slash, which UTF-8 forbids.
    EXPECT_EQ(center.post(commandName, "\xc0\xaf"), 0u);
    loop.runUntilIdle();
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(DistributedNotificationCenterTests, ADatagramFromAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "sending as another user needs root";
    observeCommands();
    // The helper connects before it changes user, so the datagram does reach the socket and "sent
    // 1" holds; the refusal happens on the receiving side.
    runHelper({"send-raw", "65534", directory.string(), commandName, "focus-left", "0"}, "sent 1");
    EXPECT_TRUE(received.empty());
    // The same kind of datagram from the test's own user gets through, so the sender's user was
    // the reason for the refusal.
    runHelper({"send-raw", "-", directory.string(), commandName, "focus-right", "0"}, "sent 1");
    EXPECT_EQ(received, (Objects{"focus-right"}));
}

TEST_F(DistributedNotificationCenterTests, NothingIsDeliveredAfterAHandlerDestroysItsCenter) {
    auto doomed = std::make_unique<DistributedNotificationCenter>(loop, directory);
    // The handler destroys the center that is calling it. The subscription outlives that center
    // and must cope with being released afterwards.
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
    // The second datagram was already queued, but its center is gone by the time it would be read.
    EXPECT_EQ(received, (Objects{"focus-left"}));
    EXPECT_EQ(socketCount(directory), 0u);
}

TEST_F(DistributedNotificationCenterTests, AnUnusableDirectoryMeansNoSocketButLocalDeliveryStillWorks) {
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    subscription = center.observe(commandName, [this](const auto& object) { received.push_back(object); });
    // The center will not put a socket into a directory made with these permissions, and says so
    // here rather than by throwing.
    EXPECT_FALSE(center.isListening());
    EXPECT_EQ(socketCount(directory), 0u);
    center.post(commandName, "focus-left");
    loop.runUntilIdle();
    EXPECT_EQ(received, (Objects{"focus-left"}));
}

}  // namespace
}  // namespace ovra::platform
