#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/ViewModels/GuidedStart/KeycapRow.hpp"
#include "Ovra/ViewModels/GuidedStart/ViewAnimation.hpp"

namespace ovra {

// Draws the key caps of a key combination, lit or not, or "No shortcut" without one. With a
// run loop, a change of the light fades in 0.15 s on an ease-out curve.
class KeycapRowView : public QWidget {
public:
    static constexpr double fadeDuration = 0.15;

    KeycapRowView(KeycapRow row, GuidedStartStyle style, platform::RunLoop* runLoop = nullptr, QWidget* parent = nullptr);
    ~KeycapRowView() override;

    void setRow(KeycapRow row);
    const KeycapRow& row() const { return row_; }

    // A cap is at least 28 × 28; a name of several characters is 12 wider than its text.
    static QSizeF keycapSize(const std::string& name);
    // 0 unlit, 1 lit; in between while it fades.
    double light() const;
    // The cap's fill for a light.
    QColor fill(double light) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeycapRow row_;
    GuidedStartStyle style_;
    double fadeFrom_ = 0;
    // None without a run loop: the light then changes at once.
    std::unique_ptr<ViewAnimation> fade_;
};

}  // namespace ovra
