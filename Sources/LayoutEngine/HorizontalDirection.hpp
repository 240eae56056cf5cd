#pragma once

namespace ovra {

// `right` is towards higher column indices.
enum class HorizontalDirection { left, right };

}  // namespace ovra
