#pragma once

namespace ovra {

// How a layout pass moves the windows: springing (or gliding) to their places, or straight there.
enum class LayoutAnimation { immediate, animated };

}  // namespace ovra
