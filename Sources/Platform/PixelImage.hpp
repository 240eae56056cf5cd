#pragma once

#include <cstdint>
#include <vector>

namespace ovra::platform {

// A picture as the window server and the capture service hand it around: premultiplied
// 32-bit ARGB pixels (0xAARRGGBB), row by row from the top. Our own windows show one as their
// content, and a capture stream delivers its frames as one (the surface of a frame).
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    PixelImage() = default;
    PixelImage(int width, int height, std::uint32_t fill = 0)
        : width(width > 0 ? width : 0),
          height(height > 0 ? height : 0),
          pixels(static_cast<std::size_t>(this->width) * static_cast<std::size_t>(this->height), fill) {}

    bool isEmpty() const { return width == 0 || height == 0; }
    // 0 outside the picture.
    std::uint32_t pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }

    friend bool operator==(const PixelImage&, const PixelImage&) = default;
};

}  // namespace ovra::platform
