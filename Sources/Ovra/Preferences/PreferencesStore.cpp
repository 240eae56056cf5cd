#include "Ovra/Preferences/PreferencesStore.hpp"

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/Input/DefaultBindings.hpp"

namespace ovra {
namespace {

std::optional<Preferences> decoded(const Json& object) {
    try {
        return Preferences::fromJson(JsonReader(object));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

PreferencesStore::PreferencesStore(std::shared_ptr<platform::UserDefaults> defaults, std::shared_ptr<platform::LogSink> log)
    : defaults_(std::move(defaults)),
      log_(std::move(log)),
      applicationWidths_(std::make_unique<ApplicationWidthMemory>(defaults_)),
      preferences_(load(*defaults_, *log_)) {
    // Said before the first save below writes a fresh file in its place.
    if (const auto& unreadable = defaults_->unreadableFile()) log_->append(unreadable->logLine("settings file"));
    addDefaultBindingsForNewCommands();
}

Preferences PreferencesStore::load(const platform::UserDefaults& defaults, platform::LogSink& log) {
    const auto data = defaults.data(defaultsKey);
    if (!data) return Preferences();
    return preferencesFrom(data->bytes, log);
}

Preferences PreferencesStore::preferencesFrom(std::string_view data, platform::LogSink& log) {
    const auto parsed = parseJson(data);
    if (!parsed.value || !parsed.value->is_object()) return Preferences();

    // Start from the defaults and take over each stored key that still decodes; the JSON
    // object iterates its keys in ascending order, which fixes the order of the log lines.
    Json merged = Preferences().toJson();
    for (const auto& [key, value] : parsed.value->items()) {
        Json candidate = merged;
        candidate[key] = value;
        if (decoded(candidate)) {
            merged = std::move(candidate);
        } else {
            log.append("The stored preference " + key + " could not be read, so it has its default value");
        }
    }
    return decoded(merged).value_or(Preferences());
}

void PreferencesStore::setPreferences(Preferences preferences) {
    const bool changed = preferences != preferences_.value();
    // When an observer assigned again, that assignment has saved already.
    if (preferences_.set(std::move(preferences)) && changed) save();
}

void PreferencesStore::addDefaultBindingsForNewCommands() {
    for (auto& [command, combinations] : DefaultBindings::make()) {
        const std::string identifier = command.identifier();
        if (preferences().bindings.count(identifier)) continue;
        Preferences updated = preferences();
        updated.bindings[identifier] = combinations;
        setPreferences(std::move(updated));
    }
}

void PreferencesStore::restoreDefaultBindings() {
    Preferences updated = preferences();
    updated.bindings.clear();
    for (auto& [command, combinations] : DefaultBindings::make()) {
        updated.bindings[command.identifier()] = combinations;
    }
    setPreferences(std::move(updated));
}

void PreferencesStore::save() {
    try {
        defaults_->set(defaultsKey, platform::UserDefaults::Data{writeJson(preferences().toJson())});
    } catch (const EncodingError&) {
        // A number that is not finite: the stored settings stay as they were.
    }
}

}  // namespace ovra
