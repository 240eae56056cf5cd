#pragma once

#include <optional>
#include <string>

namespace ovra::platform {

// The system's service that starts this application when the user logs in.
class LoginAgentService {
public:
    virtual ~LoginAgentService() = default;
    // None on success, else the error's description.
    virtual std::optional<std::string> registerAgent() = 0;
    virtual std::optional<std::string> unregisterAgent() = 0;
    virtual bool isEnabled() const = 0;
};

}  // namespace ovra::platform
