#pragma once

namespace ovra {

// The desktop the application arranges: the person's real X11 desktop, or the simulated one
// (in a window of its own, or headless).
enum class DesktopKind { x11, simulated };

}  // namespace ovra
