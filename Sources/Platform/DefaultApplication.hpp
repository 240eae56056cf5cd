#pragma once

#include <functional>
#include <string>

namespace ovra::platform {

// Opens a file or an address with the user's default application, as the desktop's own
// "open" does: `xdg-open` started with the target as its one argument (no shell in between)
// and not waited for.
struct DefaultApplication {
    // `completion`, when given, receives the opener's exit status, or -1 when it could not be
    // started or the target is refused (empty, or starting with "-", which the opener would
    // take for an option); it runs on another thread.
    static void open(const std::string& target, std::function<void(int status)> completion = nullptr);
};

}  // namespace ovra::platform
