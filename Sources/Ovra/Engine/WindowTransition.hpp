#pragma once

namespace ovra {

// A minimise or restore animation the engine is waiting out.
enum class WindowTransition { minimizing, restoring };

}  // namespace ovra
