/*
 * Checks the translation from Qt's keys and modifiers to macOS virtual key codes and the
 * application's own modifier flags. Key codes name positions on the keyboard, so the table depends
 * on the keypad flag as well as on the key.
 */
#include <gtest/gtest.h>

#include "Ovra/Input/KeyCombination.hpp"
#include "Ovra/Interface/Settings/KeyCodeTable.hpp"

namespace ovra {
namespace {

TEST(KeyCodeTableTests, QtKeysBecomeTheVirtualKeyCodesOfTheirPositions) {
    struct Row {
        int key;
        bool keypad;
        std::optional<std::uint32_t> code;
    };
    // Key_1 and Key_Exclam share code 18, being one physical key, while the keypad flag turns 1
    // from 18 into 83. Code 0 is a real key, A, so keys without a code need nullopt.
    const std::vector<Row> rows = {
        {Qt::Key_A, false, 0},        {Qt::Key_H, false, 4},        {Qt::Key_Q, false, 12},
        {Qt::Key_1, false, 18},       {Qt::Key_Exclam, false, 18},  {Qt::Key_Equal, false, 24},
        {Qt::Key_Equal, true, 81},    {Qt::Key_1, true, 83},        {Qt::Key_Return, false, 36},
        {Qt::Key_Enter, false, 76},   {Qt::Key_Escape, false, 53},  {Qt::Key_Backtab, false, 48},
        {Qt::Key_Left, false, 123},   {Qt::Key_PageUp, false, 116}, {Qt::Key_F1, false, 122},
        {Qt::Key_F12, false, 111},    {Qt::Key_Shift, false, std::nullopt},
        {Qt::Key_VolumeUp, false, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(KeyCodeTable::keyCode(row.key, row.keypad), row.code);
    }
    EXPECT_TRUE(KeyCodeTable::isModifierKey(Qt::Key_CapsLock));
    EXPECT_FALSE(KeyCodeTable::isModifierKey(Qt::Key_Escape));
}

TEST(KeyCodeTableTests, ModifiersBecomeTheFourModifierFlags) {
    EXPECT_EQ(KeyCodeTable::modifierFlags(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier),
              ModifierFlags::control | ModifierFlags::option | ModifierFlags::shift | ModifierFlags::command);
    // Modifiers outside those four add no flag.
    EXPECT_EQ(KeyCodeTable::modifierFlags(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);
}

}  // namespace
}  // namespace ovra
