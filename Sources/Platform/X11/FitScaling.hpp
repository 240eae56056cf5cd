#pragma once

#include <cstdint>

#include "Platform/PixelImage.hpp"

namespace ovra::x11 {

// A picture of `width` × `height` with `source` scaled into it keeping its proportions,
// centred, the margins left clear. Each pixel averages the source pixels it covers, so text
// in a small thumbnail stays legible rather than flickering as nearest-neighbour would.
// `source` is `sourceWidth` × `sourceHeight` premultiplied ARGB, `stride` pixels a row.
platform::PixelImage scaledToFit(const std::uint32_t* source, int sourceWidth, int sourceHeight, int stride, int width,
                                 int height);

}  // namespace ovra::x11
