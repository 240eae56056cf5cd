#pragma once

namespace ovra {

// `down` is towards higher window indices within a column (windows are listed top to bottom).
enum class VerticalDirection { up, down };

}  // namespace ovra
