#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ovra::platform {

// Stands in for the user's current ASCII-capable keyboard layout and its key translation: a
// table of what each virtual key code types without modifiers. The current layout can be
// switched at any time, as the user switches input sources; there may be none at all.
class KeyboardLayout {
public:
    // The outcome of translating one key with the display action and no modifiers. A non-zero
    // status is a translation error; `text` is what the key types (it may be empty or blank).
    struct Translation {
        std::int32_t status = 0;
        std::string text;
    };

    // `failureStatus` other than 0 makes every translation fail with that status.
    KeyboardLayout(std::string name, std::map<std::uint16_t, std::string> characters,
                   std::int32_t failureStatus = 0);

    static std::shared_ptr<const KeyboardLayout> unitedStates();
    static std::shared_ptr<const KeyboardLayout> french();
    // A layout whose data is there but whose translation always fails (paramErr, -50).
    static std::shared_ptr<const KeyboardLayout> failingTranslation();

    // The current layout, or none when no layout input source can be read. Starts as the
    // U.S. layout. Safe from any thread.
    static std::shared_ptr<const KeyboardLayout> current();
    static void setCurrent(std::shared_ptr<const KeyboardLayout> layout);

    const std::string& name() const { return name_; }
    Translation translate(std::uint16_t keyCode) const;

private:
    std::string name_;
    std::map<std::uint16_t, std::string> characters_;
    std::int32_t failureStatus_;
};

}  // namespace ovra::platform
