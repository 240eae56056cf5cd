#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/SoftwareUpdater.hpp"

namespace ovra::sim {

// An updater that checks nothing but records each check and the channels its delegate
// allowed for it.
class SimulatedSoftwareUpdater final : public platform::SoftwareUpdater {
public:
    struct Check {
        bool isInteractive = false;
        std::set<std::string> allowedChannels;
        friend bool operator==(const Check&, const Check&) = default;
    };

    // The delegate is held weakly, as the framework holds its delegate.
    explicit SimulatedSoftwareUpdater(std::weak_ptr<const platform::UpdaterDelegate> delegate);

    void checkForUpdatesInBackground() override;
    void checkForUpdates() override;

    const std::vector<Check>& checks() const { return checks_; }

private:
    void check(bool interactive);

    std::weak_ptr<const platform::UpdaterDelegate> delegate_;
    std::vector<Check> checks_;
};

}  // namespace ovra::sim
