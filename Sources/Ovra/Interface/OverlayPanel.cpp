/*
 * Wraps a single platform window and keeps beside it the anchor it was last ordered above and
 * counts of orderings and framings. Placement converts a top-left rect to screen coordinates, sets
 * the frame, and only then decides whether the window has to be reordered. Reordering goes through
 * `order`, which keeps the anchor and the count in step with the window. The functions at the end
 * copy pictures between QImage and the platform's pixel form.
 */
#include "Ovra/Interface/OverlayPanel.hpp"

#include <cstring>

#include "Ovra/WindowSystem/CoordinateSpace.hpp"

namespace ovra {

OverlayPanel::OverlayPanel(Services services, std::int64_t level, bool ignoresMouseEvents)
    : services_(services), level_(level), ignoresMouseEvents_(ignoresMouseEvents) {
    platform::OwnWindowConfiguration configuration;
    configuration.frame = Rect::zero();
    configuration.level = level;
    configuration.joinsAllSpaces = true;
    configuration.ignoresMouseEvents = ignoresMouseEvents;
    window_ = services_.ownWindows.makeWindow(configuration);
    window_->setAlpha(1);
}

double OverlayPanel::mainScreenHeight() const { return CoordinateSpace::mainScreenHeight(services_.displays); }

void OverlayPanel::place(const Rect& rect, std::optional<std::uint32_t> anchor, double mainScreenHeight) {
    setFrame(CoordinateSpace::accessibilityRect(rect, mainScreenHeight));
    const bool visible = isVisible();
    // A visible panel without an anchor already counts as being in front: a call without an anchor
    // only moves it, while a call with one orders it above that window.
    if (visible && !anchor_) {
        if (anchor) order(anchor);
        return;
    }
    // With anchor 42 stored, another call for 42 needs only the new frame; a call for 57 or for no
    // anchor goes on to `order`, as does any call on a hidden panel.
    if (visible && anchor && anchor == anchor_) return;
    order(anchor);
}

void OverlayPanel::placeInFront(const Rect& rect, double mainScreenHeight) {
    setFrame(CoordinateSpace::accessibilityRect(rect, mainScreenHeight));
    if (isVisible() && !anchor_) return;
    order(std::nullopt);
}

void OverlayPanel::order(std::optional<std::uint32_t> anchor) {
    // Stored at each ordering, nullopt included, because the placement methods compare against it.
    // `orderOut` leaves it set; the hidden state then forces an ordering at the next placement.
    anchor_ = anchor;
    ++orderings_;
    if (anchor) {
        window_->orderAbove(*anchor);
    } else {
        window_->orderFrontRegardless();
    }
}

void OverlayPanel::orderOut() { window_->orderOut(); }
bool OverlayPanel::isVisible() const { return window_->isVisible(); }
Rect OverlayPanel::frame() const { return window_->frame(); }

void OverlayPanel::setFrame(const Rect& screenFrame) {
    if (window_->frame() == screenFrame) return;
    ++framings_;
    window_->setFrame(screenFrame);
}

// The conversion that places the panel also turns its screen frame back, since the vertical flip
// is its own inverse.
Rect OverlayPanel::topLeftFrame() const { return CoordinateSpace::accessibilityRect(frame(), mainScreenHeight()); }

double OverlayPanel::alpha() const { return window_->alpha(); }
void OverlayPanel::setAlpha(double alpha) { window_->setAlpha(alpha); }
void OverlayPanel::setContent(const QImage& image) { window_->setContent(pixelImage(image)); }
void OverlayPanel::setContent(std::shared_ptr<const platform::PixelImage> image) {
    window_->setContent(std::move(image));
}

void OverlayPanel::setMouseHandler(std::function<void(const platform::OwnWindowMouseEvent&)> handler) {
    window_->setMouseHandler(std::move(handler));
}

void OverlayPanel::makeKey() { window_->makeKey(); }

void OverlayPanel::setKeyHandler(std::function<void(const platform::OwnWindowKeyEvent&)> handler) {
    window_->setKeyHandler(std::move(handler));
}

std::uint32_t OverlayPanel::windowNumber() const { return window_->windowNumber(); }

std::shared_ptr<const platform::PixelImage> pixelImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto result = std::make_shared<platform::PixelImage>(image.width(), image.height());
    // Copied row by row because QImage has its own row stride, while the pixel array is packed: in
    // a picture 100 wide, row 2 starts at element 200.
    for (int y = 0; y < result->height; ++y) {
        std::memcpy(result->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(result->width),
                    image.constScanLine(y), static_cast<std::size_t>(result->width) * sizeof(std::uint32_t));
    }
    return result;
}

QImage qImage(const platform::PixelImage& image) {
    QImage result(image.width, image.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(result.scanLine(y),
                    image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                    static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
    }
    return result;
}

}  // namespace ovra
