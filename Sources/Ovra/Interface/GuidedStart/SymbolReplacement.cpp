/*
 * Holds the present symbol and, while a replacement runs, the one it replaces. set() moves the
 * present symbol to previous_ and starts the spring, drawn() turns the progress into opacities and
 * scales, and draw() paints the result.
 */
#include "Ovra/Interface/GuidedStart/SymbolReplacement.hpp"

#include <algorithm>

#include "Ovra/Interface/GuidedStart/GuidedStartSymbols.hpp"

namespace ovra {

SymbolReplacement::SymbolReplacement(platform::RunLoop& runLoop, SpringCurve spring, std::string name, QColor color)
    : animation_(runLoop, spring), current_{std::move(name), color} {
    animation_.onFinish = [this] { previous_.reset(); };
}

void SymbolReplacement::set(const std::string& name, const QColor& color) {
    // The same name during a replacement recolours the incoming symbol and lets the motion go on.
    if (name == current_.name) {
        current_.color = color;
        return;
    }
    previous_ = current_;
    current_ = {name, color};
    animation_.start();
}

std::vector<SymbolReplacement::Drawn> SymbolReplacement::drawn() const {
    if (!animation_.isRunning() || !previous_) return {current_};
    const double progress = animation_.progress();
    // Twice the progress, so the old symbol is gone at 0.5. At 0.25 it has opacity 0.5 and scale
    // 0.75, while the new one has 0.25 and 0.625.
    const double leaving = std::clamp(progress * 2, 0.0, 1.0);
    std::vector<Drawn> result;
    if (leaving < 1) {
        Drawn old = *previous_;
        old.opacity = 1 - leaving;
        old.scale = 1 - 0.5 * leaving;
        result.push_back(old);
    }
    Drawn coming = current_;
    coming.opacity = std::clamp(progress, 0.0, 1.0);
    coming.scale = 0.5 + 0.5 * progress;
    result.push_back(coming);
    return result;
}

void SymbolReplacement::draw(QPainter& painter, const QRectF& bounds, double lineWidth) const {
    for (const Drawn& symbol : drawn()) {
        if (symbol.opacity <= 0 || symbol.scale <= 0) continue;
        painter.save();
        painter.setOpacity(painter.opacity() * symbol.opacity);
        const QPointF centre = bounds.center();
        painter.translate(centre);
        painter.scale(symbol.scale, symbol.scale);
        painter.translate(-centre);
        GuidedStartSymbols::draw(painter, symbol.name, bounds, symbol.color, lineWidth);
        painter.restore();
    }
}

}  // namespace ovra
