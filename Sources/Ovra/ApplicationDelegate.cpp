/*
 * Carries the application from launch to exit around one ApplicationController: it builds the
 * menus and windows, starts the controller, passes commands to the engine and shuts the engine
 * down in order. The windows and the status menu are made on first use, the presenter before the
 * menu. Menu commands and URL commands go straight to the engine, past the hot-key routing.
 * Termination, by signal or by request, passes through terminate(), while applicationWillTerminate
 * can also be called alone; separate flags make each take effect once.
 */
#include "Ovra/ApplicationDelegate.hpp"

#include <system_error>

#include <nlohmann/json.hpp>

#include "CommandInterface/CommandChannel.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Platform/FileContents.hpp"
#include "Platform/XdgAutostartEntry.hpp"

namespace ovra {
namespace {

// The program runs as Ovra.app/Contents/MacOS/Ovra.
std::filesystem::path runningBundle() {
    // The link /proc/self/exe names the running executable. Three steps up from
    // /opt/Ovra.app/Contents/MacOS/Ovra give /opt/Ovra.app; if the link cannot be read, the path
    // is empty.
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return executable.parent_path().parent_path().parent_path();
}

std::shared_ptr<platform::LoginAgentService> autostartEntry(const std::filesystem::path& bundle) {
    return std::make_shared<platform::XdgAutostartEntry>(bundle / "Contents/MacOS/Ovra");
}

}  // namespace

// The initializers read hooks_, not the parameter, which has been moved from by then. Members are
// built in declaration order, so hooks_, bundleLocation_ and controller_ must stay declared ahead
// of those that use them.
ApplicationDelegate::ApplicationDelegate(ApplicationServices services, ApplicationHooks hooks)
    : hooks_(std::move(hooks)),
      bundleLocation_(hooks_.bundleLocation ? *hooks_.bundleLocation : runningBundle()),
      controller_(std::make_unique<ApplicationController>(std::move(services), bundleShortVersion(bundleLocation_))),
      loginItem_(hooks_.loginAgent ? hooks_.loginAgent : autostartEntry(bundleLocation_), controller_->services.engine.log),
      commandLineTool_(bundleLocation_, hooks_.commandLinkLocation) {}

ApplicationDelegate::~ApplicationDelegate() = default;

void ApplicationDelegate::applicationDidFinishLaunching() {
    mainMenu_ = makeMainMenu();
    statusItem_ = StatusItem{statusItemSymbolName, statusItemDescription, &statusMenu().menu()};
    // In place before the controller starts, so that a termination signal arriving once the engine
    // runs still leads to an orderly stop.
    stopEngineOnTerminationSignal();
    controller_->start();
    if (opensGuidedStart(controller_->store.preferences().hasCompletedGuidedStart, isTrustedForAccessibility())) {
        showGuidedStart();
    }
}

// Opens unless both conditions hold: a user who finished the guide but has since lost the
// permission sees it again.
bool ApplicationDelegate::opensGuidedStart(bool hasCompletedGuidedStart, bool isTrusted) {
    return !(hasCompletedGuidedStart && isTrusted);
}

void ApplicationDelegate::stopEngineOnTerminationSignal() {
    // The previous source, if any, gives the signals back before the new one takes them.
    terminationSignal_.reset();
    // Calls terminate() and not just applicationWillTerminate(), so the quit hook runs too.
    terminationSignal_ = std::make_unique<platform::TerminationSignalSource>(
        controller_->services.engine.mainRunLoop, [this](int) { terminate(); });
}

void ApplicationDelegate::applicationWillTerminate() {
    // Makes a second call harmless, for instance when the quit hook leads back here after
    // terminate() has already stopped the engine.
    if (hasTerminated_) return;
    hasTerminated_ = true;
    auto& engine = controller_->engine();
    // The layout is archived, every window comes back into view, the overlays are hidden.
    engine.stop();
    // The last frame writes should reach the other applications before the process ends.
    engine.applicationRequests.waitUntilSent(terminationDrainTimeout);
    // The engine log is drained (at most 2 s) when the process exits.
}

void ApplicationDelegate::terminate() {
    if (isQuitting_) return;
    // Set before any work, so a nested call returns at once. It is separate from hasTerminated_:
    // if applicationWillTerminate has already run by itself, terminate() still reaches the quit
    // hook.
    isQuitting_ = true;
    applicationWillTerminate();
    if (hooks_.quit) hooks_.quit();
}

void ApplicationDelegate::open(const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        // Addresses are handled one by one; one that names no command is logged and skipped, and
        // the rest still run.
        const auto command = CommandChannel::commandFromURL(url);
        if (!command) {
            // Quoted, so that an address from outside cannot write a line of its own.
            controller_->services.engine.log->append("Ignored the address " + writeJson(Json(url)) + ": it names no command");
            continue;
        }
        // Also during a lesson: URL commands always act on the real windows.
        controller_->engine().perform(*command);
    }
}

Menu ApplicationDelegate::makeMainMenu() {
    auto submenu = [](std::string title, std::vector<MenuItem> items) {
        MenuItem item;
        // The title is copied here because the next statement moves it into the submenu.
        item.title = title;
        item.submenu = std::make_shared<Menu>(Menu{std::move(title), true, std::move(items)});
        return item;
    };
    // The standard editing actions go to whichever widget has the keyboard focus.
    auto edit = [](std::string title, std::string key) {
        MenuItem item;
        item.title = std::move(title);
        item.keyEquivalent = std::move(key);
        return item;
    };
    auto redo = edit("Redo", "Z");
    // Redo alone sets a modifier mask, since it needs Shift besides Command; the other items keep
    // the default of MenuItem.
    redo.keyEquivalentModifierMask = ModifierFlags::command | ModifierFlags::shift;
    Menu menu;
    menu.items.push_back(submenu("Ovra", {}));
    menu.items.push_back(submenu("Edit", {edit("Undo", "z"), redo, MenuItem::separator(), edit("Cut", "x"),
                                          edit("Copy", "c"), edit("Paste", "v"), edit("Select All", "a")}));
    menu.items.push_back(submenu("Window", {edit("Close", "w")}));
    return menu;
}

std::optional<std::string> ApplicationDelegate::bundleShortVersion(const std::filesystem::path& bundleLocation) {
    const auto file = platform::FileContents::read(bundleLocation / "Contents/Info.json", 1024 * 1024);
    if (file.status != platform::FileContents::Status::read) return std::nullopt;
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object,
    // so the check below covers it as well. An unreadable file, a missing key or a value that is
    // not a string also ends in no version.
    const auto information = nlohmann::json::parse(file.bytes, nullptr, false);
    if (!information.is_object()) return std::nullopt;
    const auto version = information.find("CFBundleShortVersionString");
    if (version == information.end() || !version->is_string()) return std::nullopt;
    return version->get<std::string>();
}

std::string ApplicationDelegate::bundleVersion(const std::filesystem::path& bundleLocation) {
    // The settings window takes a plain string, so a missing version becomes empty here. The
    // controller gets the optional itself and can tell that there is none.
    return bundleShortVersion(bundleLocation).value_or("");
}

WindowPresenter& ApplicationDelegate::windows() {
    if (windows_) return *windows_;
    auto& controller = *controller_;
    auto& system = controller.services;
    // The setup actions and the controller host are built before the presenter, because both of
    // its environments refer to them. They are kept as members, as is the presenter, so later
    // calls return the same windows.
    setupActions_ = std::make_unique<SystemSetupActions>(system.engine.accessibility, system.screenCapture,
                                                         system.engine.workspace, hooks_.terminateApplication,
                                                         system.engine.log);
    controllerHost_ = std::make_unique<ApplicationControllerHost>(controller);
    windows_ = std::make_unique<WindowPresenter>(
        SettingsEnvironment{controller.store, controller.updater(), loginItem_, commandLineTool_,
                            bundleVersion(bundleLocation_), *system.engine.displayList, *system.engine.workspace,
                            *controllerHost_, &controller.modelContextServer(), &controller.setupMonitor(),
                            setupActions_.get()},
        GuidedStartEnvironment{controller.store, controller.setupMonitor(), *controllerHost_, *setupActions_,
                               system.engine.mainRunLoop});
    return *windows_;
}

StatusMenu& ApplicationDelegate::statusMenu() {
    // The status menu opens the windows through the presenter, so it comes first.
    windows();
    if (!statusMenu_) statusMenu_ = std::make_unique<StatusMenu>(*this, hooks_.engineLogFile, hooks_.openFile);
    return *statusMenu_;
}

bool ApplicationDelegate::isEngineRunning() const { return controller_->engine().isRunning; }

std::map<Command, std::vector<KeyCombination>> ApplicationDelegate::commandBindings() const {
    return controller_->store.preferences().commandBindings();
}

bool ApplicationDelegate::isTrustedForAccessibility() const { return controller_->isTrusted(); }

// Bypasses handleHotkey, so a command chosen from the menu acts on the real windows even while a
// practice strip is set.
void ApplicationDelegate::perform(Command command) { controller_->engine().perform(command); }
void ApplicationDelegate::startEngine() { controller_->engine().start(); }
void ApplicationDelegate::stopEngine() { controller_->engine().stop(); }

// The first of these calls builds the presenter if launch has not done so already.
void ApplicationDelegate::showSettings() { windows().showSettings(); }
void ApplicationDelegate::showGuidedStart() { windows().showGuidedStart(); }

void ApplicationDelegate::checkForUpdates() { controller_->updater().checkForUpdates(); }

}  // namespace ovra
