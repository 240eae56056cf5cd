#pragma once

#include <memory>
#include <string_view>

#include "Platform/LogSink.hpp"

namespace ovra::test {

// A log for what a test builds but does not read the log of.
inline std::shared_ptr<platform::LogSink> discardedLog() {
    struct DiscardingLog final : platform::LogSink {
        void append(std::string_view) override {}
    };
    return std::make_shared<DiscardingLog>();
}

}  // namespace ovra::test
