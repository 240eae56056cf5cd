#pragma once

#include <memory>

#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// A settings store on a user-defaults domain of its own in a temporary folder.
class TemporaryPreferencesStore {
public:
    explicit TemporaryPreferencesStore(Preferences preferences = {})
        : defaults_(platform::UserDefaults::open("com.tolvanix.Ovra", directory_.path())),
          store_(defaults_, std::make_unique<ApplicationWidthMemory>(defaults_), std::move(preferences)) {}

    PreferencesStore& operator*() { return store_; }
    PreferencesStore* operator->() { return &store_; }

    // Changes one setting, as a settings pane does.
    template <typename Change>
    void change(Change change) {
        Preferences preferences = store_.preferences();
        change(preferences);
        store_.setPreferences(std::move(preferences));
    }

private:
    TemporaryDirectory directory_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    PreferencesStore store_;
};

}  // namespace ovra::test
