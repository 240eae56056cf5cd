#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Ovra/ViewModels/AnimatedValue.hpp"
#include "Ovra/Interface/ApplicationIcons.hpp"
#include "Ovra/Interface/OverlayPanel.hpp"
#include "Ovra/Engine/Presentation/OverviewPresentation.hpp"
#include "Ovra/Overview/OverviewView.hpp"
#include "Ovra/ViewModels/Overview/WindowThumbnailStream.hpp"
#include "Platform/LogSink.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"
#include "Platform/ScreenCapture.hpp"
#include "Ovra/Engine/OverviewControlling.hpp"
#include "Platform/Workspace.hpp"

namespace ovra {

// The overview: every strip of one display at once, one row per strip, scaled to fit, with a
// live thumbnail of each window. It fades in while the cards glide from the windows to their
// places, starts capture once it shows, stops it when it hides, and hands the user's choice
// (a window to focus, a column moved) to the engine. Main thread only.
class OverviewController final : public OverviewControlling {
public:
    struct Services {
        platform::OwnWindows& ownWindows;
        const platform::DisplayList& displays;
        const platform::Workspace& workspace;
        platform::RunLoop& runLoop;
        platform::ScreenCapture& screenCapture;
        // Where thumbnail samples arrive; the shared thumbnail queue when none.
        std::shared_ptr<platform::SerialQueue> thumbnailQueue;
        // Where a thumbnail that cannot be captured is reported.
        std::shared_ptr<platform::LogSink> log;
    };

    static constexpr std::int64_t level = 101;
    static constexpr double rowGap = 48;
    static constexpr double edgeMargin = 60;
    static constexpr double largestScale = 0.6;
    static constexpr double fadeInDuration = 0.28;
    static constexpr double fadeOutDuration = 0.15;
    // The screen list tells no pixel density; thumbnails are captured for a Retina screen.
    static constexpr double backingScaleFactor = 2;

    explicit OverviewController(Services services);
    ~OverviewController();

    // A card chosen reaches `onSelection` after the overview started hiding; a column dropped
    // at a new position of its strip reaches `onColumnMove`, and the overview stays open.
    void show(const OverviewPresentation& presentation) override;
    // Fades a visible overview out; nothing when it is not visible.
    void hide() override;
    // Until the fade-out completes.
    bool isVisible() const override { return panel_.isVisible(); }

    // Where every card goes for a presentation, in the overview's coordinates, and the scale
    // the strips are shown at.
    struct Layout {
        double scale = 0;
        std::vector<OverviewView::TileLayout> tiles;
    };
    static Layout layout(const OverviewPresentation& presentation);

    OverviewView& view() { return view_; }
    const OverlayPanel& panel() const { return panel_; }
    int presentationNumber() const { return presentationNumber_; }
    bool hasRequestedCaptureAccess() const { return hasRequestedCaptureAccess_; }
    const std::vector<std::shared_ptr<WindowThumbnailStream>>& streams() const { return streams_; }

private:
    void stopCapturing();
    void startCapturing(const std::vector<OverviewView::TileLayout>& layouts);
    void streamThumbnails(const std::optional<platform::ShareableContent>& content, int number,
                          const std::vector<OverviewView::TileLayout>& layouts);
    void setNeedsDisplay();
    void redraw();

    Services services_;
    ApplicationIcons icons_;
    OverlayPanel panel_;
    OverviewView view_;
    AnimatedValue<double> alpha_;
    std::vector<std::shared_ptr<WindowThumbnailStream>> streams_;
    int presentationNumber_ = 0;
    bool hasRequestedCaptureAccess_ = false;
    bool redrawPending_ = false;
    platform::LifetimeToken<OverviewController> lifetime_{*this};
};

}  // namespace ovra
