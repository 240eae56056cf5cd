#pragma once

#include <cstddef>
#include <vector>

#include "Ovra/Engine/OverlayCoordinating.hpp"

namespace ovra {

// Overlays that show nothing and remember what they were asked to show: the engine's overlays
// until the panels exist, and what tests read.
class RecordingOverlayCoordinator final : public OverlayCoordinating {
public:
    void present(const OverlayPresentation& presentation, const Preferences& preferences) override;
    void hideAll() override;

    // Only the latest presentations are kept, so a long-running engine does not grow.
    static constexpr std::size_t keptPresentations = 64;

    const std::vector<OverlayPresentation>& presented() const { return presented_; }
    // The number of presentations ever handed over, and of calls to hide everything.
    std::size_t presentationCount() const { return presentationCount_; }
    std::size_t hideAllCount() const { return hideAllCount_; }
    // The latest presentation; none before the first.
    const OverlayPresentation* last() const;
    void clear();

private:
    std::vector<OverlayPresentation> presented_;
    std::size_t presentationCount_ = 0;
    std::size_t hideAllCount_ = 0;
};

}  // namespace ovra
