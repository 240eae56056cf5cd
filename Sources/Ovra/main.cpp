// The Ovra application: one instance a user, on the simulated desktop, until it is told to quit.
#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommandInterface/CommandChannel.hpp"
#include "Ovra/ApplicationDelegate.hpp"
#include "Ovra/Shell/ApplicationOptions.hpp"
#include "Ovra/Shell/DemoScene.hpp"
#include "Ovra/Shell/DesktopWindow.hpp"
#include "Ovra/Shell/QtRunLoop.hpp"
#include "Ovra/Shell/SimulatedSystem.hpp"
#include "Ovra/System/UrlSchemeRegistration.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/RunningApplicationLock.hpp"

namespace {

using namespace ovra;

// The running instance does the work; this copy only hands its addresses over, and says what
// became of each, since nobody else would.
void handOverToRunningInstance(const std::vector<std::string>& addresses) {
    std::fputs("Ovra is already running.\n", stderr);
    for (const auto& address : addresses) {
        const auto command = CommandChannel::commandFromURL(address);
        if (!command) {
            std::fprintf(stderr, "%s names no command, so it was not handed over.\n", address.c_str());
        } else if (CommandChannel::send(*command) == 0) {
            std::fprintf(stderr, "%s was not handed over: the running Ovra did not take it.\n", address.c_str());
        } else {
            std::fprintf(stderr, "%s was handed over to it.\n", address.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the single-instance check, so they work while Ovra runs.
    const auto options = ApplicationOptions::parse(argc, argv);
    if (options.refusal) {
        std::fprintf(stderr, "Ovra: %s\n\n%s", options.refusal->c_str(), ApplicationOptions::usage.c_str());
        return ApplicationOptions::usageExitStatus;
    }
    if (options.showsHelp) {
        std::fputs(ApplicationOptions::usage.c_str(), stdout);
        return 0;
    }
    if (options.showsVersion) {
        std::puts("Ovra " OVRA_VERSION);
        return 0;
    }

    // The identifier is fixed, so the check never depends on how the program was started, and
    // the kernel's lock lets exactly one of two simultaneous launches win.
    auto claim = platform::RunningApplicationLock::claim(std::string(CommandChannel::bundleIdentifier));
    switch (claim.outcome) {
    case platform::RunningApplicationLock::ClaimOutcome::claimed: break;
    case platform::RunningApplicationLock::ClaimOutcome::alreadyRunning:
        handOverToRunningInstance(options.addresses);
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
    const bool headless = options.headless || !hasDisplay;
    // Widgets either way: the settings window and the guided start are built offscreen too.
    if (headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt is given no argument: its options were refused above, and it must not take one of
    // ours or an address for its own.
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    QApplication application(qtArgumentCount, qtArguments);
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
    delegate.open(options.addresses);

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
