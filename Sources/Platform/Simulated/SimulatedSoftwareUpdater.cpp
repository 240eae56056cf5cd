/*
 * Both kinds of check end in one function that asks the delegate for its channels and appends a
 * record; nothing is fetched or installed.
 */
#include "Platform/Simulated/SimulatedSoftwareUpdater.hpp"

namespace ovra::sim {

SimulatedSoftwareUpdater::SimulatedSoftwareUpdater(std::weak_ptr<const platform::UpdaterDelegate> delegate)
    : delegate_(std::move(delegate)) {}

void SimulatedSoftwareUpdater::checkForUpdatesInBackground() { check(false); }

void SimulatedSoftwareUpdater::checkForUpdates() { check(true); }

void SimulatedSoftwareUpdater::check(bool interactive) {
    Check record{interactive, {}};
    // Once the delegate is gone the check is still recorded, with no channels.
    if (auto delegate = delegate_.lock()) record.allowedChannels = delegate->allowedChannels(*this);
    checks_.push_back(std::move(record));
}

}  // namespace ovra::sim
