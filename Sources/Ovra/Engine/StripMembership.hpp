#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Ovra/Accessibility/AccessibilityElement.hpp"
#include "Ovra/Accessibility/WindowState.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Ovra/Engine/Vacancy.hpp"

namespace ovra {

class WindowManagerEngine;

// Whether a managed window stands in a strip, and the places closed windows hold for a moment
// (vacancies) so that a replacement can take them. Main thread only.
class StripMembership {
public:
    // How long a closed tiled window's place is held, and how near a replacement's frame must be.
    static constexpr double vacancyGracePeriod = 0.15;
    static constexpr double vacancyFrameTolerance = 2.0;
    // A window on screen outside its strip's Space follows to the active one after this long.
    static constexpr double followToActiveSpaceDelay = 1.5;

    explicit StripMembership(WindowManagerEngine& engine);
    StripMembership(const StripMembership&) = delete;
    StripMembership& operator=(const StripMembership&) = delete;

    bool belongsInStrip(ManagedWindow& window, const std::optional<WindowState>& state);
    // True when the strips changed; the caller lays out.
    bool updateMembership(ManagedWindow& window, const std::optional<WindowState>& state);
    std::optional<StripKey> activeStripKey(const ManagedWindow& window, const std::optional<WindowState>& state) const;
    void removeFromStrip(ManagedWindow& window);
    void unregister(ManagedWindow& window);
    bool fillsVacancy(const AccessibilityElement& element, std::int32_t processIdentifier) const;
    bool followWindowToActiveSpace(ManagedWindow& window, const std::set<std::uint32_t>& onScreen,
                                   const std::optional<WindowState>& state);
    bool isApplicationInTransition(std::int32_t processIdentifier) const;

    // Oldest first.
    const std::vector<Vacancy>& vacancies() const { return vacancies_; }
    // Removes the oldest vacancy of the process at that frame whose strip is still there, and
    // answers its closed window; vacancies on the way whose strip has gone are dropped.
    std::shared_ptr<ManagedWindow> takeVacancy(std::int32_t processIdentifier, const Rect& frame);
    // While set (the first steps of a start), membership puts no window into a strip.
    bool defersInsertion() const { return defersInsertion_; }
    void setDefersInsertion(bool defers) { defersInsertion_ = defers; }
    // Drops the vacancies: as freshly built.
    void end();

private:
    std::optional<Rect> frameOf(const ManagedWindow& window, const std::optional<WindowState>& state) const;
    const Vacancy* vacancyLeftBy(const ManagedWindow& window) const;
    void resolveVacancy(std::shared_ptr<ManagedWindow> closed);

    WindowManagerEngine& engine_;
    std::vector<Vacancy> vacancies_;
    bool defersInsertion_ = false;
};

}  // namespace ovra
