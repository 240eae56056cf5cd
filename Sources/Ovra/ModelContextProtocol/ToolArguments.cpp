/*
 * Reads typed values out of a JSON argument object and builds the engine's requests from them. A
 * missing or null key gives nullopt, while a value of the wrong kind throws ArrangementError,
 * which ModelContextTools::response() turns into an error outcome. Nested objects become further
 * ToolArguments that point into the same JSON and carry their path, so a message can name a spot
 * such as displays[0].strips[1].space. The JSON therefore has to outlive the readers made from it.
 */
#include "Ovra/ModelContextProtocol/ToolArguments.hpp"

#include <cmath>
#include <limits>

#include "Ovra/Engine/ArrangementError.hpp"

namespace ovra {
namespace {

// 2^63: the first double outside the signed 64-bit range.
constexpr double integerLimit = 9223372036854775808.0;

// The problem text is appended directly to the name, so it has to begin with a space.
[[noreturn]] void fail(const std::string& name, const std::string& problem) { throw ArrangementError(name + problem); }

std::string indexed(const std::string& name, std::size_t index) { return name + "[" + std::to_string(index) + "]"; }

// Static, because readers keep a pointer to it.
const Json& emptyObject() {
    static const Json empty = Json::object();
    return empty;
}

}  // namespace

// Anything but an object reads as an object without keys, so required arguments are then reported
// as missing. The values are held by pointer, not copied.
ToolArguments::ToolArguments(const Json& values, std::string path)
    : values_(values.is_object() ? &values : &emptyObject()), path_(std::move(path)) {}

// At the top level the path is empty and the key stands alone; under displays[0] the key id
// becomes displays[0].id.
std::string ToolArguments::name(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

const Json* ToolArguments::find(const std::string& key) const {
    const auto found = values_->find(key);
    if (found == values_->end() || found->is_null()) return nullptr;
    return &*found;
}

std::optional<bool> ToolArguments::boolean(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) fail(name(key), " must be true or false.");
    return value->get<bool>();
}

std::optional<std::string> ToolArguments::string(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(name(key), " must be a string.");
    return value->get<std::string>();
}

std::int64_t ToolArguments::integer(const Json& value, const std::string& name) {
    // is_number_integer() is also true for unsigned values, hence the second test: those need the
    // range check below before the cast. One above the signed maximum matches no branch and ends
    // in the error.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(number);
        }
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Accepts 3.0 as 3 and refuses 3.5. The lower bound is inclusive because -2^63 fits, the
        // upper one exclusive because 2^63 does not; casting a double outside the range would be
        // undefined. NaN fails the first comparison, infinity the range.
        if (std::trunc(number) == number && number >= -integerLimit && number < integerLimit) {
            return static_cast<std::int64_t>(number);
        }
    }
    fail(name, " must be an integer.");
}

std::optional<std::int64_t> ToolArguments::integer(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    return integer(*value, name(key));
}

std::optional<double> ToolArguments::number(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    // Integers pass as well and are converted to double.
    if (!value->is_number()) fail(name(key), " must be a number.");
    return value->get<double>();
}

std::optional<ToolArguments> ToolArguments::object(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_object()) fail(name(key), " must be an object.");
    return ToolArguments(*value, name(key));
}

std::optional<std::vector<ToolArguments>> ToolArguments::objects(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_array()) fail(name(key), " must be an array.");
    std::vector<ToolArguments> result;
    for (std::size_t index = 0; index < value->size(); ++index) {
        const auto& element = (*value)[index];
        // A null element is an error here, unlike a null key, which counts as missing. An empty
        // array gives an empty vector, not nullopt.
        if (!element.is_object()) fail(indexed(name(key), index), " must be an object.");
        result.emplace_back(element, indexed(name(key), index));
    }
    return result;
}

WindowIdentifier ToolArguments::windowIdentifier(std::int64_t value, const std::string& name) {
    // Checked before the narrowing cast, which would otherwise turn 4294967296 into window 0.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) fail(name, " is not a valid window ID.");
    return WindowIdentifier(static_cast<std::uint32_t>(value));
}

std::optional<std::vector<ToolArguments::WindowReference>> ToolArguments::windowReferences(const std::string& key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is_array()) fail(name(key), " must be an array.");
    std::vector<WindowReference> result;
    for (std::size_t index = 0; index < value->size(); ++index) {
        const auto& element = (*value)[index];
        const auto path = indexed(name(key), index);
        // Both forms may be mixed in one list, as in [12, {"id": 13, "height_share": 0.4}]. The
        // object form keeps its reader, so that columnArrangement() can fetch the share later; a
        // bare number has a null entry.
        if (element.is_object()) {
            ToolArguments entry(element, path);
            const auto id = entry.integer("id");
            if (!id) fail(path, " needs an id.");
            const auto window = windowIdentifier(*id, path + ".id");
            result.push_back({window, std::make_shared<const ToolArguments>(std::move(entry))});
        } else {
            result.push_back({windowIdentifier(integer(element, path), path), nullptr});
        }
    }
    return result;
}

std::optional<ColumnWidth> ToolArguments::width(const std::string& key) const {
    const auto widthObject = object(key);
    if (!widthObject) return std::nullopt;
    widthObject->rejectUnknownKeys({"proportion", "points"});
    const auto proportion = widthObject->number("proportion");
    const auto points = widthObject->number("points");
    // Equal flags mean that both were given or neither was, so {} fails just as a pair does. Past
    // this line exactly one of the two holds a value.
    if (proportion.has_value() == points.has_value()) fail(name(key), " must have either proportion or points.");
    return proportion ? ColumnWidth::proportion(*proportion) : ColumnWidth::fixed(*points);
}

void ToolArguments::rejectUnknownKeys(const std::set<std::string>& allowed) const {
    // Json objects iterate in ascending byte order of their keys.
    for (const auto& [key, value] : values_->items()) {
        // Walks the raw object instead of using find(), so an unknown key is refused even when its
        // value is null. With several, the first in key order is reported.
        if (!allowed.contains(key)) fail(name(key), " is not a known argument.");
    }
}

ColumnArrangement ToolArguments::columnArrangement() const {
    const auto references = windowReferences("windows");
    if (!references || references->empty()) fail(name("windows"), " must list at least one window.");
    std::vector<std::optional<double>> shares;
    for (const auto& reference : *references) {
        // Keeps one slot per window, in window order: the mixed list [12, {"id": 13,
        // "height_share": 0.4}] gives an empty slot, then 0.4.
        shares.push_back(reference.entry ? reference.entry->number("height_share") : std::nullopt);
    }
    const auto presentationText = string("presentation");
    if (presentationText && *presentationText != "stacked" && *presentationText != "tabbed") {
        fail(name("presentation"), " must be stacked or tabbed.");
    }
    ColumnArrangement column;
    for (const auto& reference : *references) column.windows.push_back(reference.id);
    bool anyShare = false;
    for (const auto& share : shares) anyShare = anyShare || share.has_value();
    // Without any share the field is left untouched, so a request that names no heights stays
    // distinguishable from one that does.
    if (anyShare) column.heightShares = ColumnArrangement::completedHeightShares(shares);
    column.width = width("width");
    column.isFullWidth = boolean("full_width");
    if (presentationText) {
        column.presentation = *presentationText == "tabbed" ? ColumnPresentation::tabbed : ColumnPresentation::stacked;
    }
    return column;
}

std::uint64_t ToolArguments::spaceIdentifier(const Json& value, const std::string& name) const {
    // Space identifiers are unsigned 64-bit: those above the signed range come back as they
    // were written.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // Handles negative integers and whole floats: 5.0 becomes 5, and -1 is refused before the cast
    // could wrap it to a huge identifier.
    const auto number = integer(value, name);
    if (number < 0) fail(name, " must not be negative.");
    return static_cast<std::uint64_t>(number);
}

LayoutRequest ToolArguments::layoutRequest() const {
    LayoutRequest request;
    // Flattens displays and their strips into one list, in document order, with the display's id
    // copied to each of its strips. A display without strips adds nothing. Unknown keys are not
    // refused at these levels.
    const auto displays = objects("displays").value_or(std::vector<ToolArguments>{});
    for (const auto& display : displays) {
        const auto strips = display.objects("strips").value_or(std::vector<ToolArguments>{});
        for (const auto& strip : strips) {
            LayoutRequest::StripRequest stripRequest;
            for (const auto& column : strip.objects("columns").value_or(std::vector<ToolArguments>{})) {
                stripRequest.columns.push_back(column.columnArrangement());
            }
            stripRequest.displayUUID = display.string("id");
            if (const auto* space = strip.find("space")) stripRequest.space = spaceIdentifier(*space, strip.name("space"));
            if (const auto* workspace = strip.find("workspace")) {
                const auto position = integer(*workspace, strip.name("workspace"));
                if (position < 1) fail(strip.name("workspace"), " must be 1 or more.");
                // Workspaces count from 1 in the arguments and from 0 in the request, so 1 becomes
                // 0.
                stripRequest.workspace = position - 1;
            }
            request.strips.push_back(std::move(stripRequest));
        }
    }
    if (const auto floating = windowReferences("floating")) {
        // Engaged even for an empty array, so "floating": [] reaches the engine as an empty list,
        // while a missing key leaves the field unset.
        request.floating.emplace();
        for (const auto& reference : *floating) request.floating->push_back(reference.id);
    }
    if (const auto focus = integer("focus_window")) request.windowToFocus = windowIdentifier(*focus, name("focus_window"));
    return request;
}

WindowChanges ToolArguments::windowChanges() const {
    WindowChanges changes;
    // Absent fields stay nullopt, which keeps "not mentioned" apart from an explicit false. Focus
    // is the exception: leaving it out means false.
    changes.floating = boolean("floating");
    changes.width = width("width");
    changes.heightShare = number("height_share");
    changes.isFullWidth = boolean("full_width");
    changes.isTabbed = boolean("tabbed");
    changes.column = integer("column");
    changes.focus = boolean("focus").value_or(false);
    return changes;
}

}  // namespace ovra
