/*
 * Checks the status menu as a plain tree of items: what it builds for a given host, how shortcuts
 * turn into key equivalents or bracketed text, and what activating an item asks for. FakeHost
 * supplies the state and logs requests as strings, while describe prints a whole menu for
 * comparison. menuNeedsUpdate rebuilds the items from the host, so a test changes the host first,
 * opens the menu next, and then reads or activates items.
 */
#include "Ovra/ViewModels/StatusMenu.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Ovra/Input/DefaultBindings.hpp"

namespace ovra {
namespace {

// Records what the menu asks of the application.
class FakeHost final : public StatusMenuHost {
public:
    // Tests change these before opening the menu; the defaults describe a permitted process whose
    // engine is stopped.
    bool running = false;
    bool trusted = true;
    // Each fake has its own copy of the built-in shortcuts, so a test can replace or remove one
    // without affecting another test.
    std::map<Command, std::vector<KeyCombination>> bindings = DefaultBindings::make();
    std::vector<std::string> calls;

    bool isEngineRunning() const override { return running; }
    std::map<Command, std::vector<KeyCombination>> commandBindings() const override { return bindings; }
    bool isTrustedForAccessibility() const override { return trusted; }
    // The identifier goes into the log so that commands can be told apart, as in "perform
    // focus-left"; the other requests carry no argument.
    void perform(Command command) override { calls.push_back("perform " + command.identifier()); }
    void startEngine() override { calls.push_back("start"); }
    void stopEngine() override { calls.push_back("stop"); }
    void showSettings() override { calls.push_back("settings"); }
    void showGuidedStart() override { calls.push_back("guided start"); }
    void checkForUpdates() override { calls.push_back("check for updates"); }
    void terminate() override { calls.push_back("terminate"); }
};

// Spells out a key equivalent: the modifiers in a fixed order, then the key byte by byte.
// Printable ASCII stays as it is and other bytes become hex escapes, so an arrow stored as the
// three bytes EF 9C 82 reads \xEF\x9C\x82 in a failed comparison instead of an invisible
// character.
std::string keyText(const MenuItem& item) {
    std::string text;
    const std::uint64_t mask = item.keyEquivalentModifierMask;
    if (mask & ModifierFlags::control) text += "⌃";
    if (mask & ModifierFlags::option) text += "⌥";
    if (mask & ModifierFlags::shift) text += "⇧";
    if (mask & ModifierFlags::command) text += "⌘";
    // The unsigned type matters: as a signed char, 0xEF would become a negative int and print as
    // FFFFFFEF.
    for (unsigned char byte : item.keyEquivalent) {
        if (byte >= 0x20 && byte < 0x7f) {
            text += static_cast<char>(byte);
        } else {
            // An escape takes four characters and a terminating zero, so eight bytes are enough.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        }
    }
    return text;
}

// One line an item: "---" for a separator, "# title" for a section header, else the title,
// the key equivalent in brackets, "(off)" when disabled, and a submenu's items indented.
std::string describe(const Menu& menu, const std::string& indent = "") {
    std::string text;
    for (const auto& item : menu.items) {
        text += indent;
        // Here continue goes on with the for loop, not the switch, so separators and headers never
        // reach the code for ordinary items below.
        switch (item.kind) {
        case MenuItem::Kind::separator: text += "---\n"; continue;
        case MenuItem::Kind::sectionHeader: text += "# " + item.title + "\n"; continue;
        case MenuItem::Kind::item: break;
        }
        text += item.title;
        if (!item.keyEquivalent.empty()) text += " [" + keyText(item) + "]";
        if (!item.isEnabled) text += " (off)";
        text += "\n";
        // Each level adds two spaces, and the recursion ends at items that have no submenu.
        if (item.submenu) text += describe(*item.submenu, indent + "  ");
    }
    return text;
}

// Tests an item before its submenu's items and returns the first match, looking one level down and
// no further. Without a match it marks the test as failed and returns a static empty item, so the
// caller still gets a valid reference and can go on.
const MenuItem& itemTitled(const Menu& menu, const std::string& title) {
    for (const auto& item : menu.items) {
        if (item.title == title) return item;
        if (item.submenu) {
            for (const auto& inner : item.submenu->items) {
                if (inner.title == title) return inner;
            }
        }
    }
    static const MenuItem none;
    ADD_FAILURE() << "no item " << title;
    return none;
}

class StatusMenuTests : public ::testing::Test {
protected:
    FakeHost host;
    std::vector<std::filesystem::path> opened;
    // Must stay above statusMenu: members are initialised in declaration order, and the menu's
    // constructor is given both host and this path.
    const std::filesystem::path engineLog = "/state/Ovra/engine.log";
    // The way to open a file is passed in, so the test notes the path and launches nothing.
    StatusMenu statusMenu{host, engineLog, [this](const std::filesystem::path& file) { opened.push_back(file); }};

    // Goes through the same update step as an opening menu; without it a test would read the items
    // of the previous opening.
    const Menu& open() {
        statusMenu.menuNeedsUpdate();
        return statusMenu.menu();
    }
};

TEST_F(StatusMenuTests, StoppedMenuWithTheBuiltInShortcuts) {
    // The doubled backslashes are intended: this is the escaped text that keyText prints, not the
    // arrow characters themselves.
    const std::string leftArrow = "\\xEF\\x9C\\x82", rightArrow = "\\xEF\\x9C\\x83";
    // With the engine stopped the window actions are off, including the items that open a submenu,
    // while starting, settings and the other fixed items stay available. In "[⌃⌥]]" the first
    // closing bracket is the key and the second belongs to describe.
    EXPECT_EQ(describe(open()),
              "Window management is stopped (off)\n"
              "Start Window Management [⌃⌥q]\n"
              "---\n"
              "# Navigate\n"
              "Focus Left Column [⌃⌥h] (off)\n"
              "Focus Right Column [⌃⌥l] (off)\n"
              "Focus Window Above [⌃⌥k] (off)\n"
              "Focus Window Below [⌃⌥j] (off)\n"
              "Focus First Column [⌃⌥⌘" + leftArrow + "] (off)\n"
              "Focus Last Column [⌃⌥⌘" + rightArrow + "] (off)\n"
              "Show or Hide Overview [⌃⌥o] (off)\n"
              "Focus Column by Number (off)\n"
              "  Focus Column 1 [⌃⌥1] (off)\n"
              "  Focus Column 2 [⌃⌥2] (off)\n"
              "  Focus Column 3 [⌃⌥3] (off)\n"
              "  Focus Column 4 [⌃⌥4] (off)\n"
              "  Focus Column 5 [⌃⌥5] (off)\n"
              "  Focus Column 6 [⌃⌥6] (off)\n"
              "  Focus Column 7 [⌃⌥7] (off)\n"
              "  Focus Column 8 [⌃⌥8] (off)\n"
              "  Focus Column 9 [⌃⌥9] (off)\n"
              "---\n"
              "# Move\n"
              "Move Column Left [⌃⌥⇧h] (off)\n"
              "Move Column Right [⌃⌥⇧l] (off)\n"
              "Move Window Up in Stack [⌃⌥⇧k] (off)\n"
              "Move Window Down in Stack [⌃⌥⇧j] (off)\n"
              "Move Column to Start [⌃⌥⇧⌘" + leftArrow + "] (off)\n"
              "Move Column to End [⌃⌥⇧⌘" + rightArrow + "] (off)\n"
              "Send Window to Next Display [⌃⌥n] (off)\n"
              "Move Column to Position (off)\n"
              "  Move Column to Position 1 [⌃⌥⇧1] (off)\n"
              "  Move Column to Position 2 [⌃⌥⇧2] (off)\n"
              "  Move Column to Position 3 [⌃⌥⇧3] (off)\n"
              "  Move Column to Position 4 [⌃⌥⇧4] (off)\n"
              "  Move Column to Position 5 [⌃⌥⇧5] (off)\n"
              "  Move Column to Position 6 [⌃⌥⇧6] (off)\n"
              "  Move Column to Position 7 [⌃⌥⇧7] (off)\n"
              "  Move Column to Position 8 [⌃⌥⇧8] (off)\n"
              "  Move Column to Position 9 [⌃⌥⇧9] (off)\n"
              "---\n"
              "# Workspaces\n"
              "Show Workspace Above [⌃⌥i] (off)\n"
              "Show Workspace Below [⌃⌥u] (off)\n"
              "Move Column to Workspace Above [⌃⌥⇧i] (off)\n"
              "Move Column to Workspace Below [⌃⌥⇧u] (off)\n"
              "---\n"
              "# Size\n"
              "Cycle Through Preset Widths [⌃⌥r] (off)\n"
              "Make Column Full Width [⌃⌥f] (off)\n"
              "Centre Column [⌃⌥c] (off)\n"
              "Make Column Wider [⌃⌥=] (off)\n"
              "Make Column Narrower [⌃⌥-] (off)\n"
              "Make Window Taller [⌃⌥⇧=] (off)\n"
              "Make Window Shorter [⌃⌥⇧-] (off)\n"
              "Equalize Heights in Stack [⌃⌥0] (off)\n"
              "Equalize Widths of Columns in View [⌃⌥⇧0] (off)\n"
              "---\n"
              "# Stacks\n"
              "Stack Window Into Left Column [⌃⌥]] (off)\n"
              "Stack Window Into Right Column [⌃⌥[] (off)\n"
              "Pop Window Out to Left [⌃⌥⇧[] (off)\n"
              "Pop Window Out to Right [⌃⌥⇧]] (off)\n"
              "Switch Column Between Stacked and Tabbed [⌃⌥⇧t] (off)\n"
              "Float or Tile Window [⌃⌥t] (off)\n"
              "Switch Focus Between Floating and Tiled [⌃⌥⇧f] (off)\n"
              "---\n"
              "Settings… [⌘,]\n"
              "Guided Start…\n"
              "Open Engine Log\n"
              "Check for Updates…\n"
              "---\n"
              "Quit Ovra [⌘q]\n");
    // The menu sets each item's state itself. AppKit would work the states out anew in a menu that
    // enables its items automatically, and a submenu has a flag of its own, so both are checked.
    EXPECT_FALSE(statusMenu.menu().autoenablesItems);
    EXPECT_FALSE(itemTitled(statusMenu.menu(), "Focus Column by Number").submenu->autoenablesItems);
}

TEST_F(StatusMenuTests, WhileRunningEveryWindowActionIsEnabled) {
    host.running = true;
    const Menu& menu = open();
    EXPECT_EQ(menu.items[0].title, "Window management is running");
    EXPECT_FALSE(menu.items[0].isEnabled);
    EXPECT_FALSE(menu.items[0].action);
    EXPECT_EQ(menu.items[1].title, "Stop Window Management");
    // The five sections hold 16 + 16 + 4 + 9 + 7 = 52 commands, counting the nine numbered items
    // in each of the two submenus but not the items that open them; stop-or-start makes 53.
    std::size_t commandItems = 0;
    for (const auto& item : menu.items) {
        // The status line is an ordinary item that stays off while the engine runs, so it is
        // skipped along with separators and headers. "Stop Window Management" does not begin with
        // this text and is still checked.
        if (item.kind != MenuItem::Kind::item || item.title.starts_with("Window management")) continue;
        EXPECT_TRUE(item.isEnabled) << item.title;
        if (item.representedCommand) ++commandItems;
        if (!item.submenu) continue;
        for (const auto& inner : item.submenu->items) {
            EXPECT_TRUE(inner.isEnabled) << inner.title;
            if (inner.representedCommand) ++commandItems;
        }
    }
    // Every command has an item: 52 window actions and stop-or-start.
    EXPECT_EQ(commandItems, Command::allCases().size());
}

TEST_F(StatusMenuTests, FirstShortcutBecomesAKeyEquivalentDrawnAtTheRightEdgeOrABracketAfterTheTitle) {
    constexpr std::uint64_t controlOption = ModifierFlags::control | ModifierFlags::option;
    // These are macOS virtual key codes, which name a key and not a character; the menu has to
    // turn them into text.
    constexpr std::uint32_t returnKey = 36, space = 49, leftArrow = 123, hKey = 4;
    struct Case {
        std::string name;
        std::vector<KeyCombination> bindings;
        std::string title;
        std::string keyEquivalent;
        std::uint64_t mask;
        // As a menu draws it at the right edge.
        std::string shortcut;
    };
    // An arrow or a letter becomes the key equivalent and leaves the title alone. Return and Space
    // are instead written after the title, behind two spaces; the equivalent then stays empty and
    // the mask is command, just as for an item with no shortcut. In the case with two bindings the
    // second is Return, yet no bracket appears, because the first one settles the matter.
    const Case cases[] = {
        {"arrow", {{leftArrow, controlOption}}, "Focus Left Column", "\xEF\x9C\x82", controlOption, "⌃⌥←"},
        {"return", {{returnKey, controlOption}}, "Focus Left Column  (⌃⌥↩)", "", ModifierFlags::command, ""},
        {"space", {{space, ModifierFlags::shift}}, "Focus Left Column  (⇧Space)", "", ModifierFlags::command, ""},
        {"only the first counts", {{hKey, ModifierFlags::command}, {returnKey, 0}}, "Focus Left Column", "h",
         ModifierFlags::command, "⌘H"},
        {"other bits are no modifiers", {{hKey, controlOption | 0x100 | 0x10000}}, "Focus Left Column", "h",
         controlOption, "⌃⌥H"},
        {"all removed", {}, "Focus Left Column", "", ModifierFlags::command, ""},
    };
    for (const auto& each : cases) {
        host.bindings[Command::focusLeft] = each.bindings;
        // With nullopt the command's own title is used, and true switches the item on. The
        // bindings are handed over directly, so a single item can be checked without rebuilding
        // the menu.
        const MenuItem item = statusMenu.commandItem(Command::focusLeft, host.bindings, std::nullopt, true);
        EXPECT_EQ(item.title, each.title) << each.name;
        EXPECT_EQ(item.keyEquivalent, each.keyEquivalent) << each.name;
        EXPECT_EQ(item.keyEquivalentModifierMask, each.mask) << each.name;
        EXPECT_EQ(item.shortcutText(), each.shortcut) << each.name;
        EXPECT_EQ(item.representedCommand, Command::focusLeft) << each.name;
    }
    // Not the same as the empty list above: now the map has no entry for the command at all, and
    // the lookup has to cope with both. This call also passes a title, which replaces the
    // command's own, and switches the item off.
    host.bindings.erase(Command::focusLeft);
    const MenuItem unbound = statusMenu.commandItem(Command::focusLeft, host.bindings, "Custom", false);
    EXPECT_EQ(unbound.title, "Custom");
    EXPECT_EQ(unbound.keyEquivalent, "");
    EXPECT_FALSE(unbound.isEnabled);
}

TEST_F(StatusMenuTests, EveryOpeningRebuildsFromTheCurrentStateAndBindings) {
    // Keeps the number and not a reference to the items, since the next opening replaces them.
    const std::size_t count = open().items.size();
    host.running = true;
    host.bindings[Command::toggleManagement] = {{36, ModifierFlags::control}};
    host.bindings[Command::focusRight].clear();
    const Menu& menu = open();
    EXPECT_EQ(menu.items.size(), count);
    // The title follows the running state and the bracket follows the binding: key code 36 is
    // Return, which is shown after the title.
    EXPECT_EQ(menu.items[1].title, "Stop Window Management  (⌃↩)");
    EXPECT_EQ(itemTitled(menu, "Focus Right Column").keyEquivalent, "");
    // Losing its shortcut does not switch an item off.
    EXPECT_TRUE(itemTitled(menu, "Focus Right Column").isEnabled);
}

TEST_F(StatusMenuTests, CommandItemsSendTheirCommandToTheEngine) {
    host.running = true;
    const Menu& menu = open();
    EXPECT_TRUE(itemTitled(menu, "Focus Left Column").activate());
    // This one sits in a submenu and is activated in the same way as a top-level item.
    EXPECT_TRUE(itemTitled(menu, "Move Column to Position 4").activate());
    EXPECT_TRUE(itemTitled(menu, "Float or Tile Window").activate());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"perform focus-left", "perform move-to-column-4",
                                                    "perform toggle-floating"}));
    // The item that opens a submenu has no action of its own.
    EXPECT_FALSE(itemTitled(menu, "Focus Column by Number").activate());

    host.calls.clear();
    // The change shows from the next opening, so the menu is opened again before its items are
    // tried.
    host.running = false;
    const Menu& stopped = open();
    // For an item that is off or has no action, activate returns false and the host hears nothing.
    EXPECT_FALSE(itemTitled(stopped, "Focus Left Column").activate());
    EXPECT_FALSE(itemTitled(stopped, "Window management is stopped").activate());
    EXPECT_TRUE(host.calls.empty());

    // An item that stands for no command does nothing.
    MenuItem stray;
    // Called directly because activate would not get this far: a default item has no action that
    // leads here.
    statusMenu.performCommand(stray);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(StatusMenuTests, StopOrStartNeedsThePermissionElseOpensTheGuidedStart) {
    struct Case {
        bool running;
        bool trusted;
        std::string call;
    };
    // Permission outranks the running state: without it the guided start opens even while the
    // engine runs, and the engine is neither stopped nor started.
    for (const auto& [running, trusted, call] : {Case{true, true, "stop"}, Case{false, true, "start"},
                                                 Case{false, false, "guided start"}, Case{true, false, "guided start"}}) {
        host.running = running;
        host.trusted = trusted;
        host.calls.clear();
        // The item after the status line is stop-or-start. Its title changes with the state, so it
        // is found by position.
        EXPECT_TRUE(open().items[1].activate());
        EXPECT_EQ(host.calls, std::vector<std::string>{call}) << running << trusted;
    }
}

TEST_F(StatusMenuTests, TheFixedItemsAskTheirServices) {
    const Menu& menu = open();
    for (const auto& title : {"Settings…", "Guided Start…", "Check for Updates…", "Quit Ovra", "Open Engine Log"}) {
        EXPECT_TRUE(itemTitled(menu, title).activate()) << title;
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"settings", "guided start", "check for updates", "terminate"}));
    // Opening the log goes through the function given to the menu and not through the host, which
    // is why it is missing from the calls above.
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{engineLog});
}

TEST_F(StatusMenuTests, ItemsOutlivingTheMenuDoNothing) {
    // The engine counts as running so that the command items are switched on; otherwise their
    // silence could simply come from being off.
    host.running = true;
    std::vector<MenuItem> kept;
    {
        StatusMenu gone(host, engineLog, [this](const std::filesystem::path& file) { opened.push_back(file); });
        gone.menuNeedsUpdate();
        // Copies the items together with their actions, which then outlive the menu they were
        // built for. Once the block ends, those actions must notice that the menu is gone and
        // reach neither it, the host nor the file opener.
        kept = gone.menu().items;
    }
    for (const auto& item : kept) item.activate();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(opened.empty());
}

// The shortcut text is meant for display: it shows the letter as a capital although the key
// equivalent is lower case, puts the modifiers in the order control, option, shift, command
// however the mask was combined, and is empty when the item has no key equivalent.
TEST_F(StatusMenuTests, ShortcutsReadAsTheMenuShowsThemAtTheRightEdge) {
    constexpr std::uint64_t controlOption = ModifierFlags::control | ModifierFlags::option;
    constexpr std::uint32_t returnKey = 36, leftArrow = 123, lKey = 37;
    struct Case {
        const char* name;
        std::vector<KeyCombination> bindings;
        std::string shortcut;
    };
    const Case cases[] = {
        {"letter", {{lKey, controlOption}}, "⌃⌥L"},
        {"every modifier in the menu's order", {{lKey, ModifierFlags::command | ModifierFlags::shift | controlOption}},
         "⌃⌥⇧⌘L"},
        {"arrow", {{leftArrow, controlOption | ModifierFlags::shift}}, "⌃⌥⇧←"},
        // Return is no key equivalent: it stands in brackets after the title instead.
        {"named key", {{returnKey, controlOption}}, ""},
        {"unbound", {}, ""},
    };
    for (const auto& each : cases) {
        host.bindings[Command::focusRight] = each.bindings;
        EXPECT_EQ(statusMenu.commandItem(Command::focusRight, host.bindings, std::nullopt, true).shortcutText(),
                  each.shortcut)
            << each.name;
    }
    statusMenu.menuNeedsUpdate();
    // Quit and Settings stand for no Command, so commandItem cannot build them and the complete
    // menu is needed.
    EXPECT_EQ(itemTitled(statusMenu.menu(), "Quit Ovra").shortcutText(), "⌘Q");
    EXPECT_EQ(itemTitled(statusMenu.menu(), "Settings…").shortcutText(), "⌘,");
}

// The action frees the vector that holds its own item, and with it the stored function and what
// that captured. Reading the title afterwards works only if activate runs on a copy of the item.
TEST(MenuItemTests, AnActionMayRebuildTheMenuThatHoldsItsItem) {
    Menu menu;
    std::string seen;
    MenuItem item;
    item.title = "Rebuild";
    item.action = [&](const MenuItem& chosen) {
        // Swapping with an empty temporary gives the storage back at once; clear would destroy the
        // items but may keep their memory allocated.
        std::vector<MenuItem>().swap(menu.items);  // frees the item itself
        seen = chosen.title;
    };
    // push_back stores a copy, so the item activated below is the one inside the vector and not
    // this local one.
    menu.items.push_back(item);
    EXPECT_TRUE(menu.items[0].activate());
    EXPECT_EQ(seen, "Rebuild");
    // Separators and headers can be activated without harm: they have no action, and the answer is
    // false.
    EXPECT_FALSE(MenuItem::separator().activate());
    EXPECT_FALSE(MenuItem::sectionHeader("Header").activate());
}

}  // namespace
}  // namespace ovra
