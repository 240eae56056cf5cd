#pragma once

#include <memory>
#include <string_view>

#include "Ovra/Preferences/ApplicationWidthMemory.hpp"
#include "Ovra/Preferences/Preferences.hpp"
#include "Platform/Published.hpp"
#include "Platform/UserDefaults.hpp"

namespace ovra {

// Owns the settings of the running application: publishes every assignment and writes a
// changed value to the user defaults at once (key "preferences", the record's JSON as data).
// Main thread only.
//
// Built at launch in this order:
//     auto widths = std::make_unique<ApplicationWidthMemory>(defaults);
//     PreferencesStore store(defaults, std::move(widths), PreferencesStore::load(*defaults));
//     store.addDefaultBindingsForNewCommands();
class PreferencesStore {
public:
    static constexpr const char* defaultsKey = "preferences";

    PreferencesStore(std::shared_ptr<platform::UserDefaults> defaults,
                     std::unique_ptr<ApplicationWidthMemory> applicationWidths, Preferences preferences);
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // The stored settings, read key by key so that an unreadable setting keeps its default;
    // the defaults when nothing (or something other than data) is stored.
    static Preferences load(const platform::UserDefaults& defaults);
    // Tolerant decoding of stored JSON: data that is not a JSON object gives the defaults; each
    // stored key either survives whole or keeps its default, and every key that falls back is
    // named in the engine log, in ascending key order.
    static Preferences preferencesFrom(std::string_view data);

    const Preferences& preferences() const { return preferences_.value(); }
    // Publishes the value to every observer, then saves it when it differs from the previous.
    void setPreferences(Preferences preferences);
    // Delivers the current value on subscription, then every assignment.
    platform::Publisher<Preferences> preferencesPublisher() const { return preferences_.publisher(); }

    ApplicationWidthMemory& applicationWidths() { return *applicationWidths_; }
    const ApplicationWidthMemory& applicationWidths() const { return *applicationWidths_; }

    // Gives every command whose identifier has no key in `bindings` its built-in combinations,
    // one assignment per command. A key with an empty list stays empty: the user removed them.
    void addDefaultBindingsForNewCommands();
    // Replaces all bindings by the built-in ones, in one assignment.
    void restoreDefaultBindings();

private:
    // Writes nothing when the record cannot be encoded (a number that is not finite).
    void save();

    std::shared_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<ApplicationWidthMemory> applicationWidths_;
    platform::Published<Preferences> preferences_;
};

}  // namespace ovra
