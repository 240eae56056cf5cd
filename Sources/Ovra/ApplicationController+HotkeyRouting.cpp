// Which key combinations are registered at any moment, and where a pressed one goes.
#include "Ovra/ApplicationController.hpp"

namespace ovra {

void ApplicationController::registerHotkeys() {
    if (*isRecordingShortcut_) {
        // The shortcuts pane takes the next combination, whatever it is.
        hotkeys_->unregisterAll();
        return;
    }
    auto bindings = store.preferences().commandBindings();
    if (engine_->isRunning || practiceStrip()) {
        hotkeys_->registerBindings(bindings);
        return;
    }
    // Stopped: every other shortcut stays free for the other applications.
    std::map<Command, std::vector<KeyCombination>> onlyToggle;
    if (auto toggle = bindings.find(Command::toggleManagement); toggle != bindings.end()) onlyToggle.insert(*toggle);
    hotkeys_->registerBindings(onlyToggle);
}

void ApplicationController::handleHotkey(const Command& command) {
    if (auto strip = practiceStrip()) {
        strip->perform(command);
        return;
    }
    if (hasPracticeStrip_) {
        // The strip went away without being cleared: while management is stopped every binding
        // would stay registered, so evaluate the registration afresh.
        hasPracticeStrip_ = false;
        registerHotkeys();
    }
    engine_->perform(command);
}

}  // namespace ovra
