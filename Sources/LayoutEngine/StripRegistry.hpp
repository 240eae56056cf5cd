#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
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

    const std::map<Key, Strip>& stripsByKey() const {
        placePendingColumns();
        return stripsByKey_;
    }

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

    // The stored strip itself, or none when there is no strip under the key. The pointer stays
    // valid until that strip is removed; writes and edits, under this key or another, never move
    // it.
    const Strip* find(const Key& key) const {
        placePendingColumns();
        const auto found = stripsByKey_.find(key);
        return found == stripsByKey_.end() ? nullptr : &found->second;
    }

    // Calls `change(Strip&)` on the stored strip in place and answers what it answers (whether
    // it changed anything); false, with nothing called, when there is no strip under the key.
    // Afterwards the strip's windows belong to it and to no other strip, as after `setStrip`;
    // the index is only walked again when the edit changed the strip's windows or their order.
    // The edit must not call the registry.
    template <typename Edit>
    bool edit(const Key& key, Edit&& change) {
        placePendingColumns();
        const auto found = stripsByKey_.find(key);
        if (found == stripsByKey_.end()) return false;
        collectWindows(found->second, previousWindows_);
        const bool changed = std::forward<Edit>(change)(found->second);
        reindex(key, found->second);
        return changed;
    }

    // Every window of the written strip belongs to it afterwards and to no other strip; strips
    // that lose a window this way stay registered, even when empty. `removeStrip` removes a key.
    void setStrip(const Key& key, Strip strip) {
        placePendingColumns();
        auto found = stripsByKey_.find(key);
        if (found == stripsByKey_.end()) {
            previousWindows_.clear();
            found = stripsByKey_.emplace(key, std::move(strip)).first;
        } else {
            collectWindows(found->second, previousWindows_);
            found->second = std::move(strip);
        }
        reindex(key, found->second);
    }

    // Admitting many windows at once puts each right of the focused column, which would shift
    // every column right of it once a window: n² steps for n windows. Between these two calls
    // such a run of columns waits and enters its strip in one go, before anything reads or
    // changes the registry; the strips come out exactly as one insert at a time makes them.
    // A strip pointer or map reference held across an insert shows the run only once the
    // registry has been called again.
    void startBatchingInsertions() { batchesInsertions_ = true; }
    void finishBatchingInsertions() {
        placePendingColumns();
        batchesInsertions_ = false;
    }

    // The window leaves wherever it is and becomes a new one-window column under the key.
    void insert(WindowIdentifier window, const Key& into, InsertionPosition at, ColumnWidth width,
                Focusing focusing) {
        remove(window);
        Column column(window, width, false, ColumnPresentation::stacked);
        keysByWindow_.insert_or_assign(window, into);
        if (batchesInsertions_ && focusing == Focusing::keepsFocus && at == InsertionPosition::afterFocusedColumn()) {
            if (pendingColumns_ && pendingColumns_->key == into) {
                pendingColumns_->columns.push_back(std::move(column));
                return;
            }
            placePendingColumns();
            Strip& target = stripsByKey_.try_emplace(into).first->second;
            // Only then does the place stay the same for the whole run: the focused column is
            // left of it and keeps its index.
            if (target.focusedColumnIndex >= 0 && target.focusedColumnIndex < target.count()) {
                pendingColumns_ = PendingColumns{into, target.focusedColumnIndex + 1, {}};
                pendingColumns_->columns.push_back(std::move(column));
                return;
            }
        }
        placePendingColumns();
        // Just removed, so no strip holds it: the target need not search its columns for it,
        // which would make admitting n windows take n² steps.
        stripsByKey_.try_emplace(into).first->second.insert(std::move(column), at, focusing);
    }

    std::optional<Departure> remove(WindowIdentifier window) {
        const auto source = key(window);
        if (!source) return std::nullopt;
        placePendingColumns();
        const auto found = stripsByKey_.find(*source);
        if (found == stripsByKey_.end()) return std::nullopt;
        Strip& current = found->second;
        const auto location = current.location(window);
        if (!location) return std::nullopt;

        const auto& columns = current.columns;
        const auto columnIndex = static_cast<std::size_t>(location->columnIndex);
        Departure departure{*source, columns[columnIndex].width, std::nullopt};
        if (columnIndex > 0) departure.predecessor = columns[columnIndex - 1].activeWindow();

        current.remove(window);
        keysByWindow_.erase(window);
        return departure;
    }

    // Moves the whole column holding the window, with all its attributes, into the strip under
    // the key. False, with nothing changed, when the window is not registered or already there.
    bool moveColumn(WindowIdentifier containing, const Key& to, InsertionPosition at, Focusing focusing) {
        const auto sourceKey = key(containing);
        if (!sourceKey || *sourceKey == to) return false;
        placePendingColumns();
        const auto source = stripsByKey_.find(*sourceKey);
        if (source == stripsByKey_.end()) return false;
        auto column = source->second.removeColumn(containing);
        if (!column) return false;
        for (const auto window : column->windows) keysByWindow_.insert_or_assign(window, to);
        // Map nodes stay put, so the source entry is untouched by adding the target.
        stripsByKey_.try_emplace(to).first->second.insert(std::move(*column), at, focusing);
        return true;
    }

    // Renames a window in place; a strip elsewhere that held the new identifier loses it.
    std::optional<Key> replace(WindowIdentifier window, WindowIdentifier replacement) {
        const auto holder = key(window);
        if (!holder) return std::nullopt;
        placePendingColumns();
        const auto found = stripsByKey_.find(*holder);
        if (found == stripsByKey_.end() || !found->second.replace(window, replacement)) {
            return std::nullopt;
        }
        keysByWindow_.erase(window);
        claim(replacement, *holder);
        return holder;
    }

    // Answers the strip's windows in strip order (none when there was no strip).
    std::vector<WindowIdentifier> removeStrip(const Key& key) {
        placePendingColumns();
        auto node = stripsByKey_.extract(key);
        if (node.empty()) return {};
        std::vector<WindowIdentifier> removed;
        collectWindows(node.mapped(), removed);
        for (const auto window : removed) {
            const auto entry = keysByWindow_.find(window);
            if (entry != keysByWindow_.end() && entry->second == key) keysByWindow_.erase(entry);
        }
        return removed;
    }

    // One sentence for every invariant broken: those of each strip, prefixed with the strip's
    // name, and the index from window to key the exact inverse of the strips. `name` tells a
    // key in words; without it strips are named by their place in key order.
    std::vector<std::string> violatedInvariants(const std::function<std::string(const Key&)>& name = {}) const {
        placePendingColumns();
        std::vector<std::string> violations;
        std::map<WindowIdentifier, std::string> holders;
        int place = 0;
        for (const auto& [key, strip] : stripsByKey_) {
            const std::string stripName = name ? name(key) : "strip " + std::to_string(place);
            ++place;
            for (const auto& violation : strip.violatedInvariants()) {
                violations.push_back("In " + stripName + ": " + violation);
            }
            for (const auto window : strip.windows()) {
                const auto [holder, isFirst] = holders.try_emplace(window, stripName);
                if (!isFirst && holder->second != stripName) {
                    violations.push_back("The window " + window.description() + " is in " + holder->second +
                                         " and in " + stripName + ".");
                }
                const auto entry = keysByWindow_.find(window);
                if (entry == keysByWindow_.end()) {
                    violations.push_back("The window " + window.description() + " of " + stripName +
                                         " has no entry in the index.");
                } else if (!(entry->second == key)) {
                    violations.push_back("The window " + window.description() + " of " + stripName +
                                         " is indexed under another strip.");
                }
            }
        }
        for (const auto& [window, key] : keysByWindow_) {
            if (holders.count(window)) continue;
            violations.push_back("The index names a strip for the window " + window.description() +
                                 ", which no strip holds.");
        }
        return violations;
    }

    // Equal when they hold the same strips (the index follows from them).
    friend bool operator==(const StripRegistry& a, const StripRegistry& b) {
        a.placePendingColumns();
        b.placePendingColumns();
        return a.stripsByKey_ == b.stripsByKey_ && a.keysByWindow_ == b.keysByWindow_;
    }

private:
    // One-window columns inserted one after another right of the focused column of one strip,
    // oldest first; each went in left of those before it.
    struct PendingColumns {
        Key key;
        int index = 0;
        std::vector<Column> columns;
    };

    // Waiting columns are not a change anyone can see, so readers may place them.
    void placePendingColumns() const {
        if (!pendingColumns_) return;
        auto& columns = stripsByKey_.find(pendingColumns_->key)->second.columns;
        auto& pending = pendingColumns_->columns;
        columns.insert(columns.begin() + pendingColumns_->index, std::make_move_iterator(pending.rbegin()),
                       std::make_move_iterator(pending.rend()));
        pendingColumns_.reset();
    }

    static void collectWindows(const Strip& strip, std::vector<WindowIdentifier>& into) {
        into.clear();
        for (const Column& column : strip.columns) {
            into.insert(into.end(), column.windows.begin(), column.windows.end());
        }
    }

    // The window is now held under the key: a strip elsewhere that held it loses it.
    void claim(WindowIdentifier window, const Key& key) {
        const auto entry = keysByWindow_.find(window);
        if (entry == keysByWindow_.end()) {
            keysByWindow_.emplace(window, key);
            return;
        }
        if (entry->second == key) return;
        if (const auto other = stripsByKey_.find(entry->second); other != stripsByKey_.end()) {
            other->second.remove(window);
        }
        entry->second = key;
    }

    // Brings the index in line with the strip now stored under the key, whose windows were
    // `previousWindows_` before. Nothing to do when it holds the same windows in the same order.
    void reindex(const Key& key, const Strip& strip) {
        collectWindows(strip, currentWindows_);
        if (currentWindows_ == previousWindows_) return;
        std::sort(currentWindows_.begin(), currentWindows_.end());
        for (const auto window : previousWindows_) {
            if (std::binary_search(currentWindows_.begin(), currentWindows_.end(), window)) continue;
            const auto entry = keysByWindow_.find(window);
            if (entry != keysByWindow_.end() && entry->second == key) keysByWindow_.erase(entry);
        }
        // Claimed in strip order, as a write takes them.
        for (const Column& column : strip.columns) {
            for (const auto window : column.windows) claim(window, key);
        }
    }

    mutable std::map<Key, Strip> stripsByKey_;
    mutable std::optional<PendingColumns> pendingColumns_;
    bool batchesInsertions_ = false;
    // The exact inverse of the windows held in stripsByKey_.
    std::map<WindowIdentifier, Key> keysByWindow_;
    // Scratch lists kept between edits so that an edit at frame rate allocates nothing.
    std::vector<WindowIdentifier> previousWindows_;
    std::vector<WindowIdentifier> currentWindows_;
};

}  // namespace ovra
