#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Clock.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/SerialQueue.hpp"

namespace ovra::platform {

// The application's diagnostic log: time-stamped lines appended to engine.log on a serial
// queue of its own, so callers on any thread never wait. A file above 1,000,000 bytes is
// deleted before the next line; every failure to write is ignored.
class EngineLog final : public LogSink {
public:
    static constexpr std::uintmax_t maximumFileSize = 1'000'000;
    // How long the process waits at exit for the lines still queued.
    static constexpr double terminationDrainTimeout = 2.0;

    // Creates the file's folder (a failure is ignored). Lines are stamped with the clock's
    // wall time and written by jobs on `queue`.
    EngineLog(std::filesystem::path fileURL, std::shared_ptr<const Clock> clock, std::unique_ptr<SerialQueue> queue);

    // Appends one line: the time in ISO 8601 form (UTC, whole seconds), a blank, the message
    // and a line feed. The time is taken now, on the caller's thread.
    void append(std::string_view message) override;
    const std::filesystem::path& fileURL() const { return fileURL_; }
    // Waits until every line appended before the call has been written, at most `seconds`;
    // true when they were.
    bool drain(double seconds);

    // The application's log: at defaultFileURL(), stamped with the system clock, written on a
    // worker thread of its own.
    static std::shared_ptr<EngineLog> makeDefault();
    // Has the process drain `log` when it exits, however it exits, for at most
    // terminationDrainTimeout, so that the last lines are not lost and a stuck disk cannot hold
    // up the exit. A later call drains the later log instead.
    static void drainWhenTheProcessExits(std::shared_ptr<EngineLog> log);
    // Ovra/engine.log in the user's log folder ($XDG_STATE_HOME, default ~/.local/state).
    static std::filesystem::path defaultFileURL();

    // "2027-01-15T08:00:00Z" for the given wall time in seconds since 1970.
    static std::string timestamp(double wallTime);

private:
    std::filesystem::path fileURL_;
    std::shared_ptr<const Clock> clock_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace ovra::platform
