/*
 * Keeps the latest presentations in a bounded list and counts every call. With 64 kept, the 65th
 * pushes out the oldest, so the count can exceed the list's size until `clear` resets both.
 */
#include "Ovra/Engine/RecordingOverlayCoordinator.hpp"

namespace ovra {

void RecordingOverlayCoordinator::present(const OverlayPresentation& presentation, const Preferences&) {
    if (presented_.size() >= keptPresentations) presented_.erase(presented_.begin());
    presented_.push_back(presentation);
    ++presentationCount_;
}

void RecordingOverlayCoordinator::hideAll() { ++hideAllCount_; }

const OverlayPresentation* RecordingOverlayCoordinator::last() const {
    return presented_.empty() ? nullptr : &presented_.back();
}

void RecordingOverlayCoordinator::clear() {
    presented_.clear();
    presentationCount_ = 0;
    hideAllCount_ = 0;
}

}  // namespace ovra
