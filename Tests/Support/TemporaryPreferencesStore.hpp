#pragma once

#include <memory>
#include <type_traits>

#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::test {

// A settings store on a user-defaults domain of its own in a temporary folder.
class TemporaryPreferencesStore {
public:
    TemporaryPreferencesStore()
        : defaults_(platform::UserDefaults::open("com.tolvanix.Ovra", directory_.path())),
          store_(makeStore(defaults_)) {}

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
    // The store is being reshaped to load itself from its domain; this builds it either way
    // until that has landed everywhere.
    template <typename Store = PreferencesStore>
    static std::unique_ptr<Store> makeStore(const std::shared_ptr<platform::UserDefaults>& defaults) {
        if constexpr (std::is_constructible_v<Store, std::shared_ptr<platform::UserDefaults>>) {
            return std::make_unique<Store>(defaults);
        } else {
            return std::make_unique<Store>(defaults, std::make_unique<ApplicationWidthMemory>(defaults),
                                           Store::load(*defaults));
        }
    }

    TemporaryDirectory directory_;
    std::shared_ptr<platform::UserDefaults> defaults_;
    std::unique_ptr<PreferencesStore> store_;
};

}  // namespace ovra::test
