#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/Presentation/TabBarPresentation.hpp"

namespace ovra {

// One tab bar as drawn: the column's tabs side by side, sharing the bar's width equally, on a
// rounded glass background; the active window's tab selected. Laid out on the whole bar, so a
// bar that is partly off the display is cut, not squeezed.
class TabBarView {
public:
    static constexpr double padding = 3;
    static constexpr double spacing = 2;
    static constexpr double cornerRadius = 10;
    static constexpr double tabCornerRadius = 7;
    static constexpr double fontSize = 12;

    explicit TabBarView(TabBarPresentation bar) : bar_(std::move(bar)) {}

    const TabBarPresentation& bar() const { return bar_; }
    // In the bar's coordinates (origin at the whole bar's top-left), one per tab.
    std::vector<Rect> tabFrames() const;
    // The window of the tab under a point of the bar; the whole rectangle of a tab counts.
    std::optional<WindowIdentifier> tab(Point location) const;
    // The fill behind a tab: 0.14 when selected, 0.07 when only hovered, else none.
    double fillOpacity(const TabPresentation& tab, std::optional<WindowIdentifier> hovered) const;
    // The text of a tab: its title, "Untitled" when it has none.
    static std::string text(const TabPresentation& tab);

    // The bar drawn `offset` points to the right (negative: cut on the left) on a clear
    // picture of `size`.
    QImage draw(Size size, double offset, std::optional<WindowIdentifier> hovered) const;

private:
    TabBarPresentation bar_;
};

}  // namespace ovra
