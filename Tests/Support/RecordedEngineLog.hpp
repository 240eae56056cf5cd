#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Ovra/System/EngineLog.hpp"
#include "Platform/Clock.hpp"
#include "Platform/SerialQueue.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// Points the shared engine log into a temporary folder for as long as it lives, on a queue
// the test runs, and puts the previous log back afterwards.
class RecordedEngineLog {
public:
    RecordedEngineLog() {
        auto queue = std::make_unique<platform::ManualSerialQueue>();
        queue_ = queue.get();
        previous_ = EngineLog::replaceShared(std::make_shared<EngineLog>(
            directory_.path() / "engine.log", std::make_shared<platform::VirtualClock>(), std::move(queue)));
    }
    ~RecordedEngineLog() { EngineLog::replaceShared(previous_); }
    RecordedEngineLog(const RecordedEngineLog&) = delete;
    RecordedEngineLog& operator=(const RecordedEngineLog&) = delete;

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
    std::shared_ptr<EngineLog> previous_;
};

}  // namespace ovra::test
