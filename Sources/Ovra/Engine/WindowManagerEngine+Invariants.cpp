/*
 * Collects broken rules as readable sentences, first from the session, the spaces and displays,
 * and the floating windows, each of which checks its own state. It then walks all strips for two
 * rules that need several of these together: a tiled window must not float, and its display must
 * be under management. An empty list means that no check failed.
 */
#include <set>
#include <string>
#include <vector>

#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

std::vector<std::string> WindowManagerEngine::violatedInvariants() const {
    std::set<std::string> connected;
    for (const auto& display : displays()) connected.insert(display.uuid);
    auto violations = session->violatedInvariants(connected, stripMembership_.vacancies());
    for (auto& violation : spacesAndDisplays_.violatedInvariants()) violations.push_back(std::move(violation));
    for (auto& violation : floatingWindows_.violatedInvariants()) violations.push_back(std::move(violation));
    for (const auto& [key, strip] : session->strips.stripsByKey()) {
        const bool isDisabled = isDisplayDisabled(key.displayUUID);
        for (const auto identifier : strip.windows()) {
            const auto window = managedWindow(identifier);
            // An identifier without a managed window has no floating state to test, so it is
            // passed over.
            if (!window) continue;
            if (isFloating(*window)) {
                violations.push_back("The window " + identifier.description() + " is tiled and floating.");
            }
            if (isDisabled) {
                violations.push_back("The window " + identifier.description() +
                                     " is tiled on a display whose management is off.");
            }
        }
    }
    return violations;
}

}  // namespace ovra
