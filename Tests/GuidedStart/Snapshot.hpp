#pragma once

#include <QImage>
#include <QWidget>

#include <string>

#include "Support/WidgetApplication.hpp"

namespace ovra::test {

// The pictures of these tests go to <test output>/guided-start.
inline QImage snapshot(QWidget& widget, const std::string& name) {
    return widgetSnapshot(widget, "guided-start", name);
}

}  // namespace ovra::test
