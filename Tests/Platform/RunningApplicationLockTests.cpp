#include "Platform/RunningApplicationLock.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Support/HelperProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::platform {
namespace {

constexpr const char* identifier = "com.tolvanix.Ovra";

TEST(RunningApplicationLockTest, OnlyReverseDnsIdentifiersAreAccepted) {
    struct Case {
        std::string identifier;
        bool valid;
    };
    const Case cases[] = {
        {"com.tolvanix.Ovra", true},
        {"a", true},
        {"org.example.My-App2", true},
        {"", false},
        {"../evil", false},
        {"com/tolvanix", false},
        {".hidden", false},
        {"trailing.", false},
        {"com..x", false},
        {"with space", false},
        {"com.tolvanix.Ovra\n", false},
        {std::string("nul\0x", 5), false},
        {"caf\xc3\xa9", false},
        {std::string(255, 'a'), true},
        {std::string(256, 'a'), false},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(RunningApplicationLock::isValidBundleIdentifier(example.identifier), example.valid)
            << example.identifier;
    }
}

TEST(RunningApplicationLockTest, AnInvalidIdentifierIsNeverTurnedIntoAPath) {
    test::TemporaryDirectory temporary;
    const auto inner = temporary.path() / "inner";
    EXPECT_FALSE(RunningApplicationLock::claim("../outside", inner));
    EXPECT_FALSE(RunningApplicationLock::holder("../outside", inner));
    EXPECT_FALSE(std::filesystem::exists(temporary.path() / "outside.lock"));
}

TEST(RunningApplicationLockTest, WithinOneProcessASecondClaimFailsAndAskingKeepsTheLock) {
    test::TemporaryDirectory temporary;
    EXPECT_FALSE(RunningApplicationLock::holder(identifier, temporary.path()));
    auto lock = RunningApplicationLock::claim(identifier, temporary.path());
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->bundleIdentifier(), identifier);
    EXPECT_FALSE(RunningApplicationLock::claim(identifier, temporary.path()));
    EXPECT_EQ(RunningApplicationLock::holder(identifier, temporary.path()), getpid());

    // Asking above must not have dropped the lock: another process still cannot take it.
    testing::HelperProcess other({"hold-lock", temporary.path().string(), identifier});
    EXPECT_EQ(other.readLine(), "refused");

    lock.reset();
    EXPECT_FALSE(RunningApplicationLock::holder(identifier, temporary.path()));
    EXPECT_TRUE(RunningApplicationLock::claim(identifier, temporary.path()));
}

TEST(RunningApplicationLockTest, AnotherProcessHoldsItUntilKilled) {
    test::TemporaryDirectory temporary;
    testing::HelperProcess holder({"hold-lock", temporary.path().string(), identifier});
    ASSERT_EQ(holder.readLine(), "held");

    EXPECT_FALSE(RunningApplicationLock::claim(identifier, temporary.path()));
    EXPECT_EQ(RunningApplicationLock::holder(identifier, temporary.path()), holder.pid());
    // Another identifier is another lock.
    EXPECT_TRUE(RunningApplicationLock::claim("com.tolvanix.Other", temporary.path()));

    holder.kill(SIGKILL);
    const auto status = holder.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_FALSE(RunningApplicationLock::holder(identifier, temporary.path()));
    auto lock = RunningApplicationLock::claim(identifier, temporary.path());
    EXPECT_TRUE(lock);
    EXPECT_EQ(RunningApplicationLock::holder(identifier, temporary.path()), getpid());
}

TEST(RunningApplicationLockTest, RefusesADirectoryThatIsNotPrivate) {
    test::TemporaryDirectory temporary;
    const auto open = temporary.path() / "open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    chmod(open.c_str(), 0777);
    EXPECT_FALSE(RunningApplicationLock::claim(identifier, open));
}

}  // namespace
}  // namespace ovra::platform
