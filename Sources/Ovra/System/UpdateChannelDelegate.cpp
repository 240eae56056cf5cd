/*
 * Ties the updater to the update channel setting from two sides. The allowed channels are read
 * from the store on each call, so no copy can go stale, while a separate subscription asks for a
 * check when the setting turns to beta.
 */
#include "Ovra/System/UpdateChannelDelegate.hpp"

namespace ovra {

UpdateChannelDelegate::UpdateChannelDelegate(const PreferencesStore& store) : store_(store) {}

std::set<std::string> UpdateChannelDelegate::allowedChannels(const platform::SoftwareUpdater&) const {
    if (store_.preferences().updateChannel == UpdateChannel::beta) return {betaChannel};
    return {};
}

platform::Subscription UpdateChannelDelegate::checkWhenBetaIsChosen(const PreferencesStore& store,
                                                                    platform::RunLoop& runLoop,
                                                                    std::weak_ptr<platform::SoftwareUpdater> updater) {
    // Dropping the first value before removing duplicates would let an unrelated preference change
    // on beta start a check.
    return store.preferencesPublisher()
        .map([](const Preferences& preferences) { return preferences.updateChannel; })
        .removeDuplicates()
        .dropFirst()
        .receiveOn(runLoop)
        .sink([updater](const UpdateChannel& channel) {
            if (channel != UpdateChannel::beta) return;
            if (auto strong = updater.lock()) strong->checkForUpdatesInBackground();
        });
}

}  // namespace ovra
