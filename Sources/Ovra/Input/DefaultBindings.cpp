/*
 * Builds the shortcut table by running a fixed series of bind calls through a Builder, which
 * collects the combinations per command. bind() turns a character into a key code and hands it to
 * bindKey(), which adds the modifiers common to all. Each make() starts empty and looks the
 * characters up again, so a table made before a layout change keeps its old codes. Nothing here
 * compares combinations between commands, so a new one has to be checked against the existing
 * list.
 */
#include "Ovra/Input/DefaultBindings.hpp"

#include "Ovra/Input/KeyboardLayout.hpp"

namespace ovra {
namespace {

constexpr std::uint64_t controlOption = ModifierFlags::control | ModifierFlags::option;
constexpr std::uint64_t shift = ModifierFlags::shift;
constexpr std::uint64_t command = ModifierFlags::command;
constexpr std::uint64_t allowedExtras =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

constexpr std::uint32_t leftArrow = 123;
constexpr std::uint32_t rightArrow = 124;
constexpr std::uint32_t downArrow = 125;
constexpr std::uint32_t upArrow = 126;
constexpr std::uint32_t pageUp = 116;
constexpr std::uint32_t pageDown = 121;
// Kept apart from digitKeyCodes, which holds only 1 to 9 and is paired with the column numbers.
constexpr std::uint32_t zeroKey = 29;

// One direction: the letter and the arrow both trigger `focus`, and with shift both trigger
// `move`.
struct DirectionRow {
    Command focus;
    Command move;
    const char* letter;
    std::uint32_t arrow;
};

class Builder {
public:
    void bind(Command target, const char* character, std::uint64_t extras = 0) {
        // keyCode(typing:) answers 0...127 only.
        bindKey(target, static_cast<std::uint32_t>(KeyboardLayout::keyCode(character)), extras);
    }

    void bindKey(Command target, std::uint32_t keyCode, std::uint64_t extras = 0) {
        // The first use of a command creates its list and later calls append to it. Extras outside
        // the four modifier flags are dropped by the mask; shift | command as extras gives
        // control, option, shift and command together.
        bindings_[target].push_back({keyCode, controlOption | (extras & allowedExtras)});
    }

    // Callable only on an rvalue, because it moves the table out and leaves the builder spent.
    std::map<Command, std::vector<KeyCombination>> result() && { return std::move(bindings_); }

private:
    std::map<Command, std::vector<KeyCombination>> bindings_;
};

}  // namespace

std::map<Command, std::vector<KeyCombination>> DefaultBindings::make() {
    Builder builder;

    const DirectionRow directions[] = {
        {Command::focusLeft, Command::moveLeft, "h", leftArrow},
        {Command::focusDown, Command::moveDown, "j", downArrow},
        {Command::focusUp, Command::moveUp, "k", upArrow},
        {Command::focusRight, Command::moveRight, "l", rightArrow},
    };
    // Four combinations per row: the first puts "h" and then the left arrow on focusLeft, and the
    // same two with shift on moveLeft.
    for (const auto& row : directions) {
        builder.bind(row.focus, row.letter);
        builder.bindKey(row.focus, row.arrow);
        builder.bind(row.move, row.letter, shift);
        builder.bindKey(row.move, row.arrow, shift);
    }

    // Command keeps these apart from the plain arrows above: with it the left arrow goes to the
    // first column instead of one step left.
    builder.bindKey(Command::focusFirst, leftArrow, command);
    builder.bindKey(Command::focusLast, rightArrow, command);
    builder.bindKey(Command::moveFirst, leftArrow, shift | command);
    builder.bindKey(Command::moveLast, rightArrow, shift | command);

    const auto columns = Command::columnNumbers();
    for (std::size_t index = 0; index < columns.size(); ++index) {
        // Paired by index without a bounds check, so columnNumbers() must not outgrow the nine
        // digit codes. The codes are not in numerical order: index 4 takes 23 and index 5 takes
        // 22.
        builder.bindKey(Command::focusColumn(columns[index]), digitKeyCodes[index]);
        builder.bindKey(Command::moveToColumn(columns[index]), digitKeyCodes[index], shift);
    }

    builder.bind(Command::moveToNextDisplay, "n");

    builder.bind(Command::focusWorkspaceUp, "i");
    builder.bind(Command::focusWorkspaceDown, "u");
    builder.bind(Command::moveToWorkspaceUp, "i", shift);
    builder.bind(Command::moveToWorkspaceDown, "u", shift);
    // Appended to the lists begun above, so each workspace command has its letter first and its
    // page key second.
    builder.bindKey(Command::focusWorkspaceUp, pageUp);
    builder.bindKey(Command::focusWorkspaceDown, pageDown);
    builder.bindKey(Command::moveToWorkspaceUp, pageUp, shift);
    builder.bindKey(Command::moveToWorkspaceDown, pageDown, shift);

    builder.bind(Command::toggleManagement, "q");
    builder.bind(Command::toggleOverview, "o");
    builder.bind(Command::cycleWidth, "r");
    builder.bind(Command::toggleFullWidth, "f");
    builder.bind(Command::centerColumn, "c");

    builder.bind(Command::widen, "=");
    builder.bind(Command::narrow, "-");
    builder.bind(Command::taller, "=", shift);
    builder.bind(Command::shorter, "-", shift);

    builder.bindKey(Command::equalizeHeights, zeroKey);
    builder.bindKey(Command::equalizeWidths, zeroKey, shift);

    // Each bracket does an operation without shift and its inverse with shift.
    builder.bind(Command::stackIntoLeftColumn, "]");
    builder.bind(Command::stackIntoRightColumn, "[");
    builder.bind(Command::popOutRight, "]", shift);
    builder.bind(Command::popOutLeft, "[", shift);

    // Shift separates these from the plain keys: "t" alone toggles floating and "f" alone toggles
    // full width.
    builder.bind(Command::toggleTabbedColumn, "t", shift);
    builder.bind(Command::toggleFloating, "t");
    builder.bind(Command::switchFocusBetweenFloatingAndTiled, "f", shift);

    return std::move(builder).result();
}

}  // namespace ovra
