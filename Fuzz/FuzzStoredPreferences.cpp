// The stored settings are read key by key so that damaged data keeps the defaults; whatever
// the data, the result is a record that writes and reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Foundation/JsonReader.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/EngineLog.hpp"

namespace {

// Log lines go nowhere: the folder does not exist, and failed writes are ignored.
ovra::platform::ManualSerialQueue* logQueue = nullptr;

ovra::platform::EngineLog& quietLog() {
    static const auto log = [] {
        auto queue = std::make_unique<ovra::platform::ManualSerialQueue>();
        logQueue = queue.get();
        return std::make_shared<ovra::platform::EngineLog>("/nonexistent/ovra-fuzz/engine.log",
                                                           ovra::platform::SystemClock::shared(), std::move(queue));
    }();
    return *log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& log = quietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto preferences = ovra::PreferencesStore::preferencesFrom(text, log);
    logQueue->runAll();
    const auto written = ovra::writeJson(preferences.toJson());
    const auto again = ovra::PreferencesStore::preferencesFrom(written, log);
    logQueue->runAll();
    if (!(again == preferences)) std::abort();
    return 0;
}
