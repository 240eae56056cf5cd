#pragma once

#include <set>
#include <string>

namespace ovra::platform {

class SoftwareUpdater;

// Decides which release channels the updater may offer, asked before every check.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // The channel names allowed besides the default one; empty for stable releases only.
    virtual std::set<std::string> allowedChannels(const SoftwareUpdater& updater) const = 0;
};

// The software-update framework's updater: feed, signatures, download, installation and its
// own windows are its business. Main thread only.
class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;
    // A check without any window unless an update is found.
    virtual void checkForUpdatesInBackground() = 0;
    // The user's "Check for Updates…".
    virtual void checkForUpdates() = 0;
};

}  // namespace ovra::platform
