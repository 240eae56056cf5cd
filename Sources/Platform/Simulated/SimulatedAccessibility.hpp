#pragma once

#include <memory>
#include <optional>

#include "Platform/Accessibility.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// The accessibility interface of the simulated desktop. A call first waits as long as the
// application takes to answer (outside the lock), then answers from the state as it is then.
class SimulatedAccessibility final : public platform::Accessibility {
public:
    explicit SimulatedAccessibility(std::shared_ptr<DesktopState> state);

    platform::AXUIElement applicationElement(std::int32_t processIdentifier) override;
    platform::AXUIElement systemWideElement() override;
    bool isProcessTrusted(bool prompt) override;
    double messagingTimeout() const override;
    void setMessagingTimeout(double seconds) override;
    platform::AXObserverCreation createObserver(std::int32_t processIdentifier,
                                                platform::AXObserverCallback callback) override;

    platform::AXAttributeReply copyAttributeValue(const platform::AXUIElement& element,
                                                  const std::string& attribute) override;
    platform::AXMultipleAttributeReply copyMultipleAttributeValues(const platform::AXUIElement& element,
                                                                   const std::vector<std::string>& attributes,
                                                                   platform::AXCopyOptions options) override;
    platform::AXError setAttributeValue(const platform::AXUIElement& element, const std::string& attribute,
                                        const platform::AXValue& value) override;
    platform::AXSettableReply isAttributeSettable(const platform::AXUIElement& element,
                                                  const std::string& attribute) override;
    platform::AXError performAction(const platform::AXUIElement& element, const std::string& action) override;
    platform::AXElementReply copyElementAtPosition(const platform::AXUIElement& element, Point point) override;

    // Lets the call reach the application: refuses it (not trusted, element gone), or waits
    // for the application and reports a timeout. None when the application answers now.
    static std::optional<platform::AXError> admit(DesktopState& state, const platform::AXUIElement& element,
                                                  RequestKind kind, std::vector<std::string> names,
                                                  std::optional<platform::AXValue> value, bool recorded = true);

private:
    std::shared_ptr<DesktopState> state_;
};

}  // namespace ovra::sim
