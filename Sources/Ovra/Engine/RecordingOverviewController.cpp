/*
 * Records each presentation shown and counts a hide only when it ends a visible spell.
 */
#include "Ovra/Engine/RecordingOverviewController.hpp"

namespace ovra {

void RecordingOverviewController::show(const OverviewPresentation& presentation) {
    shown_.push_back(presentation);
    isVisible_ = true;
}

void RecordingOverviewController::hide() {
    if (!isVisible_) return;
    isVisible_ = false;
    ++hideCount_;
}

}  // namespace ovra
