#pragma once

#include <map>
#include <optional>
#include <vector>

#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/InsertionPosition.hpp"
#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// Every strip under its key, and for every window the key of the strip that holds it. This is
// the one place where a window moves between strips, so a window is never in two at once.
// Keys need equality and ordering; maps are ordered so that every walk over them is repeatable.
template <typename Key>
class StripRegistry {
public:
    // What a window left behind when it was removed.
    struct Departure {
        Key key;
        // The width rule of the column it left (not its accepted width or full-width flag).
        ColumnWidth width;
        // The active window of the column to the left of that one; none for the first column.
        std::optional<WindowIdentifier> predecessor;

        friend bool operator==(const Departure&, const Departure&) = default;
    };

    StripRegistry() = default;

    const std::map<Key, Strip>& stripsByKey() const { return stripsByKey_; }

    std::vector<Key> keys() const {
        std::vector<Key> result;
        for (const auto& entry : stripsByKey_) result.push_back(entry.first);
        return result;
    }

    std::vector<WindowIdentifier> windows() const {
        std::vector<WindowIdentifier> result;
        for (const auto& entry : keysByWindow_) result.push_back(entry.first);
        return result;
    }

    std::optional<Key> key(WindowIdentifier containing) const {
        const auto found = keysByWindow_.find(containing);
        if (found == keysByWindow_.end()) return std::nullopt;
        return found->second;
    }

    std::optional<Strip> strip(const Key& key) const {
        const auto found = stripsByKey_.find(key);
        if (found == stripsByKey_.end()) return std::nullopt;
        return found->second;
    }

    // Every window of the written strip belongs to it afterwards and to no other strip; strips
    // that lose a window this way stay registered, even when empty. Writing none removes the key.
    void setStrip(const Key& key, std::optional<Strip> strip) {
        std::vector<WindowIdentifier> previousWindows;
        if (const auto found = stripsByKey_.find(key); found != stripsByKey_.end()) {
            previousWindows = found->second.windows();
        }
        if (strip) {
            stripsByKey_.insert_or_assign(key, *strip);
        } else {
            stripsByKey_.erase(key);
        }
        for (const auto window : previousWindows) {
            const auto entry = keysByWindow_.find(window);
            if (entry != keysByWindow_.end() && entry->second == key) keysByWindow_.erase(entry);
        }
        if (!strip) return;
        for (const auto window : strip->windows()) {
            const auto entry = keysByWindow_.find(window);
            if (entry != keysByWindow_.end() && !(entry->second == key)) {
                const auto other = stripsByKey_.find(entry->second);
                if (other != stripsByKey_.end()) other->second.remove(window);
            }
            keysByWindow_.insert_or_assign(window, key);
        }
    }

    // The window leaves wherever it is and becomes a new one-window column under the key.
    void insert(WindowIdentifier window, const Key& into, InsertionPosition at, ColumnWidth width,
                bool focus) {
        remove(window);
        Strip target = strip(into).value_or(Strip());
        target.insert(window, at, width, focus);
        setStrip(into, std::move(target));
    }

    std::optional<Departure> remove(WindowIdentifier window) {
        const auto source = key(window);
        if (!source) return std::nullopt;
        auto current = strip(*source);
        if (!current) return std::nullopt;
        const auto location = current->location(window);
        if (!location) return std::nullopt;

        const auto& columns = current->columns;
        const auto columnIndex = static_cast<std::size_t>(location->columnIndex);
        Departure departure{*source, columns[columnIndex].width, std::nullopt};
        if (columnIndex > 0) departure.predecessor = columns[columnIndex - 1].activeWindow();

        current->remove(window);
        setStrip(*source, std::move(current));
        return departure;
    }

    // Moves the whole column holding the window, with all its attributes, into the strip under
    // the key. False, with nothing changed, when the window is not registered or already there.
    bool moveColumn(WindowIdentifier containing, const Key& to, InsertionPosition at, bool focus) {
        const auto sourceKey = key(containing);
        if (!sourceKey || *sourceKey == to) return false;
        auto source = strip(*sourceKey);
        if (!source) return false;
        auto column = source->removeColumn(containing);
        if (!column) return false;
        Strip target = strip(to).value_or(Strip());
        target.insert(std::move(*column), at, focus);
        setStrip(*sourceKey, std::move(source));
        setStrip(to, std::move(target));
        return true;
    }

    // Renames a window in place; a strip elsewhere that held the new identifier loses it.
    std::optional<Key> replace(WindowIdentifier window, WindowIdentifier replacement) {
        const auto holder = key(window);
        if (!holder) return std::nullopt;
        auto current = strip(*holder);
        if (!current || !current->replace(window, replacement)) return std::nullopt;
        setStrip(*holder, std::move(current));
        return holder;
    }

    // Answers the strip's windows in strip order (none when there was no strip).
    std::vector<WindowIdentifier> removeStrip(const Key& key) {
        const auto removed = strip(key);
        setStrip(key, std::nullopt);
        return removed ? removed->windows() : std::vector<WindowIdentifier>();
    }

    friend bool operator==(const StripRegistry&, const StripRegistry&) = default;

private:
    std::map<Key, Strip> stripsByKey_;
    // The exact inverse of the windows held in stripsByKey_.
    std::map<WindowIdentifier, Key> keysByWindow_;
};

}  // namespace ovra
