/*
 * Answers what a virtual key code types by looking it up in a fixed table. Each ready-made layout
 * is built once, on first use, from its own keys merged with the shared ones, and is then handed
 * out as a pointer to const, so several threads can translate with it without a lock. Only the
 * choice of the current layout changes; it sits in one slot behind a mutex.
 */
#include "Platform/KeyboardLayout.hpp"

#include <mutex>

namespace ovra::platform {
namespace {

// What the keys type on a keyboard with nothing held down. Keys that type nothing are left
// out; function and navigation keys type the control characters the platform gives them.
std::map<std::uint16_t, std::string> sharedKeys() {
    return {
        {36, "\r"}, {48, "\t"}, {49, " "}, {51, "\x08"}, {53, "\x1b"}, {117, "\x7f"},
        {115, "\x01"}, {119, "\x04"}, {116, "\x0b"}, {121, "\x0c"},
        {123, "\x1c"}, {124, "\x1d"}, {126, "\x1e"}, {125, "\x1f"},
        {122, "\x10"}, {120, "\x10"}, {99, "\x10"}, {118, "\x10"}, {96, "\x10"}, {97, "\x10"},
        {98, "\x10"}, {100, "\x10"}, {101, "\x10"}, {109, "\x10"}, {103, "\x10"}, {111, "\x10"},
        // Keypad.
        {65, "."}, {67, "*"}, {69, "+"}, {75, "/"}, {76, "\x03"}, {78, "-"}, {81, "="},
        {82, "0"}, {83, "1"}, {84, "2"}, {85, "3"}, {86, "4"}, {87, "5"}, {88, "6"},
        {89, "7"}, {91, "8"}, {92, "9"},
    };
}

// emplace leaves an existing entry alone, so a layout that lists a shared code itself, say 49,
// keeps its own text for it.
std::map<std::uint16_t, std::string> withSharedKeys(std::map<std::uint16_t, std::string> keys) {
    for (auto& [code, text] : sharedKeys()) keys.emplace(code, text);
    return keys;
}

// Guards the pointer in the slot, not the layouts. Hold it for every use of currentSlot(), because
// the reference that function returns is still usable after the call.
std::mutex currentMutex;
// The static is filled on the first call, which runs with currentMutex held. unitedStates() must
// therefore never take that mutex, which is not recursive.
std::shared_ptr<const KeyboardLayout>& currentSlot() {
    static std::shared_ptr<const KeyboardLayout> slot = KeyboardLayout::unitedStates();
    return slot;
}

}  // namespace

KeyboardLayout::KeyboardLayout(std::string name, std::map<std::uint16_t, std::string> characters,
                               std::int32_t failureStatus)
    : name_(std::move(name)), characters_(std::move(characters)), failureStatus_(failureStatus) {}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::unitedStates() {
    static const auto layout = std::make_shared<const KeyboardLayout>(
        "U.S.", withSharedKeys({
                    {0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},  {6, "z"},
                    {7, "x"},  {8, "c"},  {9, "v"},  {11, "b"}, {12, "q"}, {13, "w"}, {14, "e"},
                    {15, "r"}, {16, "y"}, {17, "t"}, {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"},
                    {22, "6"}, {23, "5"}, {24, "="}, {25, "9"}, {26, "7"}, {27, "-"}, {28, "8"},
                    {29, "0"}, {30, "]"}, {31, "o"}, {32, "u"}, {33, "["}, {34, "i"}, {35, "p"},
                    {37, "l"}, {38, "j"}, {39, "'"}, {40, "k"}, {41, ";"}, {42, "\\"}, {43, ","},
                    {44, "/"}, {45, "n"}, {46, "m"}, {47, "."}, {50, "`"},
                }));
    return layout;
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::french() {
    static const auto layout = std::make_shared<const KeyboardLayout>(
        "French", withSharedKeys({
                      {0, "q"},  {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},
                      {6, "w"},  {7, "x"},  {8, "c"},  {9, "v"},  {10, "@"}, {11, "b"},
                      {12, "a"}, {13, "z"}, {14, "e"}, {15, "r"}, {16, "y"}, {17, "t"},
                      {18, "&"}, {19, "é"}, {20, "\""}, {21, "'"}, {22, "§"}, {23, "("},
                      {24, "-"}, {25, "ç"}, {26, "è"}, {27, ")"}, {28, "!"}, {29, "à"},
                      {30, "$"}, {31, "o"}, {32, "u"}, {33, "^"}, {34, "i"}, {35, "p"},
                      {37, "l"}, {38, "j"}, {39, "ù"}, {40, "k"}, {41, "m"}, {42, "`"},
                      {43, ";"}, {44, "="}, {45, "n"}, {46, ","}, {47, ":"}, {50, "<"},
                  }));
    return layout;
}

// Shares the U.S. table, but the status wins over it: code 0 gives -50 and empty text here,
// although the table holds "a" for it.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::failingTranslation() {
    static const auto layout =
        std::make_shared<const KeyboardLayout>("Failing", unitedStates()->characters_, -50);
    return layout;
}

// The pointer is copied under the lock, so the caller's layout stays alive and unchanged even when
// setCurrent replaces it a moment later.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::current() {
    std::lock_guard lock(currentMutex);
    return currentSlot();
}

// Null is accepted and means that there is no layout; callers of current() must test for it before
// they translate.
void KeyboardLayout::setCurrent(std::shared_ptr<const KeyboardLayout> layout) {
    std::lock_guard lock(currentMutex);
    currentSlot() = std::move(layout);
}

KeyboardLayout::Translation KeyboardLayout::translate(std::uint16_t keyCode) const {
    if (failureStatus_ != 0) return {failureStatus_, {}};
    auto found = characters_.find(keyCode);
    // A key without an entry is no error: code 10 gives status 0 and empty text on the U.S.
    // layout, but "@" on the French one.
    if (found == characters_.end()) return {0, {}};
    return {0, found->second};
}

}  // namespace ovra::platform
