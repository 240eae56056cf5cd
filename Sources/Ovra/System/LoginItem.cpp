#include "Ovra/System/LoginItem.hpp"

#include "Ovra/System/EngineLog.hpp"

namespace ovra {

LoginItem::LoginItem(std::shared_ptr<platform::LoginAgentService> service) : service_(std::move(service)) {}

std::optional<std::string> LoginItem::setEnabled(bool enabled) {
    auto error = enabled ? service_->registerAgent() : service_->unregisterAgent();
    if (error) EngineLog::record("Could not change the login item: " + *error);
    return error;
}

bool LoginItem::isEnabled() const { return service_->isEnabled(); }

}  // namespace ovra
