#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <optional>
#include <string>
#include <vector>

#include "Ovra/ViewModels/GuidedStart/ViewAnimation.hpp"

namespace ovra {

// A symbol whose change of name is animated as a replacement: the old symbol shrinks and fades
// out during the first half of the spring while the new one grows from half its size and fades
// in over all of it. A change of colour alone is shown at once.
class SymbolReplacement {
public:
    struct Drawn {
        std::string name;
        QColor color;
        double opacity = 1;
        double scale = 1;

        bool operator==(const Drawn&) const = default;
    };

    SymbolReplacement(platform::RunLoop& runLoop, SpringCurve spring, std::string name, QColor color);

    void set(const std::string& name, const QColor& color);
    const std::string& name() const { return current_.name; }

    // What is drawn now: the old symbol first while it is still visible, then the new one.
    std::vector<Drawn> drawn() const;
    // Draws into the square centred in `bounds`, scaled about its centre.
    void draw(QPainter& painter, const QRectF& bounds, double lineWidth = 1.6) const;

    // Its `onFrame` redraws the symbol's view.
    ViewAnimation& animation() { return animation_; }

private:
    ViewAnimation animation_;
    Drawn current_;
    std::optional<Drawn> previous_;
};

}  // namespace ovra
