#pragma once

#include <memory>

#include "Ovra/ApplicationController.hpp"
#include "Ovra/ViewModels/GuidedStart/PracticeStripHost.hpp"
#include "Ovra/ViewModels/Settings/ShortcutRecordingHost.hpp"

namespace ovra {

// The controller as the guided start and the shortcuts pane see it: the lesson's practice
// strip and the recording flag go to the controller. Whatever is still set when this host goes
// away is cleared, so the hot keys never stay with a strip or a recorder that is gone.
class ApplicationControllerHost final : public PracticeStripHost, public ShortcutRecordingHost {
public:
    // The controller must outlive the host.
    explicit ApplicationControllerHost(ApplicationController& controller) : controller_(controller) {}
    ~ApplicationControllerHost() override;
    ApplicationControllerHost(const ApplicationControllerHost&) = delete;
    ApplicationControllerHost& operator=(const ApplicationControllerHost&) = delete;

    // ---- PracticeStripHost ----
    // The guided start owns the strip; the controller gets a handle that never deletes it and
    // lives only while the strip is set.
    void setPracticeStrip(PracticeStrip* practice) override;
    void registerHotkeys() override { controller_.registerHotkeys(); }

    // ---- ShortcutRecordingHost ----
    void setRecordingShortcut(bool isRecording) override;

private:
    ApplicationController& controller_;
    std::shared_ptr<PracticeStrip> practice_;
    std::unique_ptr<ApplicationController::ShortcutRecording> recording_;
};

}  // namespace ovra
