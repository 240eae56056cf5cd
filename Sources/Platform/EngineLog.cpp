#include "Platform/EngineLog.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

#include "Platform/Paths.hpp"

namespace ovra::platform {
namespace {

std::mutex sharedMutex;
// The log drained at exit.
std::shared_ptr<EngineLog>& sharedSlot() {
    static std::shared_ptr<EngineLog> slot;
    return slot;
}

// Never destroyed, and reachable, so leak checkers do not count it.
std::shared_ptr<EngineLog>* volatile keptAliveLog = nullptr;

// Runs at exit, before the slot itself is destroyed (it was registered after the slot was
// made). A log whose queue did not drain in time is kept alive for good: destroying it would
// join a worker that may never finish.
void drainSharedLogAtExit() {
    std::shared_ptr<EngineLog> log;
    {
        std::lock_guard lock(sharedMutex);
        log = sharedSlot();
    }
    if (!log || log->drain(EngineLog::terminationDrainTimeout)) return;
    keptAliveLog = new std::shared_ptr<EngineLog>(std::move(log));
}

// Called with sharedMutex held, whenever the slot gets a log.
void drainAtExitOnce() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        sharedSlot();
        std::atexit(drainSharedLogAtExit);
    });
}

void writeLine(const std::filesystem::path& fileURL, const std::string& line) {
    struct stat attributes {};
    if (::stat(fileURL.c_str(), &attributes) == 0 && S_ISREG(attributes.st_mode) &&
        static_cast<std::uintmax_t>(attributes.st_size) > EngineLog::maximumFileSize) {
        ::unlink(fileURL.c_str());
    }
    // Appends, or creates the file when it is missing (also right after the size check).
    // Without waiting, and only to a regular file: a FIFO in its place would hold the log's
    // queue, and with it every later line and the drain at quit, until someone read it.
    const int descriptor = ::open(fileURL.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (descriptor < 0) return;
    if (::fstat(descriptor, &attributes) != 0 || !S_ISREG(attributes.st_mode)) {
        ::close(descriptor);
        return;
    }
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t result = ::write(descriptor, line.data() + written, line.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) break;
        written += static_cast<std::size_t>(result);
    }
    ::close(descriptor);
}

}  // namespace

EngineLog::EngineLog(std::filesystem::path fileURL, std::shared_ptr<const Clock> clock,
                     std::unique_ptr<SerialQueue> queue)
    : fileURL_(std::move(fileURL)), clock_(std::move(clock)), queue_(std::move(queue)) {
    Paths::createPrivateDirectories(fileURL_.parent_path());
}

std::string EngineLog::timestamp(double wallTime) {
    // A wall time outside what the calendar functions take is shown as the epoch rather than
    // risking an undefined conversion.
    constexpr double limit = 253'402'300'799.0;  // 9999-12-31T23:59:59Z
    const double seconds = std::isfinite(wallTime) ? std::floor(wallTime) : 0.0;
    const auto whole = static_cast<std::time_t>(seconds >= -limit && seconds <= limit ? seconds : 0.0);
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[80];  // room for any int the compiler can imagine in each field
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

void EngineLog::append(std::string_view message) {
    std::string line = timestamp(clock_->wallTime());
    line += ' ';
    line += message;
    line += '\n';
    queue_->async([fileURL = fileURL_, line = std::move(line)] { writeLine(fileURL, line); });
}

std::filesystem::path EngineLog::defaultFileURL() {
    return Paths::logsDirectory() / "Ovra" / "engine.log";
}

std::shared_ptr<EngineLog> EngineLog::makeDefault() {
    return std::make_shared<EngineLog>(defaultFileURL(), SystemClock::shared(),
                                       std::make_unique<ThreadSerialQueue>("com.tolvanix.Ovra.engine-log"));
}

void EngineLog::drainWhenTheProcessExits(std::shared_ptr<EngineLog> log) {
    std::lock_guard lock(sharedMutex);
    drainAtExitOnce();
    sharedSlot() = std::move(log);
}

bool EngineLog::drain(double seconds) {
    struct Marker {
        std::mutex mutex;
        std::condition_variable reached;
        bool done = false;
    };
    // Shared with the job, which may run long after a wait that gave up.
    auto marker = std::make_shared<Marker>();
    queue_->async([marker] {
        {
            std::lock_guard lock(marker->mutex);
            marker->done = true;
        }
        marker->reached.notify_all();
    });
    std::unique_lock lock(marker->mutex);
    if (!std::isfinite(seconds) || seconds <= 0) return marker->done;
    const auto timeout = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::min(seconds, 3600.0)));
    return marker->reached.wait_for(lock, timeout, [&] { return marker->done; });
}

}  // namespace ovra::platform
