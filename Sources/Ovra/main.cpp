// The Ovra application: one instance a user, on the X11 desktop or the simulated one, until it is
// told to quit.
#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CommandInterface/CommandChannel.hpp"
#include "Ovra/ApplicationDelegate.hpp"
#include "Ovra/Shell/ApplicationOptions.hpp"
#include "Ovra/Shell/DemoScene.hpp"
#include "Ovra/Shell/DesktopChoice.hpp"
#include "Ovra/Shell/DesktopWindow.hpp"
#include "Ovra/Shell/QtRunLoop.hpp"
#include "Ovra/Shell/SimulatedSystem.hpp"
#include "Ovra/Shell/StatusTrayIcon.hpp"
#include "Ovra/Shell/X11System.hpp"
#include "Ovra/System/UrlSchemeRegistration.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/EngineLog.hpp"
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

// What exit() runs while the X11 desktop is arranged; empty once main returns.
std::function<void()> lostServerQuit;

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

    const auto choice = DesktopChoice::choose(options.desktop, options.headless,
                                              DesktopChoice::Environment::ofProcess(), DesktopChoice::probeX11);
    std::fprintf(stderr, "%s.\n", choice.reason.c_str());
    // The application's log, handed to everything that reports; its last lines are written
    // however the process ends.
    const auto log = platform::EngineLog::makeDefault();
    platform::EngineLog::drainWhenTheProcessExits(log);
    log->append(choice.reason);
    // Headless, the overlay panels are still drawn (offscreen): the desktop is driven through
    // `ovra` and MCP. Widgets either way: the settings window and the guided start are built
    // offscreen too. On X11 our own windows go to the same server.
    if (choice.headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (choice.kind == DesktopKind::x11) qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt is given no argument: its options were refused above, and it must not take one of
    // ours or an address for its own.
    int qtArgumentCount = 1;
    char* qtArguments[] = {argv[0], nullptr};
    QApplication application(qtArgumentCount, qtArguments);
    // Closing the settings window or the guided start leaves Ovra running.
    application.setQuitOnLastWindowClosed(ApplicationDelegate::applicationShouldTerminateAfterLastWindowClosed());
    QtRunLoop runLoop;
    platform::DistributedNotificationCenter notifications(runLoop);
    std::unique_ptr<SimulatedSystem> simulated;
    std::unique_ptr<X11System> x11;
    if (choice.kind == DesktopKind::x11) {
        std::string error;
        if (!(x11 = X11System::open("", runLoop, notifications, log, &error))) {
            std::fprintf(stderr, "Ovra: %s\n", error.c_str());
            return 1;
        }
        x11->waitUntilClientsAreRead(2.0, [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20); });
    } else {
        simulated = std::make_unique<SimulatedSystem>(runLoop, notifications, log);
        DemoScene::open(simulated->desktop());
    }

    if (auto failure = UrlSchemeRegistration::install(QCoreApplication::applicationFilePath().toStdString())) {
        std::fprintf(stderr, "Ovra: the ovra:// addresses are not registered: %s\n", failure->c_str());
    }

    ApplicationHooks hooks;
    hooks.quit = [&runLoop] { runLoop.stop(); };
    hooks.engineLogFile = log->fileURL();
    if (simulated) {
        hooks.terminateApplication = [&simulated](std::int32_t processIdentifier) {
            simulated->desktop().terminateApplication(processIdentifier);
        };
    }
    ApplicationDelegate delegate(simulated ? simulated->services() : x11->services(), std::move(hooks));
    int status = 0;
    std::function<void()> quitAfterLostServer = [&delegate, &status, log] {
        const std::string message = "The connection to the X server was lost; Ovra quits";
        std::fprintf(stderr, "Ovra: %s.\n", message.c_str());
        log->append(message);
        status = 1;
        delegate.terminate();
    };
    if (x11) {
        // Without the server nothing can be arranged: quit in order, the layout archived. Qt's
        // own connection may notice first and exit(1) at once: the same quit then runs on the
        // way out.
        x11->setOnConnectionLost(quitAfterLostServer);
        lostServerQuit = [&x11, &quitAfterLostServer, &status] {
            if (x11->isConnectionLost() && status == 0) quitAfterLostServer();
        };
        std::atexit([] {
            if (lostServerQuit) lostServerQuit();
        });
    }
    delegate.applicationDidFinishLaunching();
    delegate.open(options.addresses);

    std::unique_ptr<DesktopWindow> window;
    if (simulated && !choice.headless) {
        window = std::make_unique<DesktopWindow>(DesktopWindow::Services{
            simulated->desktop(), simulated->hotKeys(), simulated->trackpad(), [&delegate]() -> const Menu& {
                delegate.statusMenu().menuNeedsUpdate();
                return delegate.statusMenu().menu();
            }});
        window->show();
    }
    // On X11 the status item lives in the system tray; the simulated desktop draws its own.
    std::unique_ptr<StatusTrayIcon> trayIcon;
    if (x11) {
        trayIcon = std::make_unique<StatusTrayIcon>(
            ApplicationDelegate::statusItemDescription,
            [&delegate]() -> const Menu& {
                delegate.statusMenu().menuNeedsUpdate();
                return delegate.statusMenu().menu();
            },
            [&x11] { return x11->hasSystemTray(); }, [log](const std::string& line) { log->append(line); });
    }
    runLoop.run();
    trayIcon.reset();
    lostServerQuit = nullptr;
    return status;
}
