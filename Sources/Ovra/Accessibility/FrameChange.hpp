#pragma once

namespace ovra {

// What a frame write changes: the position alone, or the size and the position.
enum class FrameChange { move, moveAndResize };

}  // namespace ovra
