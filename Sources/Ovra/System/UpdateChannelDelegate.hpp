#pragma once

#include <memory>
#include <set>
#include <string>

#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Platform/Published.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/SoftwareUpdater.hpp"

namespace ovra {

// Lets the updater offer beta releases exactly when the update channel setting is beta.
// Main thread only.
class UpdateChannelDelegate final : public platform::UpdaterDelegate {
public:
    static constexpr const char* betaChannel = "beta";

    // The store must outlive the delegate.
    explicit UpdateChannelDelegate(const PreferencesStore& store);

    // {"beta"} on the beta channel, else empty.
    std::set<std::string> allowedChannels(const platform::SoftwareUpdater& updater) const override;

    // Every later change of the setting to beta asks the updater for a background check, on
    // the run loop; the channel at launch starts no extra check, nor does a change to stable.
    // The updater is held weakly.
    static platform::Subscription checkWhenBetaIsChosen(const PreferencesStore& store, platform::RunLoop& runLoop,
                                                        std::weak_ptr<platform::SoftwareUpdater> updater);

private:
    const PreferencesStore& store_;
};

}  // namespace ovra
