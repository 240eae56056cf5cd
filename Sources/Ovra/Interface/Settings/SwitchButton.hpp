#pragma once

#include <QAbstractButton>

namespace ovra {

// A toggle drawn as a switch, like the toggles of a settings form.
class SwitchButton : public QAbstractButton {
public:
    explicit SwitchButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ovra
