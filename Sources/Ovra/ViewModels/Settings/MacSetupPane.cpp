/*
 * Lists the monitor's setup checks as display rows. The checks are copied once at construction and
 * again on every publication, `rows` builds from that copy, and `appear` asks the monitor for a
 * fresh reading.
 */
#include "Ovra/ViewModels/Settings/MacSetupPane.hpp"

namespace ovra {

MacSetupPane::MacSetupPane(SystemSetupMonitor& monitor, SetupActions& actions)
    : monitor_(monitor), actions_(actions), checks_(monitor.checks()) {
    // The monitor hands out new checks before it stores them: keep what it hands out.
    subscription_ = monitor_.checksPublisher().sink([this](const std::vector<SystemSetupCheck>& checks) {
        checks_ = checks;
        if (onChange) onChange();
    });
}

void MacSetupPane::appear() { monitor_.refresh(); }

std::vector<MacSetupPane::Row> MacSetupPane::rows() const {
    std::vector<Row> result;
    for (const auto& check : checks_) {
        Row row{check.title, std::nullopt, check.isSatisfied, std::nullopt};
        // A satisfied check carries neither explanation nor address. An address that `isAddress`
        // rejects is left out too, which makes `openSettings` do nothing for that row.
        if (!check.isSatisfied) {
            row.explanation = check.explanation;
            if (check.settingsURL && SetupActions::isAddress(*check.settingsURL)) row.settingsAddress = check.settingsURL;
        }
        result.push_back(std::move(row));
    }
    return result;
}

void MacSetupPane::openSettings(const Row& row) {
    if (row.settingsAddress) actions_.open(*row.settingsAddress);
}

}  // namespace ovra
