#pragma once

#include <functional>
#include <utility>

#include "Ovra/Preferences/PreferencesStore.hpp"

namespace ovra {

// A pane's view of the settings store: keeps the value last published (the store hands out the
// new value before it stores it, so a redraw during the delivery must not read the store) and
// writes a changed copy of the store's value, which publishes and saves it.
class ObservedPreferences {
public:
    explicit ObservedPreferences(PreferencesStore& store) : store_(store) {
        subscription_ = store_.preferencesPublisher().sink([this](const Preferences& value) {
            current_ = value;
            if (onChange) onChange();
        });
    }
    ObservedPreferences(const ObservedPreferences&) = delete;
    ObservedPreferences& operator=(const ObservedPreferences&) = delete;

    const Preferences& current() const { return current_; }
    PreferencesStore& store() { return store_; }

    // One assignment of the store's value with the change applied.
    template <typename Change>
    void change(Change&& apply) {
        Preferences preferences = store_.preferences();
        std::forward<Change>(apply)(preferences);
        store_.setPreferences(std::move(preferences));
    }

    // Runs after every publication, with `current()` already updated.
    std::function<void()> onChange;

private:
    PreferencesStore& store_;
    Preferences current_;
    platform::Subscription subscription_;
};

}  // namespace ovra
