#pragma once

#include <functional>
#include <memory>

#include "Ovra/Engine/EngineServices.hpp"
#include "Ovra/System/SystemSetupCheck.hpp"
#include "Platform/DisplayConfiguration.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/GestureEventTap.hpp"
#include "Platform/HotKeyService.hpp"
#include "Platform/PointerEventTaps.hpp"
#include "Platform/ScreenCapture.hpp"
#include "Platform/SoftwareUpdater.hpp"
#include "Platform/UserDefaults.hpp"

namespace ovra {

// Everything of the system that the application controller builds on: the simulated desktop
// in the application and in tests alike, or fakes. Everything must outlive the controller.
struct ApplicationServices {
    EngineServices engine;
    // The application's own preference domain.
    std::shared_ptr<platform::UserDefaults> defaults;
    std::shared_ptr<platform::HotKeyService> hotKeys;
    std::shared_ptr<platform::EventTaps> eventTaps;
    // What the temporary display arrangement changes and watches.
    std::shared_ptr<platform::DisplayConfiguration> displayConfiguration;
    std::shared_ptr<platform::PointerEventTaps> pointerEventTaps;
    platform::DistributedNotificationCenter& notifications;
    // What the setup checks read besides the accessibility permission.
    std::shared_ptr<const platform::ScreenCaptureAccess> screenCapture;
    // The live thumbnails of the overview; no overview is shown without it.
    std::shared_ptr<platform::ScreenCapture> windowCapture;
    std::shared_ptr<platform::PreferenceDomains> preferenceDomains;
    // Makes the software updater with the delegate that chooses its channels.
    std::function<std::shared_ptr<platform::SoftwareUpdater>(std::weak_ptr<const platform::UpdaterDelegate>)>
        makeUpdater;
};

}  // namespace ovra
