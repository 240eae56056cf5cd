/*
 * Builds the catalogue of tools that clients are shown and that calls are checked against.
 * definitions walks allTools and joins each tool's name, texts, hints, input schema and output
 * schema into one list. argumentNames is then read back out of that finished list, so the accepted
 * names follow the published schemas. The shared tables are function statics, built on first use
 * and kept until the process ends. A new tool needs an entry in allTools and a case in the
 * switches, whose fallbacks otherwise answer for it.
 */
#include <utility>

#include "Ovra/ModelContextProtocol/ModelContextOutputSchemas.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"

namespace ovra {
namespace {

using Tool = ModelContextTools::Tool;

Json typed(const char* type) { return Json{{"type", type}}; }

Json described(const char* type, const char* description) { return Json{{"type", type}, {"description", description}}; }

// Shared by the columns of set_layout and by update_window, so a changed bound applies to both.
const Json& width() {
    static const Json schema = {
        {"type", "object"},
        {"description", "Either a proportion of the display, from 0.1 to 1, or a width in points."},
        {"properties",
         {{"proportion", {{"type", "number"}, {"minimum", 0.1}, {"maximum", 1}}},
          {"points", {{"type", "number"}, {"minimum", 120}}}}},
        {"additionalProperties", false},
    };
    return schema;
}

// Accepts 42 as well as {"id": 42, "height_share": 0.5}. The share must be above 0 and has no
// upper bound here. Used for the windows of a column and for the floating list.
const Json& windowReference() {
    static const Json schema = {
        {"description", "A window ID, or an object with the ID and, in a stack, its share of the column height."},
        {"oneOf",
         Json::array({typed("integer"),
                      {{"type", "object"},
                       {"properties", {{"id", typed("integer")}, {"height_share", {{"type", "number"}, {"exclusiveMinimum", 0}}}}},
                       {"required", Json::array({"id"})}}})},
    };
    return schema;
}

// Built from the inside out, each part moved into the next: column, strip, display, document. The
// objects are left open to further properties, unlike those of closedObject, so a get_layout
// document, which carries members not listed here such as focused_window, still fits. It also
// keeps set_layout out of argumentNames.
const Json& layoutSchema() {
    static const Json schema = [] {
        // A column has to name at least one window; width, full width and presentation may be left
        // out.
        Json column = {
            {"type", "object"},
            {"properties",
             {{"windows", {{"type", "array"}, {"items", windowReference()}, {"minItems", 1}}},
              {"width", width()},
              {"full_width", typed("boolean")},
              {"presentation", {{"type", "string"}, {"enum", Json::array({"stacked", "tabbed"})}}}}},
            {"required", Json::array({"windows"})},
        };
        // Only the columns are required. The space and workspace have defaults, which their
        // descriptions tell the client.
        Json strip = {
            {"type", "object"},
            {"properties",
             {{"space", described("integer", "The Space of the strip. Leave it out for the Space that is active.")},
              {"workspace", described("integer", "The position of the workspace of the strip, from the top. The first position is 1. One position past the last workspace makes a new workspace. Leave it out for the workspace that is shown.")},
              {"columns", {{"type", "array"}, {"description", "The columns in order from left to right. The windows that are not listed keep their order and follow these columns."}, {"items", std::move(column)}}}}},
            {"required", Json::array({"columns"})},
        };
        Json display = {
            {"type", "object"},
            {"properties",
             {{"id", described("string", "The display ID. It can be left out on a Mac with one display.")},
              {"strips", {{"type", "array"}, {"items", std::move(strip)}}}}},
            {"required", Json::array({"strips"})},
        };
        // Nothing is required at this level, so a document may hold just the part to be changed.
        return Json{
            {"type", "object"},
            {"properties",
             {{"revision", described("integer", "The revision from get_layout. If the requested arrangement has changed since then, nothing is changed and the call returns the current document. A window that refuses a width does not change the revision. Leave it out to apply the document in any case.")},
              {"focus_window", described("integer", "The window to focus afterwards. Leave it out to keep the focus. The focused_window that get_layout reports is not read.")},
              {"displays", {{"type", "array"}, {"items", std::move(display)}}},
              {"floating", {{"type", "array"}, {"items", windowReference()}, {"description", "Windows that float above the strip. Windows not listed here or in a column do not change."}}}}},
        };
    }();
    return schema;
}

// Refuses properties that are not listed. argumentNames looks for exactly this false, so a tool
// whose schema is built here gets its argument names listed there.
Json closedObject(Json properties, Json required) {
    return Json{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}, {"additionalProperties", false}};
}

// Gives "identifier: title" pairs joined by "; ". It reads the same list as the enum in
// inputSchema, so each value offered there is explained here.
std::string commandListText() {
    std::string text;
    for (const auto& command : ModelContextTools::relativeCommands()) {
        // The separator goes before every command but the first, so none is left at the end.
        if (!text.empty()) text += "; ";
        text += command.identifier() + ": " + command.title();
    }
    return text;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new tool. The empty object after it is for a value outside the cases.
Json inputSchema(Tool tool) {
    switch (tool) {
    case Tool::getLayout:
        // Json::array() is spelled out so that "required" becomes an empty list; empty braces
        // would give null.
        return closedObject({{"include_frames", described("boolean", "Include the frames of displays and windows, in points from the top left corner of the main display.")}}, Json::array());
    case Tool::setLayout:
        return layoutSchema();
    case Tool::updateWindow:
        // Only the window ID is required. Both ends of height_share are excluded here: 0.5 is
        // accepted, 0 and 1 are not.
        return closedObject(
            {{"window_id", typed("integer")},
             {"floating", described("boolean", "true to float the window above the strip, false to tile it.")},
             {"width", width()},
             {"height_share", {{"type", "number"}, {"exclusiveMinimum", 0}, {"exclusiveMaximum", 1}, {"description", "The share of the column height, in a stack."}}},
             {"full_width", typed("boolean")},
             {"tabbed", described("boolean", "true to show the column as tabs, false to stack its windows.")},
             {"column", {{"type", "integer"}, {"minimum", 1}, {"description", "The new position of the column. The first position is 1."}}},
             {"focus", described("boolean", "true to focus the window afterwards.")}},
            Json::array({"window_id"}));
    case Tool::findWindows:
        return closedObject({{"query", typed("string")}}, Json::array({"query"}));
    // The braces give the list a scope of its own; without them the later cases would jump over
    // its initialization, which C++ does not allow.
    case Tool::runCommand: {
        Json identifiers = Json::array();
        for (const auto& command : ModelContextTools::relativeCommands()) identifiers.push_back(command.identifier());
        // The enum limits the client to the relative commands, so the two toggles left out of that
        // list cannot be asked for by this schema.
        return closedObject({{"command", {{"type", "string"}, {"enum", std::move(identifiers)}, {"description", commandListText()}}}},
                            Json::array({"command"}));
    }
    case Tool::setManagement:
        return closedObject({{"enabled", typed("boolean")}}, Json::array({"enabled"}));
    // No properties in a closed object: the tool takes no arguments, and the schema refuses any
    // that are sent.
    case Tool::getSettings:
        return closedObject(Json::object(), Json::array());
    }
    return Json::object();
}

// The texts are string literals, so the pointers stay valid and an entry is cheap to return by
// value. The three flags become the hints in the annotations.
struct Entry {
    const char* title;
    const char* description;
    bool readOnly;
    bool destructive;
    bool idempotent;
};

// The flags at the end of each line are read-only, destructive and idempotent, in that order. For
// set_layout, false, false, true says that it changes things, destroys nothing, and may be
// repeated with no further effect.
Entry entry(Tool tool) {
    switch (tool) {
    case Tool::getLayout:
        return {"Get the window layout", "Return the layout document: the displays, the strip of each Space with its columns and windows, the focused window, and the floating, minimized, and full-screen windows. A column has actual_width only when its window refused the requested width. The revision increases when the requested arrangement changes, by any client or by the user. It does not increase when a window refuses a width.", true, false, true};
    case Tool::setLayout:
        return {"Set the window layout", "Arrange windows as a layout document describes. List the columns of a strip in the order you want, with optional widths, stacks, and presentation. A property left out keeps its value. A window listed in the strip of another display moves there. Windows cannot move to another Space. The request is checked first and applied completely or not at all. Answers after the windows have taken their new frames, at most 2 seconds later, with the strips that changed.", false, false, true};
    case Tool::updateWindow:
        return {"Change one window", "Change one window and its column without changing the focus, unless focus is true. Answers after the window has taken its new frame, at most 2 seconds later, with the strip of the window. The column has actual_width if the window refused the width.", false, false, true};
    case Tool::findWindows:
        return {"Find windows", "Find windows whose application, bundle identifier, or title contains every word of the query, ignoring case. An empty query lists every window.", true, false, true};
    case Tool::runCommand:
        // The one tool not marked idempotent: a command acts on whatever is focused, so running it
        // again can change the arrangement again.
        return {"Run a command", "Run a command on the focused window or column, as its keyboard shortcut does. Returns the strip that is shown. Prefer set_layout and update_window, which name the windows they change.", false, false, false};
    case Tool::setManagement:
        // The one tool marked destructive, since stopping gives up the arrangement on all
        // displays.
        return {"Start or stop window management", "Start or stop window management. When it stops, Ovra returns every window to view and stops arranging windows on all displays.", false, true, true};
    case Tool::getSettings:
        return {"Get the settings", "Return the Ovra settings, including gaps, preset widths, and the keyboard shortcut of each command.", true, false, true};
    }
    return {"", "", false, false, false};
}

// The settings schema is passed in because building it is repeated on every read, and definitions
// needs it just once.
Json outputSchema(Tool tool, const Json& settingsSchema) {
    switch (tool) {
    case Tool::findWindows:
        return ModelContextOutputSchemas::windowList();
    case Tool::getSettings:
        return settingsSchema;
    // The tools that read or change the arrangement all answer with a layout document. A tool
    // added without a case of its own is described that way too.
    default:
        return ModelContextOutputSchemas::layoutDocument();
    }
}

}  // namespace

// The order here is the order in which tools/list shows the tools. A tool missing from this list
// is not found by tool(), so the server answers a call to it with "Unknown tool".
const std::vector<Tool>& ModelContextTools::allTools() {
    static const std::vector<Tool> tools = {Tool::getLayout,  Tool::setLayout,     Tool::updateWindow, Tool::findWindows,
                                            Tool::runCommand, Tool::setManagement, Tool::getSettings};
    return tools;
}

// These names are the interface: clients send them back in tools/call, and tool() turns them into
// the enumerator again. The views point at literals and so never dangle.
std::string_view ModelContextTools::name(Tool tool) {
    switch (tool) {
    case Tool::getLayout: return "get_layout";
    case Tool::setLayout: return "set_layout";
    case Tool::updateWindow: return "update_window";
    case Tool::findWindows: return "find_windows";
    case Tool::runCommand: return "run_command";
    case Tool::setManagement: return "set_management";
    case Tool::getSettings: return "get_settings";
    }
    return {};
}

// The match is exact, including case: "get_layout" is found, "Get_Layout" gives nothing. The
// server uses this to refuse a call before it reaches the tools.
std::optional<Tool> ModelContextTools::tool(std::string_view name) {
    for (const auto tool : allTools()) {
        // Qualified because the parameter of the same name hides the function.
        if (ModelContextTools::name(tool) == name) return tool;
    }
    return std::nullopt;
}

// Keeps the order of Command::allCases and leaves out the two toggles. A command added there is
// offered to clients without a change here, in the enum and in its description alike.
const std::vector<Command>& ModelContextTools::relativeCommands() {
    static const std::vector<Command> commands = [] {
        std::vector<Command> result;
        for (const auto& command : Command::allCases()) {
            if (command != Command::toggleManagement && command != Command::toggleOverview) result.push_back(command);
        }
        return result;
    }();
    return commands;
}

// Built on the first call and then shared, so tools/list costs no more than a copy of the list.
const Json& ModelContextTools::definitions() {
    static const Json list = [] {
        // Taken once, from the default settings.
        const Json settingsSchema = ModelContextOutputSchemas::settings();
        Json result = Json::array();
        for (const auto tool : allTools()) {
            const auto e = entry(tool);
            // The title is given twice, as a member of the tool and among its annotations. No tool
            // is marked as reaching an open world.
            result.push_back({
                {"name", name(tool)},
                {"title", e.title},
                {"description", e.description},
                {"inputSchema", inputSchema(tool)},
                {"outputSchema", outputSchema(tool, settingsSchema)},
                {"annotations",
                 {{"title", e.title},
                  {"readOnlyHint", e.readOnly},
                  {"destructiveHint", e.destructive},
                  {"idempotentHint", e.idempotent},
                  {"openWorldHint", false}}},
            });
        }
        return result;
    }();
    return list;
}

// Lists the argument names of each tool with a closed schema. find_windows gives {"query"} and
// get_settings gives an empty set, which means no arguments; set_layout has no entry at all, which
// means its names are not limited. Callers have to keep the last two apart.
const std::map<std::string, std::set<std::string>>& ModelContextTools::argumentNames() {
    static const std::map<std::string, std::set<std::string>> names = [] {
        std::map<std::string, std::set<std::string>> result;
        for (const auto& definition : definitions()) {
            const auto& toolName = definition["name"];
            const auto& schema = definition["inputSchema"];
            if (!toolName.is_string() || !schema.is_object()) continue;
            // Looked up with find because the key may be absent, and reading an absent key of a
            // const object is not allowed.
            const auto additional = schema.find("additionalProperties");
            const auto properties = schema.find("properties");
            // Absent, true or a schema all leave the object open, so just an explicit false
            // counts.
            if (additional == schema.end() || *additional != Json(false)) continue;
            if (properties == schema.end() || !properties->is_object()) continue;
            std::set<std::string> keys;
            for (const auto& [key, value] : properties->items()) keys.insert(key);
            // emplace keeps the first set if two tools ever had the same name.
            result.emplace(toolName.get<std::string>(), std::move(keys));
        }
        return result;
    }();
    return names;
}

}  // namespace ovra
