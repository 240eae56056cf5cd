#include "Ovra/ApplicationDelegate.hpp"

#include "CommandInterface/CommandChannel.hpp"

namespace ovra {

ApplicationDelegate::ApplicationDelegate(ApplicationServices services, ApplicationHooks hooks)
    : controller_(std::make_unique<ApplicationController>(std::move(services))), hooks_(std::move(hooks)) {}

ApplicationDelegate::~ApplicationDelegate() = default;

void ApplicationDelegate::applicationDidFinishLaunching() {
    mainMenu_ = makeMainMenu();
    statusItem_ = StatusItem{statusItemSymbolName, statusItemDescription, &statusMenu().menu()};
    stopEngineOnTerminationSignal();
    controller_->start();
    if (opensGuidedStart(controller_->store.preferences().hasCompletedGuidedStart, isTrustedForAccessibility())) {
        showGuidedStart();
    }
}

bool ApplicationDelegate::opensGuidedStart(bool hasCompletedGuidedStart, bool isTrusted) {
    return !(hasCompletedGuidedStart && isTrusted);
}

void ApplicationDelegate::stopEngineOnTerminationSignal() {
    // The previous source, if any, gives the signals back before the new one takes them.
    terminationSignal_.reset();
    terminationSignal_ = std::make_unique<platform::TerminationSignalSource>(
        controller_->services.engine.mainRunLoop, [this](int) { terminate(); });
}

void ApplicationDelegate::applicationWillTerminate() {
    if (hasTerminated_) return;
    hasTerminated_ = true;
    auto& engine = controller_->engine();
    // The layout is archived, every window comes back into view, the overlays are hidden.
    engine.stop();
    // The last frame writes should reach the other applications before the process ends.
    engine.applicationRequests.waitUntilSent(terminationDrainTimeout);
    // The engine log drains itself (at most 2 s) when the process exits.
}

void ApplicationDelegate::terminate() {
    if (isQuitting_) return;
    isQuitting_ = true;
    applicationWillTerminate();
    if (hooks_.quit) hooks_.quit();
}

void ApplicationDelegate::open(const std::vector<std::string>& urls) {
    for (const auto& url : urls) {
        // Also during a lesson: URL commands always act on the real windows.
        if (auto command = CommandChannel::commandFromURL(url)) controller_->engine().perform(*command);
    }
}

Menu ApplicationDelegate::makeMainMenu() {
    auto submenu = [](std::string title, std::vector<MenuItem> items) {
        MenuItem item;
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
    redo.keyEquivalentModifierMask = ModifierFlags::command | ModifierFlags::shift;
    Menu menu;
    menu.items.push_back(submenu("Ovra", {}));
    menu.items.push_back(submenu("Edit", {edit("Undo", "z"), redo, MenuItem::separator(), edit("Cut", "x"),
                                          edit("Copy", "c"), edit("Paste", "v"), edit("Select All", "a")}));
    menu.items.push_back(submenu("Window", {edit("Close", "w")}));
    return menu;
}

StatusMenu& ApplicationDelegate::statusMenu() {
    if (!statusMenu_) statusMenu_ = std::make_unique<StatusMenu>(*this, hooks_.openFile);
    return *statusMenu_;
}

bool ApplicationDelegate::isEngineRunning() const { return controller_->engine().isRunning; }

std::map<Command, std::vector<KeyCombination>> ApplicationDelegate::commandBindings() const {
    return controller_->store.preferences().commandBindings();
}

bool ApplicationDelegate::isTrustedForAccessibility() const {
    return controller_->services.engine.accessibility->isProcessTrusted(false);
}

void ApplicationDelegate::perform(Command command) { controller_->engine().perform(command); }
void ApplicationDelegate::startEngine() { controller_->engine().start(); }
void ApplicationDelegate::stopEngine() { controller_->engine().stop(); }

// The settings window and the guided start come with the window presenter; until then a
// request is counted and opens nothing.
void ApplicationDelegate::showSettings() { ++settingsRequests_; }
void ApplicationDelegate::showGuidedStart() { ++guidedStartRequests_; }

void ApplicationDelegate::checkForUpdates() { controller_->updater().checkForUpdates(); }

}  // namespace ovra
