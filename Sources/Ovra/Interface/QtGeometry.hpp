#pragma once

#include <QRectF>

#include "Foundation/Geometry.hpp"

namespace ovra {

// The rectangle as Qt draws it: standardised, like every query on a Rect.
inline QRectF toQRect(const Rect& rect) { return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()); }

}  // namespace ovra
