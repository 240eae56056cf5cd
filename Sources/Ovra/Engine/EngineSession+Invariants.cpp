/*
 * Checks a session's bookkeeping for contradictions and describes each one as an English sentence,
 * changing nothing in the session. The identifiers of closing windows are gathered from the
 * vacancies first, because the later checks accept them as a second way to have a place. After
 * that come the window table, its lookups, the strips and finally the focus. The helpers name
 * things in lower case so that a name fits mid-sentence, and a capital is added where it leads.
 */
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Ovra/Engine/EngineSession.hpp"

namespace ovra {

namespace {

std::string stripName(const StripKey& key) {
    return "the strip of display " + key.displayUUID + ", Space " + std::to_string(key.space) + ", workspace " +
           std::to_string(key.workspace);
}

std::string windowName(WindowIdentifier window) { return "the window " + window.description(); }

// Leading capital for a sentence that starts with a name.
std::string sentence(std::string text) {
    // Only an ASCII lower-case letter changes: "the strip of" becomes "The strip of", while empty
    // text and text that already starts with a capital pass through.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

std::vector<std::string> EngineSession::violatedInvariants(const std::set<std::string>& connectedDisplays,
                                                           const std::vector<Vacancy>& vacancies) const {
    std::vector<std::string> violations;
    std::set<WindowIdentifier> closing;
    for (const auto& vacancy : vacancies) {
        if (!vacancy.window) continue;
        closing.insert(vacancy.window->identifier);
        const auto managed = windows_.find(vacancy.window->identifier);
        // Records are compared, not just identifiers: a new record managed under the identifier of
        // a closing window is accepted.
        if (managed != windows_.end() && managed->second == vacancy.window) {
            violations.push_back(sentence(windowName(vacancy.window->identifier)) +
                                 " left a vacancy but is still managed.");
        }
    }
    const auto hasPlace = [&](WindowIdentifier window) { return windows_.count(window) || closing.count(window); };

    std::map<std::uint32_t, WindowIdentifier> numbers;
    for (const auto& [identifier, window] : windows_) {
        if (!window || window->identifier != identifier) {
            violations.push_back("The window table holds another record under " + windowName(identifier) + ".");
            continue;
        }
        if (!window->windowNumber) continue;
        // The first holder of a number stays in the map, so when three windows share one, the
        // second and the third are each reported against the first.
        const auto [holder, isFirst] = numbers.try_emplace(*window->windowNumber, identifier);
        if (!isFirst) {
            violations.push_back(sentence(windowName(holder->second)) + " and " + windowName(identifier) +
                                 " share the window number " + std::to_string(*window->windowNumber) + ".");
        }
    }
    if (!lookupsMatchWindows()) {
        violations.push_back("The lookups by element and by process disagree with the window table.");
    }

    // The strips word their own violations with the same strip names, and need only the capital.
    for (const auto& violation : strips.violatedInvariants(stripName)) violations.push_back(sentence(violation));
    for (const auto& [key, strip] : strips.stripsByKey()) {
        if (!connectedDisplays.count(key.displayUUID)) {
            violations.push_back(sentence(stripName(key)) + " lies on a display that is not connected.");
        }
        for (const auto identifier : strip.windows()) {
            const auto managed = windows_.find(identifier);
            if (managed == windows_.end()) {
                if (!closing.count(identifier)) {
                    violations.push_back(sentence(stripName(key)) + " holds " + windowName(identifier) +
                                         ", which is neither managed nor closing.");
                }
                // A closing window has no record left to examine, so the checks below are for
                // managed windows.
                continue;
            }
            const ManagedWindow& window = *managed->second;
            if (window.isBackgroundTab) {
                violations.push_back(sentence(windowName(identifier)) + " is tiled and a background tab.");
            }
            // A window being restored may already stand in its strip while it still counts as
            // minimised.
            const bool isRestoring = window.transition && window.transition->kind == WindowTransition::restoring;
            if (window.isMinimized && !isRestoring) {
                violations.push_back(sentence(windowName(identifier)) + " is tiled and minimised.");
            }
        }
    }

    if (focus.focusedWindow && !hasPlace(*focus.focusedWindow)) {
        violations.push_back("The focus names " + windowName(*focus.focusedWindow) +
                             ", which is neither managed nor closing.");
    }
    return violations;
}

}  // namespace ovra
