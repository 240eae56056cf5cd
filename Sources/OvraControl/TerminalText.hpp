#pragma once

#include <string>
#include <string_view>

namespace ovra::TerminalText {

// The text as it may be written to a terminal when it comes from the user: control characters
// (C0, DEL and the C1 controls, which some terminals take as escape sequences) and bytes that
// are not UTF-8 become "\xHH" for each of their bytes, so the text cannot move the cursor, set
// the title or clear the screen. Printable characters stay as they are.
std::string escaped(std::string_view text);

}  // namespace ovra::TerminalText
