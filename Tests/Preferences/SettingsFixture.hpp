#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "Platform/EngineLog.hpp"
#include "Platform/KeyboardLayout.hpp"
#include "Platform/UserDefaults.hpp"

namespace ovra {

// A private user-defaults domain and engine log in the test's output folder, and the U.S.
// keyboard layout, for one test.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* output = std::getenv("OVRA_TEST_OUTPUT");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        directory = std::filesystem::path(output ? output : std::filesystem::temp_directory_path().string()) /
                    info->test_suite_name() / info->name();
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        defaults = platform::UserDefaults::open("com.tolvanix.Ovra", directory);

        auto queue = std::make_unique<platform::ManualSerialQueue>();
        logQueue = queue.get();
        log = std::make_shared<platform::EngineLog>(directory / "Ovra" / "engine.log",
                                                    std::make_shared<platform::VirtualClock>(), std::move(queue));
        previousLayout = platform::KeyboardLayout::current();
        platform::KeyboardLayout::setCurrent(platform::KeyboardLayout::unitedStates());
    }

    void TearDown() override {
        platform::KeyboardLayout::setCurrent(previousLayout);
    }

    // The messages logged so far, without their time stamps.
    std::vector<std::string> loggedMessages() {
        logQueue->runAll();
        std::ifstream file(directory / "Ovra" / "engine.log");
        std::vector<std::string> messages;
        for (std::string line; std::getline(file, line);) {
            const auto blank = line.find(' ');
            messages.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
        }
        return messages;
    }

    void store(const std::string& key, const std::string& data) {
        ASSERT_TRUE(defaults->set(key, platform::UserDefaults::Data{data}));
    }

    std::string stored(const std::string& key) const {
        auto data = defaults->data(key);
        return data ? data->bytes : std::string();
    }

    // The domain as a fresh reader sees it on disk. A domain has one live instance per
    // process, so the file is read through a copy in a folder of its own.
    std::shared_ptr<platform::UserDefaults> reopened() const {
        const auto copy = directory / ("reopened-" + std::to_string(++reopenings));
        std::filesystem::create_directories(copy);
        const auto file = defaults->fileURL();
        std::error_code missing;
        std::filesystem::copy_file(file, copy / file.filename(), missing);
        return platform::UserDefaults::open("com.tolvanix.Ovra", copy);
    }

    std::filesystem::path directory;
    std::shared_ptr<platform::UserDefaults> defaults;
    // What the store logs goes here, on a queue the messages run.
    std::shared_ptr<platform::EngineLog> log;
    platform::ManualSerialQueue* logQueue = nullptr;

private:
    mutable int reopenings = 0;
    std::shared_ptr<const platform::KeyboardLayout> previousLayout;
};

}  // namespace ovra
