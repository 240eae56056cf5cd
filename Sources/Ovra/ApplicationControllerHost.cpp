/*
 * Turns the raw strip pointer and the recording flag into the handles the controller expects, and
 * ignores a repeated value.
 */
#include "Ovra/ApplicationControllerHost.hpp"

namespace ovra {

ApplicationControllerHost::~ApplicationControllerHost() {
    if (practice_) setPracticeStrip(nullptr);
    // Ending the recording gives the hot keys back.
    recording_.reset();
}

void ApplicationControllerHost::setPracticeStrip(PracticeStrip* practice) {
    if (practice == practice_.get()) return;
    if (practice) {
        // The empty deleter leaves the strip with its owner. Resetting this handle makes the
        // controller's weak pointer expire.
        practice_ = std::shared_ptr<PracticeStrip>(practice, [](PracticeStrip*) {});
    } else {
        practice_.reset();
    }
    controller_.setPracticeStrip(practice_);
}

void ApplicationControllerHost::setRecordingShortcut(bool isRecording) {
    if (isRecording) {
        // A repeated true keeps the token already held.
        if (!recording_) recording_ = controller_.beginShortcutRecording();
    } else {
        recording_.reset();
    }
}

}  // namespace ovra
