// The stored settings are read key by key so that damaged data keeps the defaults; whatever
// the data, the result is a record that writes and reads back unchanged.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "Foundation/JsonReader.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Ovra/System/EngineLog.hpp"

namespace {

// Log lines go nowhere: the folder does not exist, and failed writes are ignored.
std::shared_ptr<ovra::platform::ManualSerialQueue> logQueue;

void installQuietLog() {
    if (logQueue) return;
    auto queue = std::make_unique<ovra::platform::ManualSerialQueue>();
    logQueue = std::shared_ptr<ovra::platform::ManualSerialQueue>(queue.get(), [](auto*) {});
    ovra::EngineLog::replaceShared(std::make_shared<ovra::EngineLog>(
        "/nonexistent/ovra-fuzz/engine.log", ovra::platform::SystemClock::shared(), std::move(queue)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    installQuietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto preferences = ovra::PreferencesStore::preferencesFrom(text);
    logQueue->runAll();
    const auto written = ovra::writeJson(preferences.toJson());
    const auto again = ovra::PreferencesStore::preferencesFrom(written);
    logQueue->runAll();
    if (!(again == preferences)) std::abort();
    return 0;
}
