#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ovra/ViewModels/GuidedStart/SetupActions.hpp"
#include "Platform/Accessibility.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/ScreenCaptureAccess.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

// The setup fixes as the running application performs them: the accessibility prompt, System
// Settings addresses opened by the desktop, and quitting applications found in the workspace.
class SystemSetupActions final : public SetupActions {
public:
    // Opens an address; openWithDefaultApplication when none is given.
    using AddressOpener = std::function<void(const std::string& address)>;
    // Asks one running application to quit.
    using ApplicationTerminator = std::function<void(std::int32_t processIdentifier)>;

    SystemSetupActions(std::shared_ptr<platform::Accessibility> accessibility,
                       std::shared_ptr<const platform::ScreenCaptureAccess> screenCapture,
                       std::shared_ptr<const platform::Workspace> workspace, ApplicationTerminator terminate,
                       std::shared_ptr<platform::LogSink> log, AddressOpener openAddress = nullptr);

    void promptForAccessibility() override;
    bool requestScreenCapture() override;
    void open(const std::string& address) override;
    void terminateApplications(const std::vector<std::string>& bundleIdentifiers) override;

    // The opener when none is given: the desktop's default application. An address it could
    // not open is logged, from the opener's own thread.
    static void openWithDefaultApplication(const std::string& address, std::shared_ptr<platform::LogSink> log);

private:
    std::shared_ptr<platform::Accessibility> accessibility_;
    std::shared_ptr<const platform::ScreenCaptureAccess> screenCapture_;
    std::shared_ptr<const platform::Workspace> workspace_;
    ApplicationTerminator terminate_;
    AddressOpener openAddress_;
};

}  // namespace ovra
