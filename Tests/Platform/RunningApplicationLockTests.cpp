/*
 * Checks a lock file that lets one process at a time claim an application identifier within a
 * directory. A claim yields an outcome and, on success, an object that holds the lock until it is
 * destroyed; a separate query gives the holder's process id without claiming. Rivalry between
 * processes is tested with a helper child that reports "held" or "refused" on its output, so its
 * first line must be read before the lock state is compared. Unusable directories and planted
 * files must give a third outcome, distinct from "already running".
 */
#include "Platform/RunningApplicationLock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "Support/HelperProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::platform {
namespace {

constexpr const char* identifier = "com.tolvanix.Ovra";
using Outcome = RunningApplicationLock::ClaimOutcome;

TEST(RunningApplicationLockTests, OnlyReverseDnsIdentifiersAreAccepted) {
    struct Case {
        std::string identifier;
        bool valid;
    };
    // The explicit length 5 keeps the embedded NUL and the x after it, which a plain literal would
    // lose. The last two rows mark the limit: 255 characters pass, 256 do not.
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

TEST(RunningApplicationLockTests, AnInvalidIdentifierIsNeverTurnedIntoAPath) {
    test::TemporaryDirectory temporary;
    // Never created. Joined carelessly, "../outside" would lead from here to outside.lock in the
    // temporary directory, which is where the last check looks.
    const auto inner = temporary.path() / "inner";
    EXPECT_EQ(RunningApplicationLock::claim("../outside", inner).outcome, Outcome::cannotCheck);
    EXPECT_FALSE(RunningApplicationLock::holder("../outside", inner));
    EXPECT_FALSE(std::filesystem::exists(temporary.path() / "outside.lock"));
}

TEST(RunningApplicationLockTests, WithinOneProcessASecondClaimFailsAndAskingKeepsTheLock) {
    test::TemporaryDirectory temporary;
    EXPECT_FALSE(RunningApplicationLock::holder(identifier, temporary.path()));
    auto claim = RunningApplicationLock::claim(identifier, temporary.path());
    ASSERT_EQ(claim.outcome, Outcome::claimed);
    auto& lock = claim.lock;
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->bundleIdentifier(), identifier);
    // The claimant is the same process, yet it is refused like a stranger; the outcome does not
    // depend on who holds the lock.
    const auto second = RunningApplicationLock::claim(identifier, temporary.path());
    EXPECT_EQ(second.outcome, Outcome::alreadyRunning);
    EXPECT_FALSE(second.lock);
    // Asking must leave the lock alone. With POSIX record locks, for example, closing any
    // descriptor of the file drops the process's own lock.
    EXPECT_EQ(RunningApplicationLock::holder(identifier, temporary.path()), getpid());

    // Asking above must not have dropped the lock: another process still cannot take it.
    testing::HelperProcess other({"hold-lock", temporary.path().string(), identifier});
    EXPECT_EQ(other.readLine(), "refused");

    // Destroying the lock object releases the claim, so there is no holder and a new claim
    // succeeds within the same process.
    lock.reset();
    EXPECT_FALSE(RunningApplicationLock::holder(identifier, temporary.path()));
    EXPECT_TRUE(RunningApplicationLock::claim(identifier, temporary.path()).lock);
}

TEST(RunningApplicationLockTests, AnotherProcessHoldsItUntilKilled) {
    test::TemporaryDirectory temporary;
    testing::HelperProcess holder({"hold-lock", temporary.path().string(), identifier});
    // Waiting for this line makes sure that the child has the lock before this process tries for
    // it.
    ASSERT_EQ(holder.readLine(), "held");

    const auto refused = RunningApplicationLock::claim(identifier, temporary.path());
    EXPECT_EQ(refused.outcome, Outcome::alreadyRunning);
    EXPECT_FALSE(refused.lock);
    EXPECT_EQ(RunningApplicationLock::holder(identifier, temporary.path()), holder.pid());
    // Another identifier is another lock.
    EXPECT_EQ(RunningApplicationLock::claim("com.tolvanix.Other", temporary.path()).outcome, Outcome::claimed);

    // SIGKILL cannot be caught, so the child gets no chance to clean up; the lock must become free
    // through its death alone.
    holder.kill(SIGKILL);
    // Waits for the child to be gone, since kill() only sends the signal and the lock might still
    // be held right after it.
    const auto status = holder.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_FALSE(RunningApplicationLock::holder(identifier, temporary.path()));
    auto lock = RunningApplicationLock::claim(identifier, temporary.path()).lock;
    EXPECT_TRUE(lock);
    EXPECT_EQ(RunningApplicationLock::holder(identifier, temporary.path()), getpid());
}

// None of these is "already running": the application must say that it cannot check.
TEST(RunningApplicationLockTests, AnUnusableFolderOrLockFileCannotBeChecked) {
    test::TemporaryDirectory temporary;
    const auto open = temporary.path() / "open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // Set with chmod because the umask would cut the mode given to mkdir. The directory is now
    // writable by everyone, which is a reason to refuse it.
    chmod(open.c_str(), 0777);
    const auto planted = temporary.path() / "planted";
    ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
    // The names are an identifier plus ".lock", so each of these objects sits exactly where the
    // claim for that identifier looks for its file.
    ASSERT_EQ(mkfifo((planted / "com.tolvanix.Fifo.lock").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((planted / "com.tolvanix.Folder.lock").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/dev/null", (planted / "com.tolvanix.Link.lock").c_str()), 0);

    struct Case {
        std::filesystem::path directory;
        std::string identifier;
    };
    const Case cases[] = {
        {open, identifier},
        {temporary.path() / "missing" / "inner", identifier},
        {planted, "com.tolvanix.Fifo"},
        {planted, "com.tolvanix.Folder"},
        {planted, "com.tolvanix.Link"},
    };
    for (const auto& example : cases) {
        const auto claim = RunningApplicationLock::claim(example.identifier, example.directory);
        EXPECT_EQ(claim.outcome, Outcome::cannotCheck) << example.directory << " " << example.identifier;
        EXPECT_FALSE(claim.lock);
    }
}

// A FIFO planted at the lock path: asking for the holder must neither wait for a writer nor
// report one.
TEST(RunningApplicationLockTests, AskingForTheHolderNeverWaitsOnAPlantedFifo) {
    test::TemporaryDirectory temporary;
    const auto fifo = temporary.path() / (std::string(identifier) + ".lock");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Runs on another thread so that a blocking open cannot stall the test itself; the wait below
    // is limited to ten seconds.
    auto asked = std::async(std::launch::async, [&] { return RunningApplicationLock::holder(identifier, temporary.path()); });
    if (asked.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let a blocked reader go, so that the failure does not hang the test program too.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        asked.wait();
        if (writer >= 0) close(writer);
        FAIL() << "holder() waited on a FIFO";
    }
    EXPECT_EQ(asked.get(), std::nullopt);
}

}  // namespace
}  // namespace ovra::platform
