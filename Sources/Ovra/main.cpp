// The Ovra application: one instance a user, on the simulated desktop, until it is told to quit.
#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CommandInterface/CommandChannel.hpp"
#include "Ovra/ApplicationDelegate.hpp"
#include "Ovra/Shell/DemoScene.hpp"
#include "Ovra/Shell/DesktopWindow.hpp"
#include "Ovra/Shell/QtRunLoop.hpp"
#include "Ovra/Shell/SimulatedSystem.hpp"
#include "Ovra/System/UrlSchemeRegistration.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/RunningApplicationLock.hpp"

namespace {

using namespace ovra;

struct Arguments {
    std::vector<std::string> urls;
    bool headless = false;
};

Arguments readArguments(int argc, char** argv) {
    Arguments arguments;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--headless") {
            arguments.headless = true;
        } else if (argument.starts_with("ovra:")) {
            arguments.urls.emplace_back(argument);
        }
    }
    return arguments;
}

// The running instance does the work; this copy only hands its addresses over.
void forwardToRunningInstance(const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        if (auto command = CommandChannel::commandFromURL(url)) CommandChannel::send(*command);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = readArguments(argc, argv);

    // The identifier is fixed, so the check never depends on how the program was started, and
    // the kernel's lock lets exactly one of two simultaneous launches win.
    auto claim = platform::RunningApplicationLock::claim(std::string(CommandChannel::bundleIdentifier));
    switch (claim.outcome) {
    case platform::RunningApplicationLock::ClaimOutcome::claimed: break;
    case platform::RunningApplicationLock::ClaimOutcome::alreadyRunning:
        forwardToRunningInstance(arguments.urls);
        return 0;
    case platform::RunningApplicationLock::ClaimOutcome::cannotCheck:
        std::fprintf(stderr,
                     "Ovra: cannot tell whether Ovra is already running: the runtime folder "
                     "($XDG_RUNTIME_DIR) is not usable. Not starting.\n");
        return 1;
    }

    // Headless, the overlay panels are still drawn (offscreen): the desktop is driven through
    // `ovra` and MCP.
    const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    const bool headless = arguments.headless || !hasDisplay;
    // Widgets either way: the settings window and the guided start are built offscreen too.
    if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Closing the settings window or the guided start leaves Ovra running.
    application.setQuitOnLastWindowClosed(ApplicationDelegate::applicationShouldTerminateAfterLastWindowClosed());
    QtRunLoop runLoop;
    platform::DistributedNotificationCenter notifications(runLoop);
    SimulatedSystem system(runLoop, notifications);
    DemoScene::open(system.desktop());

    if (auto failure = UrlSchemeRegistration::install(QCoreApplication::applicationFilePath().toStdString())) {
        std::fprintf(stderr, "Ovra: the ovra:// addresses are not registered: %s\n", failure->c_str());
    }

    ApplicationHooks hooks;
    hooks.quit = [&runLoop] { runLoop.stop(); };
    hooks.terminateApplication = [&system](std::int32_t processIdentifier) {
        system.desktop().terminateApplication(processIdentifier);
    };
    ApplicationDelegate delegate(system.services(), std::move(hooks));
    delegate.applicationDidFinishLaunching();
    delegate.open(arguments.urls);

    std::unique_ptr<DesktopWindow> window;
    if (!headless) {
        window = std::make_unique<DesktopWindow>(DesktopWindow::Services{
            system.desktop(), system.hotKeys(), system.trackpad(), [&delegate]() -> const Menu& {
                delegate.statusMenu().menuNeedsUpdate();
                return delegate.statusMenu().menu();
            }});
        window->show();
    }
    runLoop.run();
    return 0;
}
