#pragma once

namespace ovra {

// Whether a column put into a strip becomes its focused column.
enum class Focusing { keepsFocus, takesFocus };

}  // namespace ovra
