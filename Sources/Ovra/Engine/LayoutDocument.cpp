/*
 * Converts the layout document and its nested parts to JSON, rounding geometry and widths as they
 * are taken in. The Rectangle and Width constructors do the rounding, so their toJson functions
 * just copy finished values. The other toJson functions work from the top down: the document lists
 * displays, which list strips, then columns, then windows, all through the one list helper.
 */
#include "Ovra/Engine/LayoutDocument.hpp"

#include <cmath>
#include <limits>

namespace ovra {
namespace {

// Rounded to `scale` parts, halves away from zero; a value that is not finite gives 0.
double roundedTo(double value, double scale) {
    if (!std::isfinite(value)) return 0;
    const double result = std::round(value * scale) / scale;
    // Scaling a very large value can overflow to infinity; the value is then returned unrounded.
    // In the usual case, 0.33336 with scale 10000 becomes 3333.6, then 3334, then 0.3334.
    return std::isfinite(result) ? result : value;
}

// Members are set one by one: a brace-initialised object builds a list for every member
// before it becomes an object, and this document is built for every request.
template <typename Value>
Json list(const std::vector<Value>& values) {
    // Starting from an explicit array makes an empty vector come out as [] instead of null, and
    // gives get_ref the type it requires.
    Json result = Json::array();
    auto& elements = result.get_ref<Json::array_t&>();
    elements.reserve(values.size());
    for (const auto& value : values) elements.push_back(value.toJson());
    return result;
}

}  // namespace

// The checks come before the cast because converting a double outside the integer's range is
// undefined. For ordinary values, 2.5 gives 3 and -2.5 gives -3.
std::int64_t roundedInteger(double value) {
    if (!std::isfinite(value)) return 0;
    const double rounded = std::round(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit) return std::numeric_limits<std::int64_t>::max();
    // Strictly less, unlike the upper check: -2^63 itself fits the type, while 2^63 does not.
    if (rounded < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

// Since position and size are rounded separately, their sum can miss the true edge: x 10.5 with
// width 100.5 ends at 111, but is reported as 11 and 101, which ends at 112.
LayoutDocument::Rectangle::Rectangle(const Rect& rect)
    : x(roundedInteger(rect.minX())),
      y(roundedInteger(rect.minY())),
      width(roundedInteger(rect.width())),
      height(roundedInteger(rect.height())) {}

Json LayoutDocument::Rectangle::toJson() const {
    Json result = Json::object();
    result["x"] = x;
    result["y"] = y;
    result["width"] = width;
    result["height"] = height;
    return result;
}

// Sets one member and leaves the other empty, which is how a reader tells a proportion from
// points.
LayoutDocument::Width::Width(const ColumnWidth& width) {
    if (width.isProportion()) {
        proportion = roundedTo(width.value, 10000);
    } else {
        points = roundedInteger(width.value);
    }
}

Json LayoutDocument::Width::toJson() const {
    Json result = Json::object();
    if (proportion) result["proportion"] = *proportion;
    if (points) result["points"] = *points;
    return result;
}

Json LayoutDocument::Window::toJson() const {
    Json result = Json::object();
    result["id"] = id;
    result["title"] = title;
    if (app) result["app"] = *app;
    if (heightShare) result["heightShare"] = *heightShare;
    if (isOnScreen) result["isOnScreen"] = *isOnScreen;
    if (frame) result["frame"] = frame->toJson();
    return result;
}

Json LayoutDocument::Column::toJson() const {
    Json result = Json::object();
    result["width"] = width.toJson();
    result["fullWidth"] = fullWidth;
    result["presentation"] = presentation;
    result["windows"] = list(windows);
    if (actualWidth) result["actualWidth"] = *actualWidth;
    return result;
}

Json LayoutDocument::Strip::toJson() const {
    Json result = Json::object();
    result["space"] = space;
    result["workspace"] = workspace;
    result["isShown"] = isShown;
    result["columns"] = list(columns);
    if (focusedColumn) result["focusedColumn"] = *focusedColumn;
    return result;
}

Json LayoutDocument::Display::toJson() const {
    Json result = Json::object();
    result["id"] = id;
    result["name"] = name;
    result["isManaged"] = isManaged;
    result["strips"] = list(strips);
    if (frame) result["frame"] = frame->toJson();
    if (visibleFrame) result["visibleFrame"] = visibleFrame->toJson();
    return result;
}

Json LayoutDocument::toJson() const {
    Json result = Json::object();
    result["revision"] = revision;
    result["isRunning"] = isRunning;
    result["displays"] = list(displays);
    if (focusedWindow) result["focusedWindow"] = *focusedWindow;
    // An empty list that is present is written as [], so a reader can tell "none" from "not
    // included".
    if (floating) result["floating"] = list(*floating);
    if (minimized) result["minimized"] = list(*minimized);
    if (fullScreen) result["fullScreen"] = list(*fullScreen);
    return result;
}

}  // namespace ovra
