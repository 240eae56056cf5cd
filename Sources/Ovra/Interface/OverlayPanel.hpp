#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Foundation/Geometry.hpp"
#include "Platform/DisplayList.hpp"
#include "Platform/OwnWindows.hpp"

namespace ovra {

// The borderless, transparent, non-activating panel of every overlay: one of our own windows
// that joins every Space, never takes the keyboard, and is placed just above one window or at
// the front of its level.
class OverlayPanel {
public:
    // The platform services a panel needs; they outlive it.
    struct Services {
        platform::OwnWindows& ownWindows;
        const platform::DisplayList& displays;
    };

    OverlayPanel(Services services, std::int64_t level, bool ignoresMouseEvents);
    OverlayPanel(const OverlayPanel&) = delete;
    OverlayPanel& operator=(const OverlayPanel&) = delete;

    // The window the panel was last ordered above; none at creation and after it was last
    // brought to the front without one.
    std::optional<std::uint32_t> anchorWindowNumber() const { return anchor_; }

    // Frames the panel on `rect` (global top-left coordinates) and orders it just above
    // `anchor`, or to the front without one. A visible panel already above the right window is
    // not re-ordered, so the passes of an animation only move its frame.
    void place(const Rect& rect, std::optional<std::uint32_t> anchor) { place(rect, anchor, mainScreenHeight()); }
    // The same with the main screen's height already known, as a layout pass has it for all of
    // its panels.
    void place(const Rect& rect, std::optional<std::uint32_t> anchor, double mainScreenHeight);
    // Frames the panel on `rect` and brings it to the front when it is hidden or has an anchor;
    // a visible panel without an anchor stays where it is.
    void placeInFront(const Rect& rect, double mainScreenHeight);
    // In front of its level, whatever was there, without an anchor.
    void orderFront() { order(std::nullopt); }
    void orderOut();
    bool isVisible() const;

    // Screen coordinates; set only when it differs from the current frame.
    Rect frame() const;
    void setFrame(const Rect& screenFrame);
    // Global top-left coordinates.
    Rect topLeftFrame() const;

    double alpha() const;
    void setAlpha(double alpha);
    // What the panel shows, at its frame's size.
    void setContent(const QImage& image);
    void setContent(std::shared_ptr<const platform::PixelImage> image);
    void setMouseHandler(std::function<void(const platform::OwnWindowMouseEvent&)> handler);
    // Only the overview takes the keyboard; overlays never do.
    void makeKey();
    void setKeyHandler(std::function<void(const platform::OwnWindowKeyEvent&)> handler);

    std::uint32_t windowNumber() const;
    std::int64_t level() const { return level_; }
    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    // How often the panel was ordered (to the front or above a window) and framed, for the
    // checks that animation passes do neither needlessly.
    std::size_t orderingCount() const { return orderings_; }
    std::size_t framingCount() const { return framings_; }

    // The height that flips global top-left coordinates into screen coordinates.
    double mainScreenHeight() const;

private:
    void order(std::optional<std::uint32_t> anchor);

    Services services_;
    std::int64_t level_;
    bool ignoresMouseEvents_;
    std::unique_ptr<platform::OwnWindow> window_;
    std::optional<std::uint32_t> anchor_;
    std::size_t orderings_ = 0;
    std::size_t framings_ = 0;
};

// Our pictures in the window server's form (premultiplied ARGB, row by row).
std::shared_ptr<const platform::PixelImage> pixelImage(const QImage& image);
QImage qImage(const platform::PixelImage& image);

}  // namespace ovra
