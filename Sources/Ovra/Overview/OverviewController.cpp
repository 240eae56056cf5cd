/*
 * Builds and runs the full-display overview: it scales strips into centred rows, presents the
 * cards in the view, fades the panel and captures a thumbnail for each listed window. Input goes
 * from the panel to the view, whose callbacks come back here and on to the engine. Drawing flows
 * the other way: a change in the view posts one redraw, which hands the drawn image to the panel.
 * Showing, and hiding while visible, both raise presentationNumber_, and asynchronous answers
 * compare it with the number they captured, so that a late one cannot touch a newer overview.
 */
#include "Ovra/Overview/OverviewController.hpp"

#include <algorithm>
#include <map>

#include "Ovra/WindowSystem/CoordinateSpace.hpp"

namespace ovra {

// The initialisers follow the declaration order of the members: alpha_ writes to panel_ and view_
// asks icons_ for icons, so each must come after the member it uses.
OverviewController::OverviewController(Services services)
    : services_(std::move(services)),
      icons_(services_.workspace),
      panel_({services_.ownWindows, services_.displays}, level, false),
      view_(services_.runLoop, [this](std::int32_t process) { return icons_.icon(process); }),
      alpha_(services_.runLoop, 0.0, [this](const double& alpha) { panel_.setAlpha(alpha); }) {
    if (!services_.thumbnailQueue) services_.thumbnailQueue = WindowThumbnailStream::sharedQueue();
    view_.onSelection = lifetime_.guard([](OverviewController& self, WindowIdentifier window) {
        // Hiding comes first, so the fade-out is already under way when the engine focuses the
        // window.
        self.hide();
        if (self.onSelection) self.onSelection(window);
    });
    view_.onDismissal = lifetime_.guard([](OverviewController& self) { self.hide(); });
    view_.onColumnMove = lifetime_.guard([](OverviewController& self, WindowIdentifier window, int position) {
        if (self.onColumnMove) self.onColumnMove(window, position);
    });
    view_.onNeedsDisplay = lifetime_.guard([](OverviewController& self) { self.setNeedsDisplay(); });
    panel_.setKeyHandler([this](const platform::OwnWindowKeyEvent& event) { view_.keyDown(event); });
    panel_.setMouseHandler([this](const platform::OwnWindowMouseEvent& event) {
        using Kind = platform::OwnWindowMouseEvent::Kind;
        switch (event.kind) {
            case Kind::moved: view_.mouseMoved(event.location); break;
            case Kind::down: view_.mouseDown(event.location); break;
            case Kind::dragged: view_.mouseDragged(event.location); break;
            case Kind::up: view_.mouseUp(event.location); break;
            case Kind::entered:
            case Kind::exited: break;
        }
    });
}

OverviewController::~OverviewController() { stopCapturing(); }

// Uses the largest scale at which the widest row and the stacked rows both fit. With a 1720 by
// 1000 frame and two rows of 4000 by 900, width allows 1600 / 4000 = 0.4 and height (1000 - 120 -
// 48) / 1800 = 0.46, so 0.4 wins. The rows then start at y = (1000 - 720 - 48) / 2 = 116 and 116 +
// 360 + 48 = 524.
OverviewController::Layout OverviewController::layout(const OverviewPresentation& presentation) {
    const double width = presentation.frame.width();
    const double height = presentation.frame.height();
    double widest = 1;
    double totalHeight = 0;
    for (const auto& row : presentation.rows) {
        widest = std::max(widest, row.contentSize.width);
        totalHeight += row.contentSize.height;
    }
    if (presentation.rows.empty()) widest = 1;
    // Gaps between rows keep their size at any scale, so they are taken off the height before
    // dividing.
    const double gaps = rowGap * (presentation.rows.empty() ? 0 : static_cast<double>(presentation.rows.size() - 1));
    const double scale = std::min({(width - 2 * edgeMargin) / std::max(widest, 1.0),
                                   (height - 2 * edgeMargin - gaps) / std::max(totalHeight, 1.0), largestScale});
    Layout result;
    result.scale = scale;
    std::vector<OverviewView::TileLayout>& layouts = result.tiles;
    double y = (height - totalHeight * scale - gaps) / 2;
    for (const auto& row : presentation.rows) {
        const double x = (width - scale * row.contentSize.width) / 2;
        for (const auto& tile : row.tiles) {
            const Rect& strip = tile.stripFrame;
            const Rect end(x + scale * strip.minX(), y + scale * strip.minY(), scale * strip.width(),
                           scale * strip.height());
            // A window's frame on the display is moved into the overview's own coordinates. A tile
            // without one starts where it ends and so does not glide in.
            const Rect start = tile.displayFrame
                                   ? tile.displayFrame->offsetBy(-presentation.frame.minX(), -presentation.frame.minY())
                                   : end;
            layouts.push_back({tile, start, end});
        }
        y += scale * row.contentSize.height + rowGap;
    }
    return result;
}

void OverviewController::show(const OverviewPresentation& presentation) {
    // Raised before anything else, so that the completion of an earlier fade-out no longer orders
    // out the panel being shown again.
    ++presentationNumber_;
    stopCapturing();
    panel_.setFrame(CoordinateSpace::accessibilityRect(presentation.frame, panel_.mainScreenHeight()));
    const Layout placed = layout(presentation);
    const auto& layouts = placed.tiles;
    view_.setSize(presentation.frame.size);
    // The end frames are already scaled, so the gap used to pack columns must be scaled alike: 16
    // at a scale of 0.4 becomes 6.4.
    view_.present(layouts, placed.scale * presentation.columnGap);
    // Transparent before it is ordered front; otherwise the panel could appear at its previous
    // opacity before the fade starts.
    alpha_.set(0);
    panel_.makeKey();
    panel_.orderFront();
    alpha_.animate(1, fadeInDuration, TimingCurve::easeOut);
    view_.moveTilesToOverviewPositions(fadeInDuration, TimingCurve::easeOut);
    redraw();
    startCapturing(layouts);
}

void OverviewController::hide() {
    // A panel still fading out counts as visible, so a second call restarts the fade under a new
    // number and only the last completion removes the panel.
    if (!isVisible()) return;
    const int number = ++presentationNumber_;
    stopCapturing();
    alpha_.animate(0, fadeOutDuration, TimingCurve::linear, lifetime_.guard([number](OverviewController& self, bool) {
        if (self.presentationNumber_ == number) self.panel_.orderOut();
    }));
}

void OverviewController::stopCapturing() {
    for (const auto& stream : streams_) stream->stop();
    streams_.clear();
}

void OverviewController::startCapturing(const std::vector<OverviewView::TileLayout>& layouts) {
    platform::ScreenCapture& capture = services_.screenCapture;
    // Without access no stream is made and the cards keep their icons.
    if (!capture.preflight()) {
        // Asked once a run: the system's prompt is not shown again until the next start.
        if (!hasRequestedCaptureAccess_) {
            hasRequestedCaptureAccess_ = true;
            capture.requestAccess();
        }
        return;
    }
    // The number and a copy of the layouts travel with the request, because the layouts of show()
    // are gone by the time a later answer arrives.
    const int number = presentationNumber_;
    platform::ShareableContentOptions options;
    options.excludesDesktopWindows = false;
    // Strips can reach beyond the display, so windows that are off screen must be listed too.
    options.onScreenWindowsOnly = false;
    capture.shareableContent(options, lifetime_.guard([number, layouts](OverviewController& self,
                                                                        const std::optional<platform::ShareableContent>& content,
                                                                        const std::optional<std::string>&) {
        self.streamThumbnails(content, number, layouts);
    }));
}

void OverviewController::streamThumbnails(const std::optional<platform::ShareableContent>& content, int number,
                                          const std::vector<OverviewView::TileLayout>& layouts) {
    // Used only to test which window numbers exist. Without content it stays empty, and no card
    // gets a stream.
    std::map<std::uint32_t, platform::ShareableWindow> windows;
    if (content) {
        for (const auto& window : content->windows) windows.emplace(window.windowID, window);
    }
    // The answer belongs to an overview that was closed or opened again meanwhile.
    if (!isVisible() || presentationNumber_ != number) return;
    stopCapturing();
    std::vector<std::shared_ptr<WindowThumbnailStream>> streams;
    for (const auto& layout : layouts) {
        if (!layout.tile.windowNumber || !windows.count(*layout.tile.windowNumber)) continue;
        const WindowIdentifier window = layout.tile.window;
        // Sized for the card's final place, not for the window: a card of 300 by 200 points asks
        // for 600 by 400 pixels.
        const Size pixels{backingScaleFactor * layout.end.width(), backingScaleFactor * layout.end.height()};
        streams.push_back(WindowThumbnailStream::make(
            services_.screenCapture, *layout.tile.windowNumber, pixels, services_.thumbnailQueue, services_.runLoop,
            lifetime_.guard([window](OverviewController& self, std::shared_ptr<const platform::PixelImage> surface) {
                self.view_.display(std::move(surface), window);
            }),
            services_.log));
    }
    streams_ = std::move(streams);
}

void OverviewController::setNeedsDisplay() {
    // Many changes in one turn, such as several cards moving, share a single posted redraw.
    if (redrawPending_) return;
    redrawPending_ = true;
    services_.runLoop.post(lifetime_.guard([](OverviewController& self) { self.redraw(); }));
}

void OverviewController::redraw() {
    // Cleared before drawing, so that a later change can post again.
    redrawPending_ = false;
    panel_.setContent(view_.draw());
}

}  // namespace ovra
