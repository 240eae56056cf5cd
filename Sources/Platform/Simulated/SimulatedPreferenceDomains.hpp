#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Platform/PreferenceDomains.hpp"

namespace ovra::sim {

// Other applications' preference domains on the simulated desktop. What they store reaches
// a reader once it synchronises the domain (or reads it for the first time); observers hear
// of every change at once, on the writer's thread. Safe from any thread.
class SimulatedPreferenceDomains final : public platform::PreferenceDomains {
public:
    SimulatedPreferenceDomains();
    ~SimulatedPreferenceDomains() override;

    std::optional<platform::PreferenceValue> value(const std::string& domain, const std::string& key) override;
    void synchronize(const std::string& domain) override;
    std::optional<platform::Subscription> observe(const std::string& domain, const std::string& key,
                                                  std::function<void()> handler) override;

    // Another application stores the value, or removes it with none.
    void write(const std::string& domain, const std::string& key, std::optional<platform::PreferenceValue> value);
    // The domain cannot be opened for observation (its values can still be read).
    void setUnobservable(const std::string& domain, bool unobservable);
    std::size_t synchronizeCount(const std::string& domain) const;
    std::size_t observerCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace ovra::sim
