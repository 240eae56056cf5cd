/*
 * Builds the JSON Schemas for the results of the MCP tools: the layout document, the window list
 * and the settings. Small helpers make the schema nodes, and larger schemas embed copies of the
 * smaller ones, from rectangles up to displays. The layout and window schemas are written by hand,
 * so their names and required flags must agree with what is really sent; for the layout that is
 * LayoutDocumentWriter. The settings schema is derived from encoded default preferences instead.
 */
#include "Ovra/ModelContextProtocol/ModelContextOutputSchemas.hpp"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "LayoutEngine/ColumnPresentation.hpp"
#include "Ovra/Engine/WindowSummary.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"
#include "Ovra/Preferences/Preferences.hpp"

namespace ovra {
namespace {

// One property of an object schema. The flag is true only for a key that is present in every
// result.
struct Member {
    std::string name;
    Json schema;
    bool required;
};

Json typed(const char* type) { return Json{{"type", type}}; }

Json described(const char* type, const char* description) { return Json{{"type", type}, {"description", description}}; }

// Splits the members into the two parts JSON Schema wants. An "id" that is required and an "app"
// that is not give two properties, but "required" holds only "id". Without a description the key
// is left out.
Json objectSchema(const std::vector<Member>& members, const char* description = nullptr) {
    Json properties = Json::object();
    Json required = Json::array();
    for (const auto& member : members) {
        properties[member.name] = member.schema;
        if (member.required) required.push_back(member.name);
    }
    Json schema = {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
    if (description) schema["description"] = description;
    return schema;
}

Json arrayOf(Json items) { return Json{{"type", "array"}, {"items", std::move(items)}}; }

// Built on the first call and kept for the life of the program, so callers may hold the reference.
// The other fragments below work the same way.
const Json& rectangle() {
    static const Json schema = objectSchema({{"x", typed("integer"), true},
                                             {"y", typed("integer"), true},
                                             {"width", typed("integer"), true},
                                             {"height", typed("integer"), true}},
                                            "In points, from the top left corner of the main display.");
    return schema;
}

const Json& window() {
    static const Json schema = objectSchema({
        {"id", described("integer", "Valid until Ovra restarts."), true},
        {"app", typed("string"), false},
        {"title", typed("string"), true},
        {"height_share", described("number", "The share of the column height. Present in a stack of two or more windows."), false},
        {"is_on_screen", typed("boolean"), false},
        {"frame", rectangle(), false},
    });
    return schema;
}

// Shared by the columns and by the floating, minimized and full-screen lists, which therefore
// describe windows alike.
const Json& windows() {
    static const Json schema = arrayOf(window());
    return schema;
}

const Json& column() {
    // A lambda called on the spot lets the constant be put together in several steps and still be
    // built only once.
    static const Json schema = [] {
        // Has no "required" list, because the writer may give a proportion, points or both.
        Json width = {{"type", "object"},
                      {"description", "The requested width: a proportion of the display, or a width in points."},
                      {"properties", {{"proportion", typed("number")}, {"points", typed("integer")}}}};
        Json presentations = Json::array();
        // The texts come from rawValue, but the values are listed by hand: a new presentation must
        // be added here or its results will not match the schema.
        for (const auto presentation : {ColumnPresentation::stacked, ColumnPresentation::tabbed}) {
            presentations.push_back(std::string(rawValue(presentation)));
        }
        return objectSchema({
            {"width", std::move(width), true},
            {"actual_width", described("integer", "The width in points that the windows kept. Present only when they refused the requested width."), false},
            {"full_width", typed("boolean"), true},
            {"presentation", Json{{"type", "string"}, {"enum", std::move(presentations)}}, true},
            {"windows", windows(), true},
        });
    }();
    return schema;
}

const Json& strip() {
    static const Json schema = [] {
        Json columns = arrayOf(column());
        columns["description"] = "From left to right.";
        return objectSchema({
            {"space", typed("integer"), true},
            {"workspace", described("integer", "The position of the workspace of the strip on its Space, from the top. The first position is 1."), true},
            {"is_shown", described("boolean", "true when the Space of the strip is active on its display and its workspace is shown."), true},
            {"focused_column", described("integer", "The position of the focused column. The first position is 1."), false},
            {"columns", std::move(columns), true},
        });
    }();
    return schema;
}

const Json& display() {
    static const Json schema = objectSchema({
        {"id", typed("string"), true},
        {"name", typed("string"), true},
        {"is_managed", typed("boolean"), true},
        {"frame", rectangle(), false},
        {"visible_frame", rectangle(), false},
        {"strips", arrayOf(strip()), true},
    });
    return schema;
}

// The states of a window in a search, in the engine's declaration order.
const std::vector<std::string>& windowStates() {
    // Taken from the engine's own list, so a new state reaches the schema without a change here.
    static const std::vector<std::string> states = [] {
        std::vector<std::string> texts;
        for (const auto state : WindowSummary::allStates) texts.push_back(WindowSummary::text(state));
        return texts;
    }();
    return states;
}

}  // namespace

const Json& ModelContextOutputSchemas::layoutDocument() {
    // The three window lists and the focused window are optional, since the writer drops their
    // keys when they are unset.
    static const Json schema = objectSchema({
        {"revision", described("integer", "Increases when the requested arrangement changes, by any client or by the user. It does not increase when a window refuses a width, or when the focus or the scroll position changes."), true},
        {"is_running", typed("boolean"), true},
        {"focused_window", typed("integer"), false},
        {"displays", arrayOf(display()), true},
        {"floating", windows(), false},
        {"minimized", windows(), false},
        {"full_screen", windows(), false},
    });
    return schema;
}

const Json& ModelContextOutputSchemas::windowList() {
    static const Json schema = [] {
        // Only the id, the title and the state are certain. The keys for a window's place are
        // optional, so a result without them is still valid.
        Json item = objectSchema({
            {"id", typed("integer"), true},
            {"app", typed("string"), false},
            {"title", typed("string"), true},
            {"state", Json{{"type", "string"}, {"enum", windowStates()}}, true},
            {"display", typed("string"), false},
            {"space", typed("integer"), false},
            {"workspace", typed("integer"), false},
            {"column", typed("integer"), false},
        });
        // MCP expects an object at the top of a structured result, so the array is wrapped under
        // "windows".
        return objectSchema({{"windows", arrayOf(std::move(item)), true}});
    }();
    return schema;
}

// Built anew for each call and returned by value, unlike the two schemas above.
Json ModelContextOutputSchemas::settings() {
    Json properties = Json::object();
    // Types are read off the default values, so a setting must appear in the encoded defaults to
    // be described. The result needs a name of its own because items() only refers to it during
    // the loop.
    const Json fields = ModelContextTools::settingsFields(Preferences());
    for (const auto& [key, value] : fields.items()) {
        properties[key] = schemaDescribing(value);
    }
    // Set after the loop, so it replaces any derived entry of that name: the keys are command
    // names, which cannot be listed as fixed properties.
    properties["shortcuts"] = {{"type", "object"},
                               {"description", "The shortcuts of each command, by command name."},
                               {"additionalProperties", arrayOf(typed("string"))}};
    Json required = Json::array();
    // Every setting is required, so the results must contain them all, shortcuts included.
    for (const auto& [key, value] : properties.items()) required.push_back(key);  // sorted
    return Json{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

// Infers a schema from a sample value. Whole numbers also become "number", which admits fractions,
// and null or an object ends up as a plain "object" without properties.
Json ModelContextOutputSchemas::schemaDescribing(const Json& value) {
    if (value.is_boolean()) return typed("boolean");
    if (value.is_number()) return typed("number");
    if (value.is_string()) return typed("string");
    // The first element stands for all: ["a","b"] gives an array with string items. An empty array
    // has no first element to look at, so its items get the empty schema, which accepts anything.
    if (value.is_array()) return Json{{"type", "array"}, {"items", value.empty() ? Json::object() : schemaDescribing(value.front())}};
    return typed("object");
}

}  // namespace ovra
