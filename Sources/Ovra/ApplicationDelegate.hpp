#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ovra/ApplicationController.hpp"
#include "Ovra/ApplicationControllerHost.hpp"
#include "Ovra/ViewModels/GuidedStart/SystemSetupActions.hpp"
#include "Ovra/ViewModels/Menu.hpp"
#include "Ovra/ViewModels/StatusMenu.hpp"
#include "Ovra/ViewModels/StatusMenuHost.hpp"
#include "Ovra/Interface/WindowPresenter.hpp"
#include "Ovra/System/CommandLineTool.hpp"
#include "Ovra/System/LoginItem.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/LoginAgentService.hpp"
#include "Platform/TerminationSignalSource.hpp"

namespace ovra {

// What the process does with the application: it starts it, quits it and opens files for it.
// The entry point gives the real ones; tests record.
struct ApplicationHooks {
    // Ends the event loop; called once, after the application has finished terminating.
    std::function<void()> quit;
    // Opens the engine log for the status menu; none uses the desktop's default application.
    StatusMenu::FileOpener openFile;
    // The file the engine log writes to, which the status menu opens.
    std::filesystem::path engineLogFile = platform::EngineLog::defaultFileURL();
    // The application bundle (Ovra.app); none means the bundle the running program is in.
    std::optional<std::filesystem::path> bundleLocation;
    // Where the command-line tool is linked.
    std::filesystem::path commandLinkLocation = CommandLineTool::defaultLinkLocation;
    // Starts the application at login; none uses the desktop's autostart entry.
    std::shared_ptr<platform::LoginAgentService> loginAgent;
    // Asks a running application to quit, for the Mac setup fixes; none quits nothing.
    SystemSetupActions::ApplicationTerminator terminateApplication;
};

// The application object's delegate: builds the controller, installs the main menu, the status
// item and the termination signal once launching has finished, starts the controller, runs
// ovra:// URLs and stops the engine in order when the application terminates. It is the status
// menu's host. Main thread only.
class ApplicationDelegate final : public StatusMenuHost {
public:
    // The status item as it is shown: a symbol, its description and the status menu.
    struct StatusItem {
        std::string symbolName;
        std::string accessibilityDescription;
        const Menu* menu = nullptr;
    };

    static constexpr const char* statusItemSymbolName = "rectangle.split.3x1";
    static constexpr const char* statusItemDescription = "Ovra";
    // How long quitting waits for the last frame writes.
    static constexpr double terminationDrainTimeout = 2.0;

    ApplicationDelegate(ApplicationServices services, ApplicationHooks hooks);
    ~ApplicationDelegate() override;
    ApplicationDelegate(const ApplicationDelegate&) = delete;
    ApplicationDelegate& operator=(const ApplicationDelegate&) = delete;

    void applicationDidFinishLaunching();
    // Stops the engine in order and waits, at most 2 s, for the request queues to send their
    // last frames. Runs once; later calls do nothing.
    void applicationWillTerminate();
    // Runs the command each URL names, in order; one that names none is logged and skipped.
    void open(const std::vector<std::string>& urls);
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    static Menu makeMainMenu();
    // Whether launching opens the guided start: until it was completed once, and whenever the
    // permission is missing.
    static bool opensGuidedStart(bool hasCompletedGuidedStart, bool isTrusted);

    ApplicationController& controller() { return *controller_; }
    const std::optional<Menu>& mainMenu() const { return mainMenu_; }
    const std::optional<StatusItem>& statusItem() const { return statusItem_; }
    // Created on first use.
    StatusMenu& statusMenu();
    bool isTerminationSignalHandled() const { return terminationSignal_ && terminationSignal_->isActive(); }
    // The settings window and the guided start; created on first use.
    WindowPresenter& windows();
    // The bundle's "CFBundleShortVersionString", when its Info.json has it as a text.
    static std::optional<std::string> bundleShortVersion(const std::filesystem::path& bundleLocation);
    // The same, empty when there is none.
    static std::string bundleVersion(const std::filesystem::path& bundleLocation);

    // ---- StatusMenuHost ----
    bool isEngineRunning() const override;
    std::map<Command, std::vector<KeyCombination>> commandBindings() const override;
    bool isTrustedForAccessibility() const override;
    void perform(Command command) override;
    void startEngine() override;
    void stopEngine() override;
    void showSettings() override;
    void showGuidedStart() override;
    void checkForUpdates() override;
    // Quits as "Quit Ovra" does: terminating in order, then ending the event loop.
    void terminate() override;

private:
    void stopEngineOnTerminationSignal();

    ApplicationHooks hooks_;
    std::filesystem::path bundleLocation_;
    // Built once the bundle is known, whose version the MCP server reports.
    std::unique_ptr<ApplicationController> controller_;
    // What the windows are built from; they outlive the presenter, which is destroyed first.
    LoginItem loginItem_;
    CommandLineTool commandLineTool_;
    std::unique_ptr<SystemSetupActions> setupActions_;
    std::unique_ptr<ApplicationControllerHost> controllerHost_;
    std::unique_ptr<WindowPresenter> windows_;
    std::unique_ptr<StatusMenu> statusMenu_;
    std::optional<StatusItem> statusItem_;
    std::optional<Menu> mainMenu_;
    std::unique_ptr<platform::TerminationSignalSource> terminationSignal_;
    bool hasTerminated_ = false;
    bool isQuitting_ = false;
};

}  // namespace ovra
