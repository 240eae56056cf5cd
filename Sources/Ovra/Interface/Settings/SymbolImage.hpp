#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <string>

#include "Ovra/ViewModels/Settings/SettingsView.hpp"

namespace ovra {

// The few symbols the settings window shows, drawn by hand since the machine has no icon
// theme: the pane symbols, the navigation chevrons and the small row symbols.
struct SymbolImage {
    // A symbol by its name ("gearshape", "chevron.left", "xmark" …) in one colour, `size`
    // points square; an unknown name draws nothing.
    static QPixmap make(const std::string& name, int size, const QColor& color);
    // The sidebar tile of a pane: its symbol in white on a 22-point rounded tile filled with
    // a gradient of the pane's tint.
    static QPixmap paneTile(SettingsView::Pane pane);
    static QIcon icon(const std::string& name, int size, const QColor& color);
};

}  // namespace ovra
