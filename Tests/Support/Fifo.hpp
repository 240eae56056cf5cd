#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace ovra::test {

// A FIFO, which holds whoever opens it for reading until a writer comes: a file that can
// hang a program that reads it carelessly.
class Fifo {
public:
    explicit Fifo(std::filesystem::path path) : path_(std::move(path)) {
        created_ = ::mkfifo(path_.c_str(), 0600) == 0;
    }

    bool created() const { return created_; }
    const std::filesystem::path& path() const { return path_; }

    // Runs `work` on a thread of its own and waits for it at most `seconds`. Work that is still
    // waiting for a writer then fails the test instead of hanging it: a writer opens the FIFO
    // and leaves at once, and the work goes on with an empty file.
    bool returnsWithin(double seconds, const std::function<void()>& work) const {
        std::packaged_task<void()> task(work);
        auto finished = task.get_future();
        std::thread worker(std::move(task));
        const bool inTime = finished.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
        while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
        }
        worker.join();
        finished.get();
        return inTime;
    }

private:
    std::filesystem::path path_;
    bool created_ = false;
};

}  // namespace ovra::test
