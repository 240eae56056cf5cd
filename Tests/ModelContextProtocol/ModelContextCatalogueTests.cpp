/*
 * Pins down the catalogue of tools that clients see: names, order, hints, and input and output
 * schemas. One test compares the whole list with a stored document, and the others check single
 * rules, so a failure points to the rule that broke. Several tests reach a tool by its position in
 * the list, which holds only while the order checked in ToolsInOrderWithTheirHints stays the same.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Foundation/JsonWriter.hpp"
#include "ModelContextProtocol/Support/ToolsFixture.hpp"
#include "Ovra/ModelContextProtocol/ModelContextOutputSchemas.hpp"

namespace ovra {
namespace {

using test::golden;

TEST(ModelContextCatalogueTests, ToolsListMatchesTheGoldenDocument) {
    // Compares text and not values, so indentation and key order count too. The added line break
    // matches the one at the end of the stored document, which has to be updated along with any
    // change to a definition.
    EXPECT_EQ(writeJson(ModelContextTools::definitions(), JsonWriteOptions{2}) + "\n", golden("tools-list.json"));
}

TEST(ModelContextCatalogueTests, ToolsInOrderWithTheirHints) {
    const auto& definitions = ModelContextTools::definitions();
    std::vector<std::string> names;
    for (const auto& definition : definitions) {
        names.push_back(definition["name"]);
        // A member added to or removed from a definition fails here, before the title is compared
        // with its copy in the annotations.
        EXPECT_EQ(definition.size(), 6u);
        EXPECT_EQ(definition["annotations"]["title"], definition["title"]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"get_layout", "set_layout", "update_window", "find_windows", "run_command",
                                               "set_management", "get_settings"}));
    // Position 5 is set_management and position 4 is run_command, as in the list above.
    EXPECT_EQ(definitions[5]["annotations"]["destructiveHint"], true);
    EXPECT_EQ(definitions[4]["annotations"]["idempotentHint"], false);
}

TEST(ModelContextCatalogueTests, RunCommandOffersEveryCommandButTheTwoToggles) {
    const auto& identifiers = ModelContextTools::definitions()[4]["inputSchema"]["properties"]["command"]["enum"];
    // The number is exact, so a new command has to be counted here. The loop below accounts for 18
    // of the 51, nine to focus a column and nine to move to one.
    ASSERT_EQ(identifiers.size(), 51u);
    const auto has = [&](const std::string& name) { return std::find(identifiers.begin(), identifiers.end(), name) != identifiers.end(); };
    EXPECT_FALSE(has("toggle-management"));
    EXPECT_FALSE(has("toggle-overview"));
    for (int column = 1; column <= 9; ++column) {
        EXPECT_TRUE(has("focus-column-" + std::to_string(column)));
        EXPECT_TRUE(has("move-to-column-" + std::to_string(column)));
    }
    // The description joins pairs of identifier and explanation with a semicolon and a space, and
    // must not end with that separator.
    const auto description = ModelContextTools::definitions()[4]["inputSchema"]["properties"]["command"]["description"].get<std::string>();
    EXPECT_TRUE(description.starts_with("focus-left: Focus the column on the left; focus-right: Focus the column on the right; "));
    EXPECT_FALSE(description.ends_with("; "));
}

TEST(ModelContextCatalogueTests, ArgumentNamesComeFromTheClosedInputSchemas) {
    // A tool missing from the map differs from one with an empty set: get_settings has a closed
    // schema without arguments, while set_layout is left out because its schema is not closed.
    const std::map<std::string, std::set<std::string>> expected = {
        {"get_layout", {"include_frames"}},
        {"update_window", {"window_id", "floating", "width", "height_share", "full_width", "tabbed", "column", "focus"}},
        {"find_windows", {"query"}},
        {"run_command", {"command"}},
        {"set_management", {"enabled"}},
        {"get_settings", {}},
    };
    EXPECT_EQ(ModelContextTools::argumentNames(), expected);
    const auto& setLayout = ModelContextTools::definitions()[1]["inputSchema"];
    EXPECT_FALSE(setLayout.contains("required"));
    EXPECT_FALSE(setLayout.contains("additionalProperties"));
}

TEST(ModelContextCatalogueTests, OutputSchemasRequireWhatEveryDocumentHas) {
    const auto& document = ModelContextOutputSchemas::layoutDocument();
    const auto& display = document["properties"]["displays"]["items"];
    const auto& strip = display["properties"]["strips"]["items"];
    const auto& column = strip["properties"]["columns"]["items"];
    const auto& window = column["properties"]["windows"]["items"];
    // Arrays compare in order, so the sequence of the names matters as well. Fields not listed,
    // such as a window's frame, may be missing from a document.
    EXPECT_EQ(document["required"], Json({"revision", "is_running", "displays"}));
    EXPECT_EQ(display["required"], Json({"id", "name", "is_managed", "strips"}));
    EXPECT_EQ(strip["required"], Json({"space", "workspace", "is_shown", "columns"}));
    EXPECT_EQ(column["required"], Json({"width", "full_width", "presentation", "windows"}));
    EXPECT_EQ(window["required"], Json({"id", "title"}));
    // A width requires neither of its fields.
    EXPECT_FALSE(column["properties"]["width"].contains("required"));
    EXPECT_EQ(window["properties"]["frame"], display["properties"]["visible_frame"]);
    EXPECT_EQ(ModelContextOutputSchemas::windowList()["properties"]["windows"]["items"]["required"], Json({"id", "title", "state"}));
}

TEST(ModelContextCatalogueTests, SettingsSchemaIsTypedFromTheDefaults) {
    const auto schema = ModelContextOutputSchemas::settings();
    // A second call must give an equal schema.
    EXPECT_EQ(schema, ModelContextOutputSchemas::settings());
    EXPECT_EQ(schema["properties"].size(), 25u);
    EXPECT_EQ(schema["required"].size(), 25u);
    EXPECT_EQ(schema["properties"]["swipe_finger_count"], Json({{"type", "number"}}));
    EXPECT_EQ(schema["properties"]["model_context_server_port"], Json({{"type", "number"}}));
    // An empty items schema accepts any element, whereas the width presets below are typed as
    // numbers.
    EXPECT_EQ(schema["properties"]["disabled_displays"], Json({{"type", "array"}, {"items", Json::object()}}));
    EXPECT_EQ(schema["properties"]["width_presets"]["items"], Json({{"type", "number"}}));
    for (const auto& [key, property] : schema["properties"].items()) {
        // Of the settings, shortcuts alone has additionalProperties. The key is printed on
        // failure, since the loop would otherwise not show which setting differs.
        EXPECT_EQ(property.contains("additionalProperties"), key == "shortcuts") << key;
    }
}

}  // namespace
}  // namespace ovra
