/*
 * Runs the model context tools against the real engine on a simulated desktop and checks both the
 * answers and what happened to the windows. A test sends JSON arguments through call() or
 * settled(), the tools reach the engine through the adapter, and the outcomes collect in one list
 * in the order they arrive. Reads and refusals come back before the call returns, while a change
 * is answered only after simulated time has been advanced. Successful answers go through valid(),
 * which compares them with the tool's published output schema. The last test goes one layer higher
 * and compares whole HTTP bodies with stored text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/EngineOperationsFixture.hpp"
#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonWriter.hpp"
#include "ModelContextProtocol/Support/JsonSchemaChecker.hpp"
#include "ModelContextProtocol/Support/ToolsFixture.hpp"
#include "Ovra/ModelContextProtocol/EngineModelContext.hpp"
#include "Ovra/ModelContextProtocol/ModelContextServer.hpp"
#include "Ovra/ModelContextProtocol/ModelContextTools.hpp"

namespace ovra {
namespace {

using test::schemaViolation;
using Outcome = ModelContextTools::Outcome;

// The seven tools over the real engine on the simulated desktop: three half-width columns of
// one application, the middle one focused.
class EngineModelContextTests : public test::EngineOperationsFixture {
protected:
    // The order in windows is the column order from left to right, and windows[1] has the focus.
    // The tests rely on both.
    void SetUp() override {
        windows = startWithWindows(3);
        arrange({{windows[0]}, {windows[1]}, {windows[2]}}, windows[1]);
    }

    // Calls the tool; its answer when it came before this returned.
    std::optional<Outcome> call(const std::string& name, const std::string& arguments = "{}") {
        // The count taken beforehand tells a new answer from an older one still in the list. An
        // empty result means that the tool is waiting for the layout, and its answer will be added
        // to the list later.
        const auto before = answers.size();
        // The arguments must be valid JSON, because the parsed value is used without a check.
        tools.call(name, *parseJson(arguments).value, [this](Outcome outcome) { answers.push_back(std::move(outcome)); });
        return answers.size() > before ? std::optional(answers.back()) : std::nullopt;
    }
    // Calls the tool and lets the layout settle.
    Outcome settled(const std::string& name, const std::string& arguments = "{}") {
        // The count is taken before the call, so an answer that arrives at once is counted as well
        // as one that arrives while time advances.
        const auto before = answers.size();
        call(name, arguments);
        advance(ModelContextTools::settleLimit);
        // Exactly one answer is due within the limit; a second one would be as wrong as none.
        EXPECT_EQ(answers.size(), before + 1) << name << " " << arguments;
        return answers.size() > before ? answers.back() : Outcome{"no answer", true, false};
    }

    static const Json& outputSchema(const std::string& name) {
        for (const auto& definition : ModelContextTools::definitions()) {
            if (definition["name"] == name) return definition["outputSchema"];
        }
        // An unknown name gets a null value. It is static because the function returns a
        // reference, which must outlive the call.
        static const Json none;
        return none;
    }
    // The answer is no error, its text is an object as writeJson writes it (sent as structured
    // content as it stands), and it agrees with the schema.
    static Json valid(const std::string& name, const Outcome& outcome) {
        // EXPECT is used throughout, since ASSERT can only be used in functions that return void.
        EXPECT_FALSE(outcome.isError) << outcome.text;
        const auto parsed = parseJson(outcome.text);
        EXPECT_TRUE(parsed.value) << outcome.text;
        // Text that does not parse becomes a null document, so the remaining checks still run and
        // report.
        const auto document = parsed.value.value_or(Json());
        EXPECT_TRUE(outcome.isStructured && document.is_object()) << outcome.text;
        // Parsing and writing again must give the same text, which catches a difference in
        // spacing, escapes or number format that a comparison of values would miss.
        EXPECT_EQ(outcome.text, writeJson(document));
        EXPECT_EQ(schemaViolation(outputSchema(name), document), std::nullopt) << outcome.text;
        return document;
    }

    // The tools name windows by the engine's identifiers, not by the desktop's window numbers held
    // in windows. The window must already be known to the engine.
    std::string idText(std::uint32_t number) { return std::to_string(identifier(number)->rawValue); }

    std::vector<std::uint32_t> windows;
    // Built before SetUp runs, on the engine of the base fixture. It must stay declared before
    // tools, which is constructed with it.
    EngineModelContext adapter{engine()};
    ModelContextTools tools{adapter, *store};
    // Every outcome since the start of the test, oldest first. Tests that wait for late answers
    // look here instead of at the result of call().
    std::vector<Outcome> answers;
};

// Goes through all the tools in one session, so each step starts from what the previous one left.
// Management is stopped and started again near the end, after the steps that change the layout.
TEST_F(EngineModelContextTests, EveryToolAnswersWithinItsOutputSchema) {
    const auto whole = valid("get_layout", *call("get_layout"));
    EXPECT_EQ(whole["is_running"], true);
    EXPECT_EQ(whole["focused_window"].get<std::uint32_t>(), identifier(windows[1])->rawValue);
    const auto& strip = whole["displays"][0]["strips"][0];
    ASSERT_EQ(strip["columns"].size(), 3u);
    // Columns are counted from 1 in the answer: windows[1] is at index 1 of the array, but the
    // focused column is 2.
    EXPECT_EQ(strip["focused_column"], 2);
    // Frames appear only when include_frames asks for them.
    EXPECT_FALSE(whole["displays"][0].contains("frame"));
    const auto framed = valid("get_layout", *call("get_layout", R"({"include_frames": true})"));
    EXPECT_TRUE(framed["displays"][0].contains("visible_frame"));
    EXPECT_TRUE(framed["displays"][0]["strips"][0]["columns"][0]["windows"][0].contains("frame"));

    // The document is sent back whole, so set_layout has to accept the fields that get_layout
    // writes, among them the revision, which is still current here.
    valid("set_layout", settled("set_layout", writeJson(whole)));
    valid("update_window", settled("update_window", R"({"window_id": )" + idText(windows[0]) + R"(, "width": {"points": 500}})"));
    const auto found = valid("find_windows", *call("find_windows", R"({"query": "editor window"})"));
    // The query matches all three windows, and the first result is in column 1, again counted from
    // 1.
    ASSERT_EQ(found["windows"].size(), 3u);
    EXPECT_EQ(found["windows"][0]["state"], "tiled");
    EXPECT_EQ(found["windows"][0]["column"], 1);
    valid("run_command", settled("run_command", R"({"command": "focus-right"})"));
    // The focus moves from windows[1] to its right neighbour, so the command reached the engine
    // and was not merely answered.
    EXPECT_EQ(focusedWindowOfStrip(), windows[2]);
    // The flag in the answer and the engine's own state are compared separately, both for the stop
    // and for the start.
    const auto stopped = valid("set_management", settled("set_management", R"({"enabled": false})"));
    EXPECT_EQ(stopped["is_running"], false);
    EXPECT_FALSE(engine().isRunning);
    const auto started = valid("set_management", settled("set_management", R"({"enabled": true})"));
    EXPECT_EQ(started["is_running"], true);
    EXPECT_TRUE(engine().isRunning);
    const auto settings = valid("get_settings", *call("get_settings"));
    EXPECT_EQ(settings["inner_gap"], 8);
}

TEST_F(EngineModelContextTests, InvalidArgumentsAreRefusedWithTheirSentenceAndChangeNothing) {
    const auto before = activeColumns();
    // The columns show whether windows moved; the revision also shows a layout change that would
    // leave the columns as they were.
    const auto revision = engine().currentLayoutRevision();
    struct Case {
        std::string tool;
        std::string arguments;
        std::string refusal;
    };
    // The sentences are compared in full, so a change of wording in a tool has to be made here
    // too. Paths such as displays[0].strips[0] count from 0, unlike the column numbers in answers.
    const std::vector<Case> cases = {
        {"get_layout", R"({"include_frames": "yes"})", "include_frames must be true or false."},
        {"set_layout", R"({"displays": [{"strips": [{"columns": [{"windows": []}]}]}]})",
         "displays[0].strips[0].columns[0].windows must list at least one window."},
        {"set_layout", R"({"displays": [{"strips": [{"columns": [{"windows": [4242]}]}]}]})",
         "There is no window with the ID 4242. Call get_layout for the current IDs."},
        {"update_window", R"({"window_id": 4242})", "There is no window with the ID 4242. Call get_layout for the current IDs."},
        {"update_window", R"({"width": {"points": 500}})", "window_id is required."},
        {"update_window", R"({"window_id": )" + idText(windows[0]) + R"(, "width": {"points": 50}})",
         "A width in points must be from 120 to 1424 on Built-in Display."},
        {"find_windows", R"({"query": 5})", "query must be a string."},
        {"run_command", R"({"command": "toggle-overview"})", "command must be one of the listed commands."},
        {"set_management", "{}", "enabled is required."},
        {"get_settings", R"({"display": 1})", "display is not a known argument."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.arguments);
        const auto outcome = call(c.tool, c.arguments);
        // A refusal has to come before the call returns, without waiting for the layout to settle.
        ASSERT_TRUE(outcome);
        EXPECT_TRUE(outcome->isError);
        EXPECT_EQ(outcome->text, c.refusal);
        // A refusal is plain text and is not marked as structured content.
        EXPECT_FALSE(outcome->isStructured);
    }
    // Gives a change that was wrongly started time to take effect before the state is compared.
    advance(2);
    EXPECT_EQ(activeColumns(), before);
    EXPECT_EQ(engine().currentLayoutRevision(), revision);
}

// A request that names an older revision than the current one must be refused, with enough in the
// answer for the client to try again without another get_layout.
TEST_F(EngineModelContextTests, AStaleRevisionIsRefusedWithTheCurrentDocument) {
    const auto document = valid("get_layout", *call("get_layout"));
    const auto revision = document["revision"].get<std::int64_t>();
    // This request names no revision, so it is accepted as it stands. It moves windows[2] to the
    // first column and makes the revision read above stale.
    valid("set_layout", settled("set_layout", R"({"displays": [{"strips": [{"columns": [{"windows": [)" +
                                                  idText(windows[2]) + "]}]}]}]}"));
    const auto refused = call("set_layout", R"({"revision": )" + std::to_string(revision) +
                                                R"(, "displays": [{"strips": [{"columns": [{"windows": [)" +
                                                idText(windows[0]) + "]}]}]}]}");
    // The refusal is immediate, as no layout change has to settle.
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isError);
    const std::string start = "The arrangement has changed since revision " + std::to_string(revision) +
                              ". Nothing was changed. This is the current document:\n";
    ASSERT_EQ(refused->text.substr(0, start.size()), start);
    // Everything after the sentence and its line break must parse as one JSON document.
    const auto current = parseJson(refused->text.substr(start.size()));
    ASSERT_TRUE(current.value);
    EXPECT_GT((*current.value)["revision"].get<std::int64_t>(), revision);
    // The refused request wanted windows[0] in front; the accepted one still holds.
    EXPECT_EQ(activeColumns().front(), std::vector<std::uint32_t>{windows[2]});
}

TEST_F(EngineModelContextTests, TheIdsThatGetLayoutWritesAreAcceptedBack) {
    const auto document = valid("get_layout", *call("get_layout"));
    const auto& display = document["displays"][0];
    const auto& strip = display["strips"][0];
    // Takes an index from 0 and gives the ID as JSON text, so it goes back into a request exactly
    // as it was written, whatever its JSON type.
    const auto idOf = [&](int column) { return writeJson(strip["columns"][column]["windows"][0]["id"]); };
    // The display, Space and workspace as written, the columns in reverse, the first two stacked.
    const auto request = R"({"displays": [{"id": )" + writeJson(display["id"]) + R"(, "strips": [{"space": )" +
                         writeJson(strip["space"]) + R"(, "workspace": )" + writeJson(strip["workspace"]) +
                         R"(, "columns": [{"windows": [)" + idOf(2) + ", " + idOf(1) + R"(]}, {"windows": [)" + idOf(0) +
                         "]}]}]}]}";
    const auto arranged = valid("set_layout", settled("set_layout", request));
    // The order inside a column matters as well: windows[2] was listed first and is on top of the
    // list.
    EXPECT_EQ(activeColumns(), (test::Columns{{windows[2], windows[1]}, {windows[0]}}));
    EXPECT_EQ(arranged["displays"][0]["strips"][0]["columns"].size(), 2u);

    // idOf still reads the first document, so idOf(0) is windows[0] although that window is now in
    // the second column.
    const auto floated = valid("update_window", settled("update_window", R"({"window_id": )" + idOf(0) + R"(, "floating": true})"));
    // The second column held only the floated window and disappears with it.
    EXPECT_EQ(activeColumns(), (test::Columns{{windows[2], windows[1]}}));
    // The answer is the strip the window left.
    EXPECT_EQ(floated["displays"][0]["strips"][0]["columns"].size(), 1u);
    // A floating window belongs to no column but can still be found, under the same ID as before.
    const auto found = valid("find_windows", *call("find_windows", R"({"query": "window 1"})"));
    ASSERT_EQ(found["windows"].size(), 1u);
    EXPECT_EQ(found["windows"][0]["state"], "floating");
    EXPECT_EQ(writeJson(found["windows"][0]["id"]), idOf(0));
}

// The answer to a change has to wait until the windows have taken their frames, yet come before
// the limit when nothing is left to do. The test steps through the time in parts to see both.
TEST_F(EngineModelContextTests, AChangeIsAnsweredOnceTheLayoutSettlesWithinTwoSeconds) {
    call("update_window", R"({"window_id": )" + idText(windows[0]) + R"(, "width": {"points": 500}})");
    settle();
    EXPECT_TRUE(answers.empty());
    // No measurement can end before its delay; the one after the windows took their frames
    // ends the wait, well before the limit.
    advance(Measurement::delay);
    EXPECT_TRUE(answers.empty());
    // Brings the time advanced since settle() to one second, half of the two that are allowed.
    advance(1 - Measurement::delay);
    ASSERT_EQ(answers.size(), 1u);
    const auto document = valid("update_window", answers.back());
    EXPECT_EQ(document["displays"][0]["strips"][0]["columns"][0]["width"], (Json{{"points", 500}}));
    // The desktop's own frame is checked too, so the answer is not just an echo of the requested
    // width.
    EXPECT_EQ(frameOf(windows[0]).width(), 500);

    // A call made while one waits is answered after it, in order.
    call("run_command", R"({"command": "focus-left"})");
    // get_settings is otherwise answered at once. Here it has to wait behind run_command, so the
    // count stays at one until the layout settles.
    call("get_settings");
    EXPECT_EQ(answers.size(), 1u);
    advance(ModelContextTools::settleLimit);
    ASSERT_EQ(answers.size(), 3u);
    // The schemas tell the two answers apart: index 1 must fit run_command and index 2
    // get_settings, in the order of the calls.
    valid("run_command", answers[1]);
    valid("get_settings", answers[2]);
}

TEST_F(EngineModelContextTests, AWindowThatKeepsItsWidthIsAnsweredWithTheWidthItTook) {
    // The window keeps its old width whatever the engine asks for, so the requested frame is never
    // reached.
    desktop.setRefusesResize(windows[0], true);
    call("update_window", R"({"window_id": )" + idText(windows[0]) + R"(, "width": {"points": 500}})");
    // The first measurement asks for the frame again, so the wait goes on past it.
    advance(0.7);
    EXPECT_TRUE(answers.empty());
    // Only the remainder is added, so the answer must be there when exactly the settle limit has
    // passed since the call.
    advance(ModelContextTools::settleLimit - 0.7);
    ASSERT_EQ(answers.size(), 1u);
    const auto document = valid("update_window", answers.back());
    const auto& column = document["displays"][0]["strips"][0]["columns"][0];
    // The width is what was asked for and the actual width is what the window kept. 708 is the old
    // half-width, which agrees with (1424 - 8) / 2 for the widest column of 1424 points and the
    // gap of 8.
    EXPECT_EQ(column["width"], (Json{{"points", 500}}));
    EXPECT_EQ(column["actual_width"], 708);
}

TEST_F(EngineModelContextTests, WhileManagementIsStoppedChangesAreRefusedAndTheDocumentSaysSo) {
    // Stopping is itself a change that waits to be answered, so it goes through settled(). The
    // refusals after it come at once.
    valid("set_management", settled("set_management", R"({"enabled": false})"));
    const std::string stopped = "Window management is stopped. Call set_management to start it.";
    EXPECT_EQ(call("run_command", R"({"command": "focus-left"})")->text, stopped);
    // The window ID is valid and no change is given, yet the answer is about the stopped
    // management.
    EXPECT_EQ(call("update_window", R"({"window_id": )" + idText(windows[0]) + "}")->text, stopped);
    // Reading still works while management is stopped; the flag in the document tells the client
    // why changes are refused.
    const auto document = valid("get_layout", *call("get_layout"));
    EXPECT_EQ(document["is_running"], false);

    // Without the Accessibility permission the engine cannot start, and the tool says why.
    desktop.setTrusted(false);
    // call() is used rather than settled() because a failed start leaves no layout to wait for.
    const auto refused = call("set_management", R"({"enabled": true})");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isError);
    EXPECT_EQ(refused->text, "Window management could not start. Check the Accessibility permission.");
    EXPECT_FALSE(engine().isRunning);
}

// The bytes of a get_layout answer over HTTP: a guard for every change to how the document is
// built and written. The scene has what the writer treats specially: quotes, a slash, a control
// character, text that is not UTF-8, a whole-number proportion, height shares and a minimized
// window.
TEST_F(EngineModelContextTests, GetLayoutIsAnsweredWithExactlyTheseBytes) {
    // A fourth window, which is minimized below so that the document has one outside the columns.
    const auto parked = open(editor, "Parked", Rect(100, 100, 400, 300));
    // The title has quotes, a slash, a dash and an accented letter as valid UTF-8, a tab and the
    // control character 1.
    desktop.setWindowTitle(windows[0], std::string("Notes \"draft\" / v2 \xE2\x80\x94 caf\xC3\xA9\t\x01"));
    // Here \xC3 opens a two-byte character but a space follows it, and \xFF never occurs in UTF-8.
    // The writer still has to produce a fixed result.
    desktop.setWindowTitle(windows[2], std::string("Caf\xC3 \xFF"));
    advance(1);
    desktop.setMinimized(parked, true);
    advance(1);
    // Two windows in the second column bring the height shares into the document.
    arrange({{windows[0]}, {windows[1], windows[2]}}, windows[2]);
    // The width is set on the strip itself, past the tools. That is why the layout is asked for
    // explicitly afterwards, without animation, and given time to settle before the bytes are
    // taken.
    session().strips.edit(activeStrip(), [](Strip& edited) {
        edited.columns[0].width = ColumnWidth::proportion(1);
        return true;
    });
    engine().layout(LayoutAnimation::immediate);
    advance(2);

    // The server is never told to listen: respond() is called directly, so the test needs no port
    // or network.
    ModelContextServer endpoint(mainLoop, tools, log);
    const auto body = [&](const std::string& arguments) {
        // The callback writes to this local by reference, which works because get_layout is
        // answered before respond() returns.
        std::optional<HTTPResponse> response;
        endpoint.respond(HTTPRequest{"POST", "/mcp", {{"host", "127.0.0.1"}, {"content-type", "application/json"}},
                                     R"({"jsonrpc":"2.0","id":"a/1","method":"tools/call","params":{"name":"get_layout","arguments":)" +
                                         arguments + "}}"},
                         [&](HTTPResponse given) { response = std::move(given); });
        EXPECT_TRUE(response);
        return response ? response->body : std::string();
    };
    // The stored text ends with a line break that the body does not have, so one is added before
    // comparing.
    EXPECT_EQ(body("{}") + "\n", test::golden("get-layout-answer.json"));
    EXPECT_EQ(body(R"({"include_frames":true})") + "\n", test::golden("get-layout-answer-with-frames.json"));
}

}  // namespace
}  // namespace ovra
