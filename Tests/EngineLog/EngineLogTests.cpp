/*
 * Checks a log that stamps each line when append is called and leaves the writing to a serial
 * queue. Most of the tests hand it a manual queue and a virtual clock: append only adds a job,
 * runAll performs the writes, and the file is then compared byte for byte. One test uses a real
 * queue thread to check order under concurrent calls. Each fixture test works in a folder named
 * after itself, which SetUp empties first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "Platform/EngineLog.hpp"
#include "Support/Fifo.hpp"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using platform::EngineLog;

class EngineLogTests : public ::testing::Test {
protected:
    // The folder comes from OVRA_TEST_OUTPUT, or from the system's temporary folder when that is
    // unset. It is removed at the start and not at the end, so files from an earlier run cannot
    // affect the checks and the last results stay for inspection.
    void SetUp() override {
        const char* output = std::getenv("OVRA_TEST_OUTPUT");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(output ? output : fs::temp_directory_path().string()) / "EngineLog" /
               info->name();
        fs::remove_all(root);
        fileURL = root / "Ovra" / "engine.log";
    }

    // The raw pointer is taken before the queue moves into the log, which then owns it.
    // manualQueue may therefore be used only while the returned log is alive.
    std::unique_ptr<EngineLog> makeLog() {
        auto queue = std::make_unique<platform::ManualSerialQueue>();
        manualQueue = queue.get();
        return std::make_unique<EngineLog>(fileURL, clock, std::move(queue));
    }

    // A file that does not exist gives an empty string, the same as an empty file.
    std::string contents() const {
        std::ifstream file(fileURL, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path root;
    fs::path fileURL;
    // The fraction .7 shows that timestamps drop part seconds: rounding would print 08:00:01 where
    // the tests expect 08:00:00.
    std::shared_ptr<platform::VirtualClock> clock =
        std::make_shared<platform::VirtualClock>(1'800'000'000.7);
    platform::ManualSerialQueue* manualQueue = nullptr;
};

TEST_F(EngineLogTests, TheFirstLineCreatesTheFolderAndTheFile) {
    auto log = makeLog();
    EXPECT_TRUE(fs::is_directory(root / "Ovra"));
    log->append("Management started");
    // The caller does not wait: nothing is written until the queue runs the job.
    EXPECT_FALSE(fs::exists(fileURL));
    manualQueue->runAll();
    EXPECT_EQ(contents(), "2027-01-15T08:00:00Z Management started\n");
}

TEST_F(EngineLogTests, TheFoldersItCreatesArePrivateWhateverTheUmask) {
    // With a mask of 0 the system takes away no permission bits, so the 0700 found below must come
    // from the log itself. The mask belongs to the whole process and is put back as soon as the
    // folders exist.
    const mode_t oldMask = ::umask(0);
    auto log = makeLog();
    ::umask(oldMask);
    for (const fs::path& folder : {root, root / "Ovra"}) {
        struct stat attributes {};
        ASSERT_EQ(::stat(folder.c_str(), &attributes), 0) << folder;
        EXPECT_EQ(attributes.st_mode & 07777, 0700u) << folder;
    }
}

TEST_F(EngineLogTests, TheTimeIsTakenAtTheCallAndLinesKeepTheirOrder) {
    auto log = makeLog();
    log->append("first");
    // 1,800,000,000.7 + 61.5 = 1,800,000,062.2, which is 08:01:02. Both jobs run later, at the
    // same clock time, so the first line would carry this time too if the stamp were taken on
    // writing.
    clock->advance(61.5);
    log->append("second\nwith a line feed");
    manualQueue->runAll();
    EXPECT_EQ(contents(),
              "2027-01-15T08:00:00Z first\n"
              "2027-01-15T08:01:02Z second\nwith a line feed\n");
}

TEST_F(EngineLogTests, TimestampsAreUTCToWholeSeconds) {
    EXPECT_EQ(EngineLog::timestamp(0), "1970-01-01T00:00:00Z");
    // Times before 1970 round down as well: -1.5 becomes -2, hence 58 seconds. Cutting off the
    // fraction would give 59.
    EXPECT_EQ(EngineLog::timestamp(-1.5), "1969-12-31T23:59:58Z");
    EXPECT_EQ(EngineLog::timestamp(951'782'400), "2000-02-29T00:00:00Z");
}

TEST_F(EngineLogTests, AFileAboveOneMillionBytesIsDeletedBeforeTheNextLine) {
    auto log = makeLog();
    // The limit itself is still allowed; one byte more is not. The stream truncates the file in
    // each round, so the second round does not see the first one's line.
    for (const std::uintmax_t size : {EngineLog::maximumFileSize, EngineLog::maximumFileSize + 1}) {
        { std::ofstream(fileURL, std::ios::binary) << std::string(size, 'x'); }
        log->append("next");
        manualQueue->runAll();
        const std::string line = "2027-01-15T08:00:00Z next\n";
        // The size is checked before writing, so a file exactly at the limit stays and grows past
        // it by one line.
        if (size == EngineLog::maximumFileSize) {
            EXPECT_EQ(fs::file_size(fileURL), size + line.size());
        } else {
            EXPECT_EQ(contents(), line);
        }
    }
}

TEST_F(EngineLogTests, LinesAreLostWhileTheFolderIsGoneAndWrittenOnceItIsBack) {
    auto log = makeLog();
    // The folder is made when the log is constructed. A later append does not bring it back, and
    // its line is dropped rather than kept for another try.
    fs::remove_all(root / "Ovra");
    log->append("lost");
    manualQueue->runAll();
    EXPECT_FALSE(fs::exists(root / "Ovra"));
    fs::create_directories(root / "Ovra");
    log->append("kept");
    manualQueue->runAll();
    EXPECT_EQ(contents(), "2027-01-15T08:00:00Z kept\n");
}

TEST_F(EngineLogTests, AFifoInPlaceOfTheFileGetsNoLinesAndHoldsNobody) {
    auto log = makeLog();
    // Created after the log, because the log's constructor makes the folder that the FIFO lies in.
    test::Fifo fifo(fileURL);
    ASSERT_TRUE(fifo.created());
    // A reader waits on the FIFO meanwhile, so that a write that got through would show.
    const int reader = ::open(fileURL.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    log->append("Management started");
    // Opening or writing a FIFO can block, so the job runs under a time limit instead of hanging
    // the whole test run.
    EXPECT_TRUE(fifo.returnsWithin(5, [&] { manualQueue->runAll(); }));
    char byte = 0;
    // On a non-blocking FIFO, read gives 0 without a writer and -1 when a writer has sent nothing.
    // A positive count would mean that part of a log line got through.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST_F(EngineLogTests, LinesFromSeveralThreadsAppearWholeInTheOrderOfTheirCalls) {
    constexpr int threadCount = 4;
    constexpr int linesPerThread = 250;
    {
        // The inner scope destroys the log before the file is read. The threads are joined before
        // that, since they use the log, the mutex and the counter by reference.
        EngineLog log(fileURL, clock, std::make_unique<platform::ThreadSerialQueue>("test.engine-log"));
        std::mutex callOrder;
        int next = 0;
        std::vector<std::thread> threads;
        for (int thread = 0; thread < threadCount; ++thread) {
            threads.emplace_back([&] {
                for (int line = 0; line < linesPerThread; ++line) {
                    // The lock covers both taking the number and the append. Without it one thread
                    // could take 5, another append 6 first, and the file would rightly differ from
                    // the expected order.
                    std::lock_guard lock(callOrder);
                    log.append("line " + std::to_string(next++));
                }
            });
        }
        for (auto& thread : threads) thread.join();
    }  // the queue finishes its jobs before the log goes away
    std::string expected;
    for (int line = 0; line < threadCount * linesPerThread; ++line) {
        expected += "2027-01-15T08:00:00Z line " + std::to_string(line) + "\n";
    }
    EXPECT_EQ(contents(), expected);
}

TEST(EngineLogLocationTests, TheDefaultFileIsInTheUsersLogFolder) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    // Copied because the pointer from getenv may no longer be valid after setenv. Afterwards saved
    // serves only to tell an unset variable from an empty one.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/state/home", 1);
    // EXPECT lets the test go on after a mismatch, so the variable is restored for later tests
    // either way.
    EXPECT_EQ(EngineLog::defaultFileURL(), fs::path("/state/home/Ovra/engine.log"));
    if (saved) {
        ::setenv("XDG_STATE_HOME", savedValue.c_str(), 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
}

}  // namespace
}  // namespace ovra
