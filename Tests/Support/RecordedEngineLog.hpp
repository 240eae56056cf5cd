#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Clock.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/SerialQueue.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// An engine log in a temporary folder, on a queue the test runs, to hand to what the test
// builds; it reads back what was logged. Lines are stamped with `clock`.
class RecordedEngineLog {
public:
    explicit RecordedEngineLog(std::shared_ptr<const platform::Clock> clock = std::make_shared<platform::VirtualClock>()) {
        auto queue = std::make_unique<platform::ManualSerialQueue>();
        queue_ = queue.get();
        log_ = std::make_shared<platform::EngineLog>(directory_.path() / "engine.log", std::move(clock), std::move(queue));
    }
    RecordedEngineLog(const RecordedEngineLog&) = delete;
    RecordedEngineLog& operator=(const RecordedEngineLog&) = delete;

    std::shared_ptr<platform::EngineLog> sink() const { return log_; }
    operator std::shared_ptr<platform::LogSink>() const { return log_; }
    platform::EngineLog& operator*() const { return *log_; }

    // The file as written so far, time stamps and all.
    std::string contents() {
        queue_->runAll();
        std::ifstream file(directory_.path() / "engine.log");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Every message logged so far, without its time stamp.
    std::vector<std::string> messages() {
        queue_->runAll();
        std::ifstream file(directory_.path() / "engine.log");
        std::vector<std::string> result;
        for (std::string line; std::getline(file, line);) {
            const auto blank = line.find(' ');
            result.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return result;
    }

private:
    TemporaryDirectory directory_;
    platform::ManualSerialQueue* queue_ = nullptr;
    std::shared_ptr<platform::EngineLog> log_;
};

}  // namespace ovra::test
