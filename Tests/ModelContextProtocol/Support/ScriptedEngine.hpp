/*
 * Keeps a small window layout in plain public fields, which a test sets up or changes directly,
 * and answers the engine interface from them. Calls that act are logged in calls, and accepted
 * requests are also stored whole for later comparison. Layout documents and window summaries are
 * built afresh from the fields at each call, so they show changes at once. Completions of the
 * settle wait are run immediately, posted to a run loop or held until settle() is called,
 * depending on running and settlesOn. Indexes are zero-based inside and become one-based in the
 * JSON.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/JsonWriter.hpp"
#include "Ovra/Engine/ArrangementError.hpp"
#include "Ovra/ModelContextProtocol/ModelContextEngine.hpp"
#include "Ovra/ModelContextProtocol/SnakeCaseKeys.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra::test {

// A small scripted stand-in for the engine behind the MCP tools: one or two displays with
// strips of columns, floating and minimized windows, a revision, and a record of every call.
// Its documents and summaries are encoded the way the engine encodes its records (camel-case
// field names). The settle wait completes when the test says so, or on the run loop when one
// is given.
class ScriptedEngine : public ModelContextEngine {
public:
    struct Window {
        std::uint32_t id;
        std::string app;
        std::string bundleIdentifier;
        std::string title;
    };
    struct Column {
        std::vector<std::uint32_t> windows;
        ColumnWidth width = ColumnWidth::proportion(0.5);
        // When this is unset, the document has no actualWidth key for the column.
        std::optional<std::int64_t> actualWidth;
        bool fullWidth = false;
        bool tabbed = false;
    };
    struct Strip {
        StripKey key;
        bool isShown = true;
        // A zero-based index into columns. It must stay below their number, or be 0 when there are
        // none.
        std::size_t focusedColumn = 0;
        std::vector<Column> columns;
    };
    struct Display {
        std::string uuid;
        std::string name;
        std::vector<Strip> strips;
    };

    // Space identifiers above 2^53, as the platform hands them out.
    static constexpr std::uint64_t space = 9007199254740993ULL;
    static constexpr const char* displayUUID = "37D8832A-2D66-02CA-B9F7-8F30A301B230";

    // The starting layout has one display. Windows 101 to 104 are tiled in three columns, 105
    // floats and 106 is minimized. The lists refer to windows by ID, so an ID added to one of them
    // also needs an entry in windows to have an app and a title.
    ScriptedEngine() {
        windows = {{101, "Safari", "com.apple.Safari", "Start Page"},
                   {102, "Terminal", "com.apple.Terminal", "zsh"},
                   {103, "Terminal", "com.apple.Terminal", "make \"all\" / test"},
                   {104, "Music", "com.apple.Music", "Music"},
                   {105, "Safari", "com.apple.Safari", "Downloads"},
                   {106, "Notes", "com.apple.Notes", "Shopping"}};
        // The focused column is index 1, the one that holds 102, in agreement with focusedWindow
        // below.
        Strip strip{{displayUUID, space, 0}, true, 1, {}};
        strip.columns.push_back(Column{{101}, ColumnWidth::proportion(0.5), std::nullopt, false, false});
        strip.columns.push_back(Column{{102, 103}, ColumnWidth::proportion(1.0 / 3.0), std::nullopt, false, true});
        // The requested width of 400 and the actual width of 600 differ, so a document that mixes
        // them up is noticed.
        strip.columns.push_back(Column{{104}, ColumnWidth::fixed(400), 600, false, false});
        // The second strip is the hidden, empty workspace at index 1. It appears as workspace 2
        // and has no focusedColumn.
        displays = {Display{displayUUID, "Built-in Retina Display", {strip, Strip{{displayUUID, space, 1}, false, 0, {}}}}};
        floating = {105};
        minimized = {106};
        focusedWindow = 102;
    }

    // What the calls did, in order.
    std::vector<std::string> calls;
    // Holds only the requests that were accepted, while calls also has the attempts that threw.
    std::vector<LayoutRequest> layoutRequests;
    std::vector<std::pair<WindowIdentifier, WindowChanges>> windowChanges;
    std::vector<Command> performed;
    std::vector<std::function<void()>> pendingSettles;

    bool running = true;
    bool canStart = true;
    std::int64_t revision = 7;
    std::optional<std::string> refusal;  // the next applyLayout or updateWindow throws it
    std::optional<StripKey> pointerStrip;
    // Not owned: the run loop has to outlive the waits posted to it.
    platform::RunLoop* settlesOn = nullptr;

    std::vector<Window> windows;
    std::vector<Display> displays;
    std::vector<std::uint32_t> floating;
    std::vector<std::uint32_t> minimized;
    std::optional<std::uint32_t> focusedWindow;

    void settle() {
        // The list is moved out before it runs, because a completion may start another wait. That
        // wait then lands in the emptied member and stays there until the next settle(), instead
        // of growing the vector this loop is walking.
        auto pending = std::move(pendingSettles);
        pendingSettles.clear();
        for (auto& done : pending) done();
    }

    bool isRunning() const override { return running; }
    void start() override {
        calls.push_back("start");
        // With canStart off, the call is logged but running keeps its value, which is how a test
        // scripts a start that fails.
        if (canStart) running = true;
    }
    void stop() override {
        calls.push_back("stop");
        running = false;
    }
    // Commands are recorded and have no effect on the windows, the focus or the revision.
    void perform(const Command& command) override {
        calls.push_back("perform " + command.identifier());
        performed.push_back(command);
    }
    std::int64_t currentLayoutRevision() override { return revision; }

    // The layout itself is not rearranged: displays stays as it was, and the returned keys come
    // from the request alone. The order matters, since a scripted refusal comes before the check
    // for a stopped engine, and a request is stored only after both.
    StripKeys applyLayout(const LayoutRequest& request) override {
        calls.push_back("applyLayout");
        throwRefusal();
        if (!running) throw ArrangementError("Window management is stopped. Call set_management to start it.");
        layoutRequests.push_back(request);
        StripKeys changed;
        for (const auto& strip : request.strips) {
            // Missing parts fall back to the main test display, its space and workspace index 0,
            // so a strip that gives none of them names the first strip of the starting layout.
            changed.insert({strip.displayUUID.value_or(displayUUID), strip.space.value_or(space), static_cast<int>(strip.workspace.value_or(0))});
        }
        // One step per request, however many strips it names: two strips take revision 7 to 8. A
        // request without strips, such as one that only moves the focus, leaves it alone.
        if (!changed.empty()) ++revision;
        return changed;
    }

    std::optional<StripKey> updateWindow(WindowIdentifier window, const WindowChanges& changes) override {
        calls.push_back("updateWindow");
        throwRefusal();
        if (!running) throw ArrangementError("Window management is stopped. Call set_management to start it.");
        if (!find(window.rawValue)) {
            throw ArrangementError("There is no window with the ID " + std::to_string(window.rawValue) +
                                   ". Call get_layout for the current IDs.");
        }
        windowChanges.emplace_back(window, changes);
        // Looked up before the window is taken out, so the caller gets the strip it left.
        // Afterwards the lookup would find nothing.
        const auto key = stripOf(window.rawValue);
        // The key is required so that a window that already floats is not listed a second time.
        // The other changes are recorded without being carried out.
        if (changes.floating == true && key) {
            removeFromStrips(window.rawValue);
            floating.push_back(window.rawValue);
        }
        return key;
    }

    void whenLayoutSettles(double, std::function<void()> done) override {
        calls.push_back("whenLayoutSettles");
        // Checked first, so a stopped engine completes the wait before this returns and leaves
        // nothing pending. The time limit is not used on any of the three routes.
        if (!running) {
            done();
        } else if (settlesOn) {
            settlesOn->post(std::move(done));
        } else {
            pendingSettles.push_back(std::move(done));
        }
    }

    // Written from the document's JSON values, so that a test can hand the tools any value.
    std::string layoutDocumentText(const std::optional<StripKeys>& selection, bool includesFrames) override {
        // Built from the virtual layoutDocument, so an override of that method also changes this
        // text.
        return writeJson(withSnakeCaseKeys(layoutDocument(selection, includesFrames)));
    }
    // The document under its field names (camel case).
    virtual Json layoutDocument(const std::optional<StripKeys>& selection, bool includesFrames) {
        // The entry tells the variants apart: two selected strips with frames give "layoutDocument
        // of 2 with frames", and a plain full document gives "layoutDocument".
        calls.push_back(std::string("layoutDocument") + (selection ? " of " + std::to_string(selection->size()) : "") +
                        (includesFrames ? " with frames" : ""));
        Json document = {{"revision", revision}, {"isRunning", running}, {"displays", Json::array()}};
        if (focusedWindow) document["focusedWindow"] = *focusedWindow;
        // Shared by all strips and displays and moved on by encode, so columns do not overlap
        // across strips. The starting columns sit at 0, 600 and 1200. Strips left out by the
        // selection do not move it.
        double x = 0;
        for (const auto& display : displays) {
            Json strips = Json::array();
            for (const auto& strip : display.strips) {
                if (selection && !selection->contains(strip.key)) continue;
                strips.push_back(encode(strip, includesFrames, x));
            }
            // With a selection, a display that has no selected strip is left out. Without one it
            // stays, even with an empty list of strips.
            if (selection && strips.empty()) continue;
            Json entry = {{"id", display.uuid}, {"name", display.name}, {"isManaged", true}, {"strips", std::move(strips)}};
            if (includesFrames) {
                entry["frame"] = frame(0, 0, 1512, 982);
                // The visible part starts 38 points down and ends at the same bottom edge, as 38 +
                // 944 = 982.
                entry["visibleFrame"] = frame(0, 38, 1512, 944);
            }
            document["displays"].push_back(std::move(entry));
        }
        // Windows outside the strips belong to the full document only. A partial one lacks these
        // keys altogether rather than having empty lists.
        if (!selection) {
            document["floating"] = list(floating, includesFrames);
            document["minimized"] = list(minimized, includesFrames);
            document["fullScreen"] = Json::array();
        }
        return document;
    }

    std::vector<Json> windowSummaries(const std::string& query) override {
        calls.push_back("windowSummaries " + query);
        std::vector<std::string> words;
        std::istringstream stream(lower(query));
        // Words are split at white space and must all occur, in any order: "down safari" finds
        // window 105 alone. An empty query has no words and so matches every window.
        for (std::string word; stream >> word;) words.push_back(word);
        std::vector<Json> result;
        for (const auto& window : windows) {
            // The separator contains a space and the words do not, so a word cannot match across
            // two fields.
            const auto text = lower(window.app + ", " + window.bundleIdentifier + ", " + window.title);
            if (!std::all_of(words.begin(), words.end(), [&](const auto& word) { return text.find(word) != std::string::npos; })) continue;
            Json summary = {{"id", window.id}, {"app", window.app}, {"title", window.title}};
            // A place in a strip decides first, whatever the other lists say. Window 104 is
            // reported with workspace 1 and column 3, both counted from one.
            if (const auto key = stripOf(window.id)) {
                summary["state"] = "tiled";
                summary["display"] = key->displayUUID;
                summary["space"] = key->space;
                summary["workspace"] = key->workspace + 1;
                summary["column"] = columnOf(window.id) + 1;
            } else {
                // Floating is what remains: a window in no strip and not minimized gets it even if
                // the floating list does not name it.
                summary["state"] = std::find(minimized.begin(), minimized.end(), window.id) != minimized.end() ? "minimized" : "floating";
            }
            result.push_back(std::move(summary));
        }
        return result;
    }

    // Without a focused window this looks for ID 0, which must therefore not be used in a strip. A
    // focused window that floats also gives none.
    std::optional<StripKey> focusedStripKey() const override { return stripOf(focusedWindow.value_or(0)); }
    StripKeys activeStripKeys() const override {
        StripKeys keys;
        for (const auto& display : displays) {
            for (const auto& strip : display.strips) {
                if (strip.isShown) keys.insert(strip.key);
            }
        }
        return keys;
    }
    std::optional<StripKey> stripKeyUnderPointer() const override { return pointerStrip; }

private:
    void throwRefusal() {
        if (!refusal) return;
        // Copied before the reset, which destroys the original. The refusal is used up by one
        // call, so the next attempt goes through.
        const auto text = *refusal;
        refusal.reset();
        throw ArrangementError(text);
    }

    static std::string lower(std::string text) {
        // The cast is needed because tolower is undefined for negative values, which a plain char
        // can have for bytes outside ASCII.
        for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    static Json frame(double x, double y, double width, double height) {
        return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
    }

    // The pointer goes into windows and is valid only until that vector changes.
    const Window* find(std::uint32_t id) const {
        for (const auto& window : windows) {
            if (window.id == id) return &window;
        }
        return nullptr;
    }

    std::optional<StripKey> stripOf(std::uint32_t id) const {
        for (const auto& display : displays) {
            for (const auto& strip : display.strips) {
                for (const auto& column : strip.columns) {
                    if (std::find(column.windows.begin(), column.windows.end(), id) != column.windows.end()) return strip.key;
                }
            }
        }
        return std::nullopt;
    }

    // Searches in the same order as stripOf, so both describe the same place. The index is
    // zero-based, and -1 means the window is in no strip.
    std::int64_t columnOf(std::uint32_t id) const {
        for (const auto& display : displays) {
            for (const auto& strip : display.strips) {
                for (std::size_t index = 0; index < strip.columns.size(); ++index) {
                    const auto& ids = strip.columns[index].windows;
                    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return static_cast<std::int64_t>(index);
                }
            }
        }
        return -1;
    }

    void removeFromStrips(std::uint32_t id) {
        for (auto& display : displays) {
            for (auto& strip : display.strips) {
                for (auto& column : strip.columns) std::erase(column.windows, id);
                // Runs after the IDs are erased, since a column counts as gone once its last
                // window leaves.
                std::erase_if(strip.columns, [](const Column& column) { return column.windows.empty(); });
                // Brings the focus back into range: index 2 of three columns becomes 1 when one
                // disappears. The test for an empty strip comes first because 0 - 1 would wrap
                // around to a huge unsigned number.
                strip.focusedColumn = std::min(strip.focusedColumn, strip.columns.empty() ? 0 : strip.columns.size() - 1);
            }
        }
    }

    Json windowEntry(std::uint32_t id, bool includesFrames, double x, const std::optional<double>& share) const {
        const auto* window = find(id);
        // An ID without an entry in windows still gets a record, with an empty title and no app.
        Json entry = {{"id", id}, {"title", window ? window->title : ""}, {"isOnScreen", true}};
        if (window) entry["app"] = window->app;
        if (share) entry["heightShare"] = *share;
        if (includesFrames) entry["frame"] = frame(x, 38, 600, 944);
        return entry;
    }

    Json list(const std::vector<std::uint32_t>& ids, bool includesFrames) const {
        Json result = Json::array();
        for (const auto id : ids) result.push_back(windowEntry(id, includesFrames, 200, std::nullopt));
        return result;
    }

    Json encode(const Strip& strip, bool includesFrames, double& x) const {
        Json columns = Json::array();
        for (const auto& column : strip.columns) {
            Json ids = Json::array();
            // Windows in a column share its height equally, so two get 0.5 each. A lone window has
            // no heightShare key.
            const auto share = column.windows.size() > 1 ? std::optional(1.0 / static_cast<double>(column.windows.size())) : std::nullopt;
            for (const auto id : column.windows) ids.push_back(windowEntry(id, includesFrames, x, share));
            // Moves on after each column, with or without frames, so windows of the same column
            // have the same x.
            x += 600;
            // Exactly one of the two keys is written, depending on the kind of width.
            Json width = column.width.isProportion() ? Json{{"proportion", column.width.value}} : Json{{"points", column.width.value}};
            Json entry = {{"width", std::move(width)}, {"fullWidth", column.fullWidth},
                          {"presentation", column.tabbed ? "tabbed" : "stacked"}, {"windows", std::move(ids)}};
            if (column.actualWidth) entry["actualWidth"] = *column.actualWidth;
            columns.push_back(std::move(entry));
        }
        Json encoded = {{"space", strip.key.space}, {"workspace", strip.key.workspace + 1}, {"isShown", strip.isShown},
                        {"columns", std::move(columns)}};
        if (!strip.columns.empty()) encoded["focusedColumn"] = strip.focusedColumn + 1;
        return encoded;
    }
};

}  // namespace ovra::test
