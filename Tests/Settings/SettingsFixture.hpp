#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ovra/ViewModels/Settings/ShortcutRecordingHost.hpp"
#include "Ovra/System/CommandLineTool.hpp"
#include "Ovra/System/LoginItem.hpp"
#include "Platform/LoginAgentService.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/SimulatedSoftwareUpdater.hpp"
#include "Support/RecordedEngineLog.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/TemporaryPreferencesStore.hpp"

namespace ovra::test {

// A login agent that the test can make refuse changes.
class FakeLoginAgentService final : public platform::LoginAgentService {
public:
    std::optional<std::string> registerAgent() override { return change(true); }
    std::optional<std::string> unregisterAgent() override { return change(false); }
    bool isEnabled() const override { return enabled; }

    bool enabled = false;
    std::optional<std::string> refusal;
    std::vector<bool> requests;

private:
    std::optional<std::string> change(bool enable) {
        requests.push_back(enable);
        if (refusal) return refusal;
        enabled = enable;
        return std::nullopt;
    }
};

// Records every change of the recording flag, as the application controller would see them.
class RecordingHost final : public ShortcutRecordingHost {
public:
    void setRecordingShortcut(bool isRecording) override { changes.push_back(isRecording); }
    bool isRecording() const { return !changes.empty() && changes.back(); }
    std::vector<bool> changes;
};

// Everything the settings window is built with, on the simulated desktop and a manual run
// loop, with the command-line tool's link inside a temporary folder.
struct SettingsFixture {
    SettingsFixture() {
        std::filesystem::create_directories(bundle / "Contents" / "Helpers");
        desktop.addDisplay({"Built-in Retina Display", Rect{0, 0, 1512, 982}, "37D8832A-2D66-02CA-B9F7-8F30A301B230"});
    }

    RecordedEngineLog log;
    TemporaryDirectory directory;
    TemporaryPreferencesStore store{log};
    platform::ManualRunLoop loop;
    sim::Desktop desktop{loop, sim::DesktopOptions{[](double) {}}};
    sim::SimulatedSoftwareUpdater updater{std::weak_ptr<const platform::UpdaterDelegate>()};
    std::shared_ptr<FakeLoginAgentService> loginService = std::make_shared<FakeLoginAgentService>();
    LoginItem loginItem{loginService, log};
    std::filesystem::path bundle = directory.path() / "Ovra.app";
    CommandLineTool commandLineTool{bundle, directory.path() / "bin" / "ovra"};
    RecordingHost recordingHost;
};

}  // namespace ovra::test
