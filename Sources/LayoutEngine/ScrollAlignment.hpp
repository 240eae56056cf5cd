#pragma once

namespace ovra {

// The edge a revealed column is aligned to when centring does not apply, and the column edges a
// settled scroll snaps to.
enum class ScrollAlignment { nearest, leading, trailing };

}  // namespace ovra
