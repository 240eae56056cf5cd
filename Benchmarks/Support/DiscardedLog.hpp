#pragma once

#include <memory>
#include <string_view>

#include "Platform/LogSink.hpp"

namespace ovra {

// A log for what a benchmark builds: what is measured must not wait for a disk.
inline std::shared_ptr<platform::LogSink> discardedLog() {
    struct DiscardingLog final : platform::LogSink {
        void append(std::string_view) override {}
    };
    return std::make_shared<DiscardingLog>();
}

}  // namespace ovra
