/*
 * Resamples an ARGB picture so that it fits a box of the requested size, centred and with its
 * proportions kept. scaledToFit works out the drawn size and its offset, span maps each drawn row
 * and column to a range of source pixels, and average reduces each such block to one pixel.
 */
#include "Platform/X11/FitScaling.hpp"

#include <algorithm>
#include <cmath>

namespace ovra::x11 {

namespace {

// The source rows or columns [begin, end) that destination index `index` of `count` covers.
struct Span {
    int begin = 0;
    int end = 0;
};

// Neighbouring spans meet without a gap when shrinking: 3 columns over 10 source columns take [0,
// 3), [3, 6) and [6, 10). When enlarging, a span could come out empty, so it is widened to one
// pixel, which average needs to avoid dividing by zero. The product is formed in 64 bits so that
// it does not overflow int.
Span span(int index, int count, int sourceLength) {
    const int begin = static_cast<int>(static_cast<long long>(index) * sourceLength / count);
    const int end = static_cast<int>(static_cast<long long>(index + 1) * sourceLength / count);
    return {begin, std::max(end, begin + 1)};
}

// The channels can be averaged separately because the colours are premultiplied by alpha. Each
// division rounds down.
std::uint32_t average(const std::uint32_t* source, int stride, Span columns, Span rows) {
    std::uint64_t a = 0, r = 0, g = 0, b = 0;
    for (int y = rows.begin; y < rows.end; ++y) {
        const std::uint32_t* row = source + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = columns.begin; x < columns.end; ++x) {
            const std::uint32_t pixel = row[x];
            a += pixel >> 24;
            r += (pixel >> 16) & 0xFF;
            g += (pixel >> 8) & 0xFF;
            b += pixel & 0xFF;
        }
    }
    const std::uint64_t n = static_cast<std::uint64_t>(columns.end - columns.begin) * (rows.end - rows.begin);
    return static_cast<std::uint32_t>(((a / n) << 24) | ((r / n) << 16) | ((g / n) << 8) | (b / n));
}

}  // namespace

platform::PixelImage scaledToFit(const std::uint32_t* source, int sourceWidth, int sourceHeight, int stride, int width,
                                 int height) {
    platform::PixelImage image(width, height);
    // Without a usable source the caller still gets a picture of the requested size.
    if (image.isEmpty() || !source || sourceWidth <= 0 || sourceHeight <= 0) return image;
    const double scale = std::min(static_cast<double>(width) / sourceWidth, static_cast<double>(height) / sourceHeight);
    // A very thin source would round away: 1000 × 1 into 100 × 100 has scale 0.1 and height 0,
    // which is raised to 1.
    const int drawnWidth = std::clamp(static_cast<int>(std::lround(sourceWidth * scale)), 1, width);
    const int drawnHeight = std::clamp(static_cast<int>(std::lround(sourceHeight * scale)), 1, height);
    // An odd leftover pixel goes to the right margin, and likewise to the bottom one.
    const int left = (width - drawnWidth) / 2;
    const int top = (height - drawnHeight) / 2;
    for (int y = 0; y < drawnHeight; ++y) {
        const Span rows = span(y, drawnHeight, sourceHeight);
        std::uint32_t* out = image.pixels.data() + static_cast<std::ptrdiff_t>(top + y) * width + left;
        for (int x = 0; x < drawnWidth; ++x) out[x] = average(source, stride, span(x, drawnWidth, sourceWidth), rows);
    }
    return image;
}

}  // namespace ovra::x11
