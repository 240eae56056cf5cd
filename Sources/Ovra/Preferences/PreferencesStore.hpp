#pragma once

#include <memory>
#include <string_view>

#include "Ovra/Preferences/ApplicationWidthMemory.hpp"
#include "Ovra/Preferences/Preferences.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/Published.hpp"
#include "Platform/UserDefaults.hpp"

namespace ovra {

// Owns the settings of the running application: publishes every assignment and writes a
// changed value to the user defaults at once (key "preferences", the record's JSON as data).
// Main thread only.
class PreferencesStore {
public:
    static constexpr const char* defaultsKey = "preferences";

    // Starts the store as the application needs it at launch: loads the remembered widths and
    // the stored settings, logs a settings file that could not be read (the user defaults set
    // it aside), then gives every command that has no bindings yet its built-in ones.
    PreferencesStore(std::shared_ptr<platform::UserDefaults> defaults, std::shared_ptr<platform::LogSink> log);
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // Tolerant decoding of stored JSON: data that is not a JSON object gives the defaults; each
    // stored key either survives whole or keeps its default, and every key that falls back is
    // named in the log, in ascending key order.
    static Preferences preferencesFrom(std::string_view data, platform::LogSink& log);

    const Preferences& preferences() const { return preferences_.value(); }
    // Publishes the value to every observer, stores it, then saves it when it differs from the
    // previous one. An observer that assigns again in the meantime wins: its value is stored
    // and saved instead.
    void setPreferences(Preferences preferences);
    // Delivers the current value on subscription, then every assignment.
    platform::Publisher<Preferences> preferencesPublisher() const { return preferences_.publisher(); }

    ApplicationWidthMemory& applicationWidths() { return *applicationWidths_; }
    const ApplicationWidthMemory& applicationWidths() const { return *applicationWidths_; }

    // Replaces all bindings by the built-in ones, in one assignment.
    void restoreDefaultBindings();

private:
    // The stored settings, read key by key so that an unreadable setting keeps its default;
    // the defaults when nothing (or something other than data) is stored.
    static Preferences load(const platform::UserDefaults& defaults, platform::LogSink& log);
    // Gives every command whose identifier has no key in `bindings` its built-in combinations,
    // one assignment per command. A key with an empty list stays empty: the user removed them.
    void addDefaultBindingsForNewCommands();
    // Writes nothing when the record cannot be encoded (a number that is not finite).
    void save();

    std::shared_ptr<platform::UserDefaults> defaults_;
    std::shared_ptr<platform::LogSink> log_;
    std::unique_ptr<ApplicationWidthMemory> applicationWidths_;
    platform::Published<Preferences> preferences_;
};

}  // namespace ovra
