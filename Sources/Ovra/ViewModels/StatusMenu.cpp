/*
 * Builds the status item's menu and routes its items to the host. Each rebuild reads the engine
 * state and the bindings once, then lays out the state line, the toggle, the command groups and
 * the application items in order. Command items carry their command and share one handler, while
 * the others are bound to a method of this object. The handlers ask the host again when chosen,
 * since the state may have changed after the menu was built.
 */
#include "Ovra/ViewModels/StatusMenu.hpp"

#include "Ovra/Input/CommandGroup.hpp"
#include "Ovra/Input/KeyboardLayout.hpp"
#include "Platform/DefaultApplication.hpp"

namespace ovra {
namespace {

// The modifiers passed on in a key equivalent's mask; other bits stored with a combination are
// dropped.
constexpr std::uint64_t menuModifiers =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

MenuItem plainItem(std::string title, std::string keyEquivalent, std::function<void(const MenuItem&)> action) {
    MenuItem item;
    item.title = std::move(title);
    item.keyEquivalent = std::move(keyEquivalent);
    item.action = std::move(action);
    return item;
}

}  // namespace

StatusMenu::StatusMenu(StatusMenuHost& host, std::filesystem::path engineLogFile, FileOpener openFile)
    : host_(host), engineLogFile_(std::move(engineLogFile)), openFile_(std::move(openFile)) {
    // An empty opener is replaced here, so openEngineLog can call it without a check.
    if (!openFile_) {
        openFile_ = [](const std::filesystem::path& file) { platform::DefaultApplication::open(file.string()); };
    }
}

// Adapts a method without parameters to the item action signature by dropping the chosen item. The
// guard ties the call to lifetime_, because an item copied out of the menu can outlive this
// object.
std::function<void(const MenuItem&)> StatusMenu::action(void (StatusMenu::*method)()) {
    return lifetime_.guard([method](StatusMenu& self, const MenuItem&) { (self.*method)(); });
}

MenuItem StatusMenu::commandItem(Command command, const std::map<Command, std::vector<KeyCombination>>& bindings,
                                 std::optional<std::string> title, bool isEnabled) {
    MenuItem item;
    item.title = title ? std::move(*title) : command.menuTitle();
    item.keyEquivalent = "";
    item.representedCommand = command;
    item.isEnabled = isEnabled;
    // The handler reads the command from the chosen item and captures nothing, so
    // representedCommand has to be set for the item to do anything.
    item.action = lifetime_.guard([](StatusMenu& self, const MenuItem& chosen) { self.performCommand(chosen); });

    const auto found = bindings.find(command);
    // A command with no entry and one with an empty list look the same: a title without a
    // shortcut.
    if (found == bindings.end() || found->second.empty()) return item;
    // Further combinations of the same command are not shown in the menu.
    const KeyCombination& shortcut = found->second.front();
    if (auto equivalent = KeyboardLayout::menuKeyEquivalent(shortcut.keyCode)) {
        item.keyEquivalent = *equivalent;
        item.keyEquivalentModifierMask = shortcut.modifiers & menuModifiers;
        return item;
    }
    // The key has no menu form, so the shortcut is only spelled out in the title and the key
    // equivalent stays empty.
    std::string names;
    for (const auto& name : shortcut.keyNames()) names += name;
    item.title += "  (" + names + ")";
    return item;
}

void StatusMenu::menuNeedsUpdate() {
    menu_.items.clear();
    // The enabled flags are set by hand from the engine state, so automatic enabling is off here
    // and in each submenu.
    menu_.autoenablesItems = false;
    // Read once, so that the state line, the toggle's title and the enabled flags agree within one
    // build.
    const bool running = host_.isEngineRunning();
    const auto bindings = host_.commandBindings();

    MenuItem state;
    state.title = running ? "Window management is running" : "Window management is stopped";
    state.isEnabled = false;
    menu_.items.push_back(std::move(state));

    // Made as a command item to get its shortcut shown, but enabled even while the engine is
    // stopped, as it is the item that starts it.
    MenuItem toggle = commandItem(Command::toggleManagement, bindings,
                                  running ? "Stop Window Management" : "Start Window Management", true);
    // Replaces the action commandItem set, so that a click passes the accessibility check in
    // toggleEngine instead of going to perform.
    toggle.action = action(&StatusMenu::toggleEngine);
    menu_.items.push_back(std::move(toggle));

    for (const auto& group : CommandGroup::windowActions()) {
        menu_.items.push_back(MenuItem::separator());
        menu_.items.push_back(MenuItem::sectionHeader(group.title));
        for (const auto& command : group.commands) {
            menu_.items.push_back(commandItem(command, bindings, std::nullopt, running));
        }
        // Groups without a numbered title end here; for the others the numbered commands go into a
        // submenu of their own.
        if (!group.numberedTitle) continue;
        auto submenu = std::make_shared<Menu>();
        submenu->title = *group.numberedTitle;
        submenu->autoenablesItems = false;
        for (const auto& command : group.numberedCommands) {
            submenu->items.push_back(commandItem(command, bindings, std::nullopt, running));
        }
        MenuItem opener;
        opener.title = *group.numberedTitle;
        opener.submenu = std::move(submenu);
        opener.isEnabled = running;
        menu_.items.push_back(std::move(opener));
    }

    menu_.items.push_back(MenuItem::separator());
    menu_.items.push_back(plainItem("Settings…", ",", action(&StatusMenu::showSettings)));
    menu_.items.push_back(plainItem("Guided Start…", "", action(&StatusMenu::showGuidedStart)));
    menu_.items.push_back(plainItem("Open Engine Log", "", action(&StatusMenu::openEngineLog)));
    menu_.items.push_back(plainItem("Check for Updates…", "", action(&StatusMenu::checkForUpdates)));
    menu_.items.push_back(MenuItem::separator());
    menu_.items.push_back(plainItem("Quit Ovra", "q", action(&StatusMenu::quit)));
}

// Items without a represented command are ignored.
void StatusMenu::performCommand(const MenuItem& item) {
    // Menu commands go to the engine, also while the practice strip is shown.
    if (item.representedCommand) host_.perform(*item.representedCommand);
}

void StatusMenu::toggleEngine() {
    // Comes before both branches: without accessibility trust the guided start opens and the
    // engine is neither started nor stopped.
    if (!host_.isTrustedForAccessibility()) {
        host_.showGuidedStart();
        return;
    }
    // Asks for the present state, not the one the item's title was built from.
    if (host_.isEngineRunning()) host_.stopEngine();
    else host_.startEngine();
}

void StatusMenu::showSettings() { host_.showSettings(); }

void StatusMenu::showGuidedStart() { host_.showGuidedStart(); }

void StatusMenu::openEngineLog() {
    // The file may not exist yet; the opener's own failure is not reported.
    openFile_(engineLogFile_);
}

void StatusMenu::checkForUpdates() { host_.checkForUpdates(); }

void StatusMenu::quit() { host_.terminate(); }

}  // namespace ovra
