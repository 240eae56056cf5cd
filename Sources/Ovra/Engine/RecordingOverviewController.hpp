#pragma once

#include <cstddef>
#include <vector>

#include "Ovra/Engine/OverviewControlling.hpp"

namespace ovra {

// An overview that shows nothing and remembers what it was asked to show: the engine's
// overview until the panel is handed in, and what tests read. Visible from a show to a hide.
class RecordingOverviewController final : public OverviewControlling {
public:
    void show(const OverviewPresentation& presentation) override;
    void hide() override;
    bool isVisible() const override { return isVisible_; }

    const std::vector<OverviewPresentation>& shown() const { return shown_; }
    // Calls of `hide` while visible.
    std::size_t hideCount() const { return hideCount_; }

private:
    std::vector<OverviewPresentation> shown_;
    std::size_t hideCount_ = 0;
    bool isVisible_ = false;
};

}  // namespace ovra
