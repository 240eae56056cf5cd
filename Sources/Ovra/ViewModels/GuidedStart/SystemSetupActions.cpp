#include "Ovra/ViewModels/GuidedStart/SystemSetupActions.hpp"

#include <algorithm>
#include <utility>

#include "Platform/DefaultApplication.hpp"

namespace ovra {

SystemSetupActions::SystemSetupActions(std::shared_ptr<platform::Accessibility> accessibility,
                                       std::shared_ptr<const platform::ScreenCaptureAccess> screenCapture,
                                       std::shared_ptr<const platform::Workspace> workspace,
                                       ApplicationTerminator terminate, std::shared_ptr<platform::LogSink> log,
                                       AddressOpener openAddress)
    : accessibility_(std::move(accessibility)),
      screenCapture_(std::move(screenCapture)),
      workspace_(std::move(workspace)),
      terminate_(std::move(terminate)),
      openAddress_(std::move(openAddress)) {
    if (!openAddress_) {
        openAddress_ = [log = std::move(log)](const std::string& address) { openWithDefaultApplication(address, log); };
    }
}

void SystemSetupActions::openWithDefaultApplication(const std::string& address, std::shared_ptr<platform::LogSink> log) {
    // The checks' addresses name the settings of another system, which nothing here may open:
    // the log says which one was not, as the button itself cannot.
    platform::DefaultApplication::open(address, [address, log = std::move(log)](int status) {
        if (status == 0) return;
        log->append("Could not open " + address + ": " +
                    (status < 0 ? std::string("the desktop's opener could not be started")
                                : "the desktop's opener ended with status " + std::to_string(status)));
    });
}

void SystemSetupActions::promptForAccessibility() {
    if (accessibility_) accessibility_->isProcessTrusted(true);
}

bool SystemSetupActions::requestScreenCapture() {
    // This system has no prompt of its own for it: the answer is the permission as it stands.
    return screenCapture_ && screenCapture_->preflight();
}

void SystemSetupActions::open(const std::string& address) {
    // Only an address goes to the opener: a path or an option-like text would be opened as a file.
    if (!isAddress(address)) return;
    openAddress_(address);
}

void SystemSetupActions::terminateApplications(const std::vector<std::string>& bundleIdentifiers) {
    if (!workspace_ || !terminate_ || bundleIdentifiers.empty()) return;
    for (const auto& application : workspace_->runningApplications()) {
        if (!application.bundleIdentifier) continue;
        if (std::find(bundleIdentifiers.begin(), bundleIdentifiers.end(), *application.bundleIdentifier) ==
            bundleIdentifiers.end())
            continue;
        terminate_(application.processIdentifier);
    }
}

}  // namespace ovra
