#pragma once

#include <QWidget>

#include <string>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/Interface/GuidedStart/KeycapRow.hpp"

namespace ovra {

// Draws the key caps of a key combination, lit or not, or "No shortcut" without one.
class KeycapRowView : public QWidget {
public:
    KeycapRowView(KeycapRow row, GuidedStartStyle style, QWidget* parent = nullptr);

    void setRow(KeycapRow row);
    const KeycapRow& row() const { return row_; }

    // A cap is at least 28 × 28; a name of several characters is 12 wider than its text.
    static QSizeF keycapSize(const std::string& name);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeycapRow row_;
    GuidedStartStyle style_;
};

}  // namespace ovra
