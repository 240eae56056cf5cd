#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>

#include "Ovra/ViewModels/AnimatedValue.hpp"
#include "Ovra/Interface/SoftShadow.hpp"
#include "Ovra/Engine/Presentation/OverviewTile.hpp"
#include "Platform/PixelImage.hpp"

namespace ovra {

// One window of the overview: a rounded card showing the live thumbnail once its first frame
// arrives, the application's icon until then; a white border while selected, an accent border
// on the focused window's card.
class OverviewTileView {
public:
    static constexpr double cornerRadius = 12;
    static constexpr double borderWidth = 3;
    static constexpr double largestIcon = 64;

    // `onChange` is called whenever the card must be drawn again.
    OverviewTileView(OverviewTile tile, std::shared_ptr<const QImage> icon, platform::RunLoop& runLoop,
                     std::function<void()> onChange);

    const OverviewTile& tile() const { return tile_; }
    // Shown when the pointer rests on the card: the title, as plain text.
    const std::string& toolTip() const { return tile_.title; }

    // Where the card is now (animations move it), in the overview's coordinates.
    Rect frame() const { return frame_.value(); }
    void setFrame(const Rect& frame) { frame_.set(frame); }
    void animateFrame(const Rect& frame, double duration, TimingCurve curve) { frame_.animate(frame, duration, curve); }

    bool isHighlighted() const { return isHighlighted_; }
    void setHighlighted(bool highlighted) {
        isHighlighted_ = highlighted;
        updateBorder();
    }
    // 3 points when selected or focused, else none; white when selected, else the accent.
    double border() const { return border_; }
    QColor borderColor() const { return borderColor_; }

    // The square the icon takes, centred; relative to the card.
    Rect iconFrame() const;
    bool isIconHidden() const { return isIconHidden_; }
    const std::shared_ptr<const QImage>& icon() const { return icon_; }
    const std::shared_ptr<const platform::PixelImage>& thumbnail() const { return thumbnail_; }
    // Shows the surface; the icon stays hidden from then on.
    void display(std::shared_ptr<const platform::PixelImage> surface);

    void draw(QPainter& painter) const;

private:
    void updateBorder();
    void changed() const {
        if (onChange_) onChange_();
    }

    OverviewTile tile_;
    std::shared_ptr<const QImage> icon_;
    std::function<void()> onChange_;
    AnimatedValue<Rect> frame_;
    bool isHighlighted_ = false;
    double border_ = 0;
    QColor borderColor_;
    bool isIconHidden_ = false;
    std::shared_ptr<const platform::PixelImage> thumbnail_;
    // The thumbnail as drawn, converted once per frame.
    std::shared_ptr<const QImage> thumbnailImage_;
    // Black at 35 %, blurred by 18 points, 6 points below the card.
    SoftShadow shadow_{QColor(0, 0, 0, 89), 18, QPointF(0, 6)};
};

}  // namespace ovra
