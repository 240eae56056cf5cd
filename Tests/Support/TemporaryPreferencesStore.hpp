#pragma once

#include <memory>

#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Support/DiscardedLog.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// A settings store on a user-defaults domain of its own in a temporary folder, logging to `log`.
class TemporaryPreferencesStore {
public:
    explicit TemporaryPreferencesStore(std::shared_ptr<platform::LogSink> log = discardedLog())
        : defaults_(platform::UserDefaults::open("com.tolvanix.Ovra", directory_.path())),
          store_(std::make_unique<PreferencesStore>(defaults_, std::move(log))) {}

    PreferencesStore& operator*() { return *store_; }
    PreferencesStore* operator->() { return store_.get(); }

    // Changes one setting, as a settings pane does.
    template <typename Change>
    void change(Change change) {
        Preferences preferences = store_->preferences();
        change(preferences);
        store_->setPreferences(std::move(preferences));
    }

private:
    TemporaryDirectory directory_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<PreferencesStore> store_;
};

}  // namespace ovra::test
