/*
 * Calls the tools without HTTP or JSON-RPC around them and checks their answers, their refusals
 * and what reaches the scripted engine. A call that only reads answers before it returns, while
 * one that changes something is answered after the engine settles and holds back the calls behind
 * it. Tests therefore either use settled, or call engine.settle() themselves to look at the steps
 * between. Answers are compared with the output schemas the tools publish, and the settings and
 * key names with exact text.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Foundation/JsonWriter.hpp"
#include "ModelContextProtocol/Support/JsonSchemaChecker.hpp"
#include "ModelContextProtocol/Support/ToolsFixture.hpp"
#include "Ovra/ModelContextProtocol/ModelContextOutputSchemas.hpp"
#include "Ovra/ModelContextProtocol/SnakeCaseKeys.hpp"

namespace ovra {
namespace {

using test::schemaViolation;

// Adds the schema check to ToolsFixture. The engine keeps its state within a test, so later
// expectations often build on earlier calls.
class ModelContextToolsTests : public test::ToolsFixture {
protected:
    // Returns a reference into the definitions, so these must outlive the call. An unknown name
    // gives a null schema, which is static for the same reason.
    const Json& outputSchema(const std::string& name) {
        for (const auto& definition : ModelContextTools::definitions()) {
            if (definition["name"] == name) return definition["outputSchema"];
        }
        static const Json none;
        return none;
    }

    // The answer is no error and agrees with the tool's own output schema.
    Json valid(const std::string& name, const Outcome& outcome) {
        // Shows the tool's own sentence on failure, which says more than the schema mismatch that
        // would follow.
        EXPECT_FALSE(outcome.isError) << outcome.text;
        const auto document = json(outcome.text);
        EXPECT_EQ(schemaViolation(outputSchema(name), document), std::nullopt) << outcome.text;
        return document;
    }

    static const std::string stopped;
};

// The refusal shared by tools that need running management.
const std::string ModelContextToolsTests::stopped = "Window management is stopped. Call set_management to start it.";

TEST_F(ModelContextToolsTests, EveryAnswerAgreesWithItsOutputSchema) {
    // The optional can be read directly because get_layout answers before the call returns. The
    // tools that change something go through settled below.
    const auto whole = valid("get_layout", *call("get_layout"));
    EXPECT_EQ(whole["revision"], 7);
    // Read as a 64-bit integer because Space IDs may be too large for a double to hold exactly.
    EXPECT_EQ(whole["displays"][0]["strips"][0]["space"].get<std::uint64_t>(), test::ScriptedEngine::space);
    // Frames are left out unless asked for.
    EXPECT_FALSE(whole["displays"][0].contains("frame"));
    const auto framed = valid("get_layout", *call("get_layout", R"({"include_frames": true})"));
    EXPECT_TRUE(framed["displays"][0].contains("visible_frame"));
    EXPECT_TRUE(framed["displays"][0]["strips"][0]["columns"][0]["windows"][0].contains("frame"));

    valid("set_layout", settled("set_layout", R"({"displays": [{"strips": [{"columns": [{"windows": [104]}]}]}]})"));
    valid("update_window", settled("update_window", R"({"window_id": 101, "width": {"points": 700}})"));
    valid("find_windows", *call("find_windows", R"({"query": "terminal"})"));
    valid("run_command", settled("run_command", R"({"command": "focus-right"})"));
    valid("set_management", settled("set_management", R"({"enabled": true})"));
    const auto settings = valid("get_settings", *call("get_settings"));
    // The 24 fields listed in SettingsFieldsOfTheDefaults and the shortcuts, which the tool adds
    // itself. A new setting changes this count.
    EXPECT_EQ(settings.size(), 25u);
}

TEST_F(ModelContextToolsTests, DocumentsUseSnakeCaseKeys) {
    const auto document = json(call("get_layout")->text);
    EXPECT_TRUE(document.contains("is_running"));
    EXPECT_TRUE(document.contains("focused_window"));
    EXPECT_TRUE(document.contains("full_screen"));
    const auto& column = document["displays"][0]["strips"][0]["columns"][2];
    // The two widths are separate fields and may differ: 600 in effect here, against the 400
    // points held in width.
    EXPECT_EQ(column["actual_width"], 600);
    EXPECT_EQ(column["width"], Json({{"points", 400}}));
    // Compact, sorted, slashes left alone.
    EXPECT_NE(call("get_layout")->text.find(R"("title":"make \"all\" / test")"), std::string::npos);
    // A run of capitals is one word, so UUID does not become u_u_i_d. When a small letter follows
    // the run, its last capital starts the next word: myURLValue is split into my, URL and Value.
    EXPECT_EQ(snakeCased("displayUUID"), "display_uuid");
    EXPECT_EQ(snakeCased("visibleFrame"), "visible_frame");
    EXPECT_EQ(snakeCased("isOnScreen"), "is_on_screen");
    EXPECT_EQ(snakeCased("myURLValue"), "my_url_value");
    // Keys at every depth, never values; of two keys that meet, the later in key order wins.
    EXPECT_EQ(writeJson(withSnakeCaseKeys(json(R"({"fooBar": 1, "foo_bar": 2, "list": [{"innerGap": 3, "gap": 4}], "plain": {"x": "aB"}})"))),
              R"({"foo_bar":2,"list":[{"gap":4,"inner_gap":3}],"plain":{"x":"aB"}})");
}

// Calls share one queue. If the second change began before the first had settled, the first answer
// could show a layout that was already being changed again.
TEST_F(ModelContextToolsTests, CallsRunOneAfterAnotherUntilTheLayoutSettles) {
    call("update_window", R"({"window_id": 101, "tabbed": true})");
    call("update_window", R"({"window_id": 102, "tabbed": true})");
    call("get_layout");
    EXPECT_EQ(engine.windowChanges.size(), 1u);  // the second waits for the first's answer
    EXPECT_TRUE(answers.empty());
    // Settling answers the first call and starts the second in the same step, so there is one
    // answer but already two changes.
    engine.settle();
    ASSERT_EQ(engine.windowChanges.size(), 2u);
    EXPECT_EQ(answers.size(), 1u);
    engine.settle();
    EXPECT_EQ(answers.size(), 3u);  // the second, then get_layout at once
    // Each change runs as change, wait, document, and the second starts only after the first
    // document was read. get_layout comes last and therefore sees both changes. The entries "of 1"
    // are documents limited to one strip; the last is the whole one.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"updateWindow", "whenLayoutSettles", "layoutDocument of 1", "updateWindow",
                                                      "whenLayoutSettles", "layoutDocument of 1", "layoutDocument"}));
}

TEST_F(ModelContextToolsTests, SetLayoutChecksTheRevision) {
    // Only the inside of an object, so that the same columns can be sent with and without a
    // revision.
    const std::string columns = R"("displays": [{"strips": [{"columns": [{"windows": [104, 101]}]}]}])";
    // The current revision applies, and answers with the strips that changed.
    const auto applied = json(settled("set_layout", "{\"revision\": 7, " + columns + "}").text);
    // The engine starts at revision 7 and applying the layout raises it to 8, so the same request
    // sent again is out of date.
    EXPECT_EQ(applied["revision"], 8);
    EXPECT_EQ(applied["displays"][0]["strips"].size(), 1u);
    // A document limited to strips has no floating list. Other tests use this key to tell the two
    // kinds of document apart.
    EXPECT_FALSE(applied.contains("floating"));
    ASSERT_EQ(engine.layoutRequests.size(), 1u);

    // An older one changes nothing and answers at once with the whole document.
    const auto conflict = call("set_layout", "{\"revision\": 7, " + columns + "}");
    ASSERT_TRUE(conflict);
    EXPECT_TRUE(conflict->isError);
    // The line break belongs to the sentence: what follows it is plain JSON, which a client can
    // parse to try again without another get_layout.
    const std::string sentence = "The arrangement has changed since revision 7. Nothing was changed. This is the current document:\n";
    ASSERT_TRUE(conflict->text.starts_with(sentence));
    EXPECT_EQ(json(conflict->text.substr(sentence.size()))["revision"], 8);
    EXPECT_TRUE(json(conflict->text.substr(sentence.size())).contains("floating"));
    // Still the one request from before, so the conflict was found before the engine was asked.
    EXPECT_EQ(engine.layoutRequests.size(), 1u);

    // Without a revision it applies whatever the revision is.
    settled("set_layout", "{" + columns + "}");
    EXPECT_EQ(engine.layoutRequests.size(), 2u);

    // A malformed column is reported before the stale revision.
    EXPECT_EQ(call("set_layout", R"({"revision": 1, "displays": [{"strips": [{"columns": [{"windows": []}]}]}]})"),
              refused("displays[0].strips[0].columns[0].windows must list at least one window."));
}

TEST_F(ModelContextToolsTests, EngineRefusalsPassThroughUnchanged) {
    // The share of 2 is out of range, yet the tool passes it on: the limits belong to the engine,
    // and its sentence is returned word for word.
    engine.refusal = "A height share must be greater than 0 and less than 1.";
    EXPECT_EQ(call("update_window", R"({"window_id": 102, "height_share": 2})"),
              refused("A height share must be greater than 0 and less than 1."));
    EXPECT_EQ(call("update_window", R"({"window_id": 999})"),
              refused("There is no window with the ID 999. Call get_layout for the current IDs."));
    // With management stopped the refusal comes at once, without a wait for a layout that would
    // not settle.
    engine.running = false;
    EXPECT_EQ(call("set_layout", R"({"displays": [{"strips": [{"columns": [{"windows": [101]}]}]}]})"), refused(stopped));
}

TEST_F(ModelContextToolsTests, RunCommand) {
    struct Case {
        const char* arguments;
        const char* error;
    };
    // The two toggle commands get the same sentence as an invented name, and so does a missing
    // command. Only a value of the wrong type is told apart.
    for (const auto& c : {Case{R"({"command": "toggle-overview"})", "command must be one of the listed commands."},
                          Case{R"({"command": "toggle-management"})", "command must be one of the listed commands."},
                          Case{R"({"command": "focus-sideways"})", "command must be one of the listed commands."},
                          Case{R"({})", "command must be one of the listed commands."},
                          Case{R"({"command": 5})", "command must be a string."},
                          Case{R"({"command": "focus-left", "repeat": 2})", "repeat is not a known argument."}}) {
        EXPECT_EQ(call("run_command", c.arguments), refused(c.error)) << c.arguments;
    }
    // Checked after the whole table, so none of the refused calls may have reached the engine.
    EXPECT_TRUE(engine.performed.empty());

    const auto shown = json(settled("run_command", R"({"command": "move-to-column-3"})").text);
    // The number at the end of the name becomes the command's column.
    EXPECT_EQ(engine.performed, std::vector<Command>{Command::moveToColumn(*ColumnNumber::make(3))});
    ASSERT_EQ(shown["displays"].size(), 1u);
    EXPECT_EQ(shown["displays"][0]["strips"][0]["workspace"], 1);

    // No focused strip on an active Space and none under the pointer: no display at all.
    engine.focusedWindow.reset();
    EXPECT_EQ(json(settled("run_command", R"({"command": "focus-left"})").text)["displays"], Json::array());

    engine.running = false;
    EXPECT_EQ(call("run_command", R"({"command": "focus-left"})"), refused(stopped));
}

TEST_F(ModelContextToolsTests, SetManagement) {
    // Already running: nothing starts, the whole document after the settle wait.
    EXPECT_EQ(call("set_management", R"({"enabled": true})"), std::nullopt);
    engine.settle();
    // Asking for what is already so is no error, but it must not start management a second time.
    EXPECT_EQ(std::count(engine.calls.begin(), engine.calls.end(), "start"), 0);
    // The floating list marks the whole document, not one limited to strips.
    EXPECT_TRUE(json(answers.back().text).contains("floating"));

    // Stopping answers at once: the wait ends immediately when management is off.
    const auto stoppedAnswer = call("set_management", R"({"enabled": false})");
    ASSERT_TRUE(stoppedAnswer);
    EXPECT_EQ(json(stoppedAnswer->text)["is_running"], false);

    // Matters only because the call above stopped management: while it runs, enabling does not try
    // to start anything.
    engine.canStart = false;
    EXPECT_EQ(call("set_management", R"({"enabled": true})"),
              refused("Window management could not start. Check the Accessibility permission."));
    EXPECT_EQ(call("set_management", R"({})"), refused("enabled is required."));
    // An explicit null counts as missing, while a 1 is a value of the wrong type and is not taken
    // for true.
    EXPECT_EQ(call("set_management", R"({"enabled": null})"), refused("enabled is required."));
    EXPECT_EQ(call("set_management", R"({"enabled": 1})"), refused("enabled must be true or false."));
}

TEST_F(ModelContextToolsTests, UpdateWindow) {
    // The unknown argument is reported although window_id is missing as well, so unknown names are
    // looked for first.
    EXPECT_EQ(call("update_window", R"({"colour": "red"})"), refused("colour is not a known argument."));
    EXPECT_EQ(call("update_window", R"({})"), refused("window_id is required."));
    // This is 2^32, one more than an unsigned 32-bit number can hold. Cut to 32 bits it would
    // become 0, so the range has to be checked before the conversion.
    EXPECT_EQ(call("update_window", R"({"window_id": 4294967296})"), refused("window_id is not a valid window ID."));
    EXPECT_EQ(call("update_window", R"({"window_id": "101"})"), refused("window_id must be an integer."));

    // Floating a tiled window answers with the strip it left, now without it.
    const auto left = json(settled("update_window", R"({"window_id": 101, "floating": true, "focus": true})").text);
    // The strip is the one the window was in before the change. Window 101 is gone from it, and
    // 102 now comes first.
    ASSERT_EQ(left["displays"].size(), 1u);
    EXPECT_EQ(left["displays"][0]["strips"][0]["columns"][0]["windows"][0]["id"], 102);
    // Arguments that were not given arrive as empty values, so the engine can tell "leave as it
    // is" from an explicit false.
    EXPECT_EQ(engine.windowChanges.back().second, (WindowChanges{true, {}, {}, {}, {}, {}, true}));
    // A window that floats before and after: no strip, so no display.
    const auto none = json(settled("update_window", R"({"window_id": 105, "floating": true})").text);
    EXPECT_EQ(none["displays"], Json::array());
    EXPECT_FALSE(none.contains("floating"));
}

TEST_F(ModelContextToolsTests, GetLayoutAndFindWindowsReadTheirArguments) {
    EXPECT_EQ(call("get_layout", R"({"include_frames": "yes"})"), refused("include_frames must be true or false."));
    EXPECT_EQ(call("find_windows", R"({"query": 5})"), refused("query must be a string."));
    // Without a query all six windows are listed, and a null query means the same.
    EXPECT_EQ(json(call("find_windows")->text)["windows"].size(), 6u);
    EXPECT_EQ(json(call("find_windows", R"({"query": null})")->text)["windows"].size(), 6u);
    // Case is ignored and each word may match a different field: the first is found in the app
    // name, the second in the title.
    const auto found = json(call("find_windows", R"({"query": "TERMINAL make"})")->text);
    ASSERT_EQ(found["windows"].size(), 1u);
    // The Space ID is 2^53 + 1. Passing through a double would turn it into 9007199254740992.
    EXPECT_EQ(found["windows"][0], Json::parse(R"({"id": 103, "app": "Terminal", "title": "make \"all\" / test", "state": "tiled",
        "display": "37D8832A-2D66-02CA-B9F7-8F30A301B230", "space": 9007199254740993, "workspace": 1, "column": 2})"));
}

TEST_F(ModelContextToolsTests, GetSettings) {
    EXPECT_EQ(call("get_settings", R"({"display": 1})"), refused("display is not a known argument."));
    auto preferences = store.preferences();
    // One command with a key, one without and one that does not exist, to tell an empty binding
    // from an unknown command.
    preferences.bindings = {{"focus-left", {KeyCombination{123, ModifierFlags::command | ModifierFlags::option}}}, {"widen", {}}, {"no-such-command", {}}};
    preferences.applicationRules = {ApplicationRule{*UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), "com.apple.Music",
                                                    ApplicationRule::Behavior::fixedSlot, 2}};
    store.setPreferences(preferences);
    const auto settings = json(call("get_settings")->text);
    EXPECT_FALSE(settings.contains("bindings"));
    EXPECT_FALSE(settings.contains("has_completed_guided_start"));
    EXPECT_FALSE(settings.contains("version"));
    // The unknown command is dropped, while the one without keys stays with an empty list. The
    // modifiers are written with Option before Command, whatever order the flags were joined in.
    EXPECT_EQ(settings["shortcuts"], Json::parse(R"({"focus-left": ["⌥⌘←"], "widen": []})"));
    // Only keys become snake case; the value fixedSlot keeps its spelling.
    EXPECT_EQ(settings["application_rules"], Json::parse(R"([{"behavior": "fixedSlot", "bundle_identifier": "com.apple.Music",
        "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "slot": 2}])"));
}

TEST_F(ModelContextToolsTests, SettingsFieldsOfTheDefaults) {
    // Pins names, order and defaults together. Whole numbers held as doubles are written without a
    // fraction, as in the gap of 8, and a third keeps the digits needed to read the same value
    // back.
    EXPECT_EQ(writeJson(ModelContextTools::settingsFields(Preferences())),
              R"({"animations_enabled":true,"application_rules":[],"centering_mode":"never","default_column_proportion":0.5,)"
              R"("dimming_enabled":false,"dimming_opacity":0.25,"disabled_displays":[],"focus_border_color":"#3B82F6",)"
              R"("focus_border_enabled":false,"focus_border_width":3,"focus_follows_mouse":false,"inner_gap":8,)"
              R"("keeps_floating_windows_above":true,"keeps_windows_clear_of_dock":false,"manages_display_arrangement":false,)"
              R"("minimap_enabled":true,"model_context_server_enabled":false,"model_context_server_port":7475,)"
              R"("mouse_follows_focus":false,"outer_gap":8,"remembers_application_widths":true,"swipe_finger_count":3,)"
              R"("update_channel":"stable","width_presets":[0.25,0.3333333333333333,0.5,0.6666666666666666,0.75]})");
    // Settings that cannot be written as JSON give the empty object, and the tool says so.
    Preferences broken;
    // JSON has no infinity. One such value empties the whole object, so a client is not given
    // settings with a field quietly missing or null.
    broken.innerGap = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ModelContextTools::settingsFields(broken), Json::object());
}

TEST_F(ModelContextToolsTests, DocumentThatCannotBeEncodedIsAnErrorNotAnEmptyObject) {
    // NaN has no JSON form either, which makes the writing of the document fail although the
    // engine itself reported no error.
    struct Unwritable final : test::ScriptedEngine {
        Json layoutDocument(const std::optional<StripKeys>&, bool) override {
            return Json{{"revision", std::numeric_limits<double>::quiet_NaN()}};
        }
    } unwritable;
    ModelContextTools other(unwritable, store);
    std::optional<Outcome> outcome;
    other.call("get_layout", Json::object(), [&](Outcome result) { outcome = result; });
    // The handler has run by now, as get_layout does not wait. An outcome that never came would
    // also be unequal to the refusal and fail here.
    EXPECT_EQ(outcome, refused("The layout could not be encoded as JSON."));
}

}  // namespace
}  // namespace ovra
