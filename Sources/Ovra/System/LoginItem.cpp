/*
 * Passes each request straight to the login agent service and keeps no state of its own, so
 * isEnabled gives the service's present answer, also after a refused change.
 */
#include "Ovra/System/LoginItem.hpp"

namespace ovra {

LoginItem::LoginItem(std::shared_ptr<platform::LoginAgentService> service, std::shared_ptr<platform::LogSink> log)
    : service_(std::move(service)), log_(std::move(log)) {}

std::optional<std::string> LoginItem::setEnabled(bool enabled) {
    auto error = enabled ? service_->registerAgent() : service_->unregisterAgent();
    if (error) log_->append("Could not change the login item: " + *error);
    return error;
}

bool LoginItem::isEnabled() const { return service_->isEnabled(); }

}  // namespace ovra
