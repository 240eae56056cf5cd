#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/LoginAgentService.hpp"
#include "Platform/LogSink.hpp"

namespace ovra {

// Starts the application when the user logs in, on the user's request only.
class LoginItem {
public:
    LoginItem(std::shared_ptr<platform::LoginAgentService> service, std::shared_ptr<platform::LogSink> log);

    // Registers or unregisters the login agent. A change the system refuses is logged and
    // its error returned, so the settings pane can show it; none on success.
    std::optional<std::string> setEnabled(bool enabled);
    bool isEnabled() const;

private:
    std::shared_ptr<platform::LoginAgentService> service_;
    std::shared_ptr<platform::LogSink> log_;
};

}  // namespace ovra
