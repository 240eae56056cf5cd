/*
 * Drives the built application from outside as a separate process and judges it by its log, exit
 * status, error output, MCP answers and files. A test usually starts an instance, waits for
 * "Engine started" in the log, acts through a signal, an address or the command-line tool, then
 * sends SIGTERM and expects status 0. Log lines are counted over the whole test, so a second
 * engine start is awaited as occurrence 2. Tests that query the layout call
 * enableModelContextServer before startApplication and keep the port it returns.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Support/ApplicationUser.hpp"

namespace ovra::test {
namespace {

class ApplicationProcessTests : public ::testing::Test, public ApplicationUser {
protected:
    // The short version of the bundle the application was built into.
    static std::string bundleShortVersion() {
        // Two steps up from the program: for X/Contents/MacOS/Ovra the file read is
        // X/Contents/Info.json.
        std::ifstream file(std::filesystem::path(OVRA_APPLICATION).parent_path().parent_path() / "Info.json");
        std::stringstream text;
        text << file.rdbuf();
        const auto information = parseJson(text.str());
        // Text that does not parse, or is not an object, gives an empty version instead of
        // throwing.
        if (!information.value || !information.value->is_object()) return {};
        return information.value->value("CFBundleShortVersionString", "");
    }
};

TEST_F(ApplicationProcessTests, TheMcpServerAnswersForTheRunningInstance) {
    const auto port = enableModelContextServer();
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    // A layout without is_running counts as not running, so the negated wait further down also
    // accepts a layout that lacks the key.
    auto running = [](const Json& layout) { return layout.value("is_running", false); };
    EXPECT_TRUE(layoutWhen(port, running).has_value());
    const auto version = bundleShortVersion();
    EXPECT_FALSE(version.empty());
    const auto initialized = post(port, Json{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "initialize"}, {"params", Json::object()}});
    ASSERT_TRUE(initialized);
    // Compares the whole object, so an extra or missing member of serverInfo fails as well as a
    // wrong version.
    EXPECT_EQ((*initialized)["result"]["serverInfo"], (Json{{"name", "ovra"}, {"title", "Ovra"}, {"version", version}}));
    EXPECT_EQ(runTool("toggle-management"), 0);
    // The server has to go on answering after management is stopped, since the layout that says so
    // comes over the same port.
    EXPECT_TRUE(layoutWhen(port, [&](const Json& layout) { return !running(layout); }).has_value());
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

TEST_F(ApplicationProcessTests, EveryTerminationSignalQuitsInOrderWithStatus0) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The log carries over from one round to the next, so each round measures against its own
        // starting counts: the second round begins with one start logged and waits for the second.
        const auto started = count("Engine started");
        const auto stopped = count("Engine stopped");
        auto application = startApplication();
        ASSERT_TRUE(application->started());
        ASSERT_TRUE(waitForLog("Engine started", started + 1));
        // The signal goes to the process that holds the instance. The assertion must come before
        // the dereference, and a failed lookup ends the test instead of signalling a wrong
        // process.
        const auto pid = runningInstance();
        ASSERT_TRUE(pid.has_value());
        ASSERT_EQ(::kill(*pid, signal), 0);
        EXPECT_EQ(application->finish(20), 0) << application->errors;
        // Stopped in order, not killed where it stood.
        EXPECT_EQ(count("Engine stopped"), stopped + 1);
        // The instance must be given up on exit, or the launch in the next round would find Ovra
        // already running.
        EXPECT_FALSE(runningInstance().has_value());
    }
}

TEST_F(ApplicationProcessTests, CommandsFromTheToolReachTheRunningInstance) {
    const auto port = enableModelContextServer();
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    // The demo scene's focused window, once the engine has admitted it.
    auto focused = layoutWhen(port, [](const Json& layout) { return layout.contains("focused_window"); });
    ASSERT_TRUE(focused.has_value());
    // A copy of the value, against which later layouts are compared once the focus has moved.
    const auto before = (*focused)["focused_window"];
    EXPECT_EQ(runTool("focus-right"), 0);
    EXPECT_TRUE(layoutWhen(port, [&](const Json& layout) {
                    // The key is tested before it is indexed, because a layout polled in between
                    // may have no focused window.
                    return layout.contains("focused_window") && layout["focused_window"] != before;
                }).has_value());
    // Stopping and starting are also told by the engine log.
    EXPECT_EQ(runTool("toggle-management"), 0);
    EXPECT_TRUE(waitForLog("Engine stopped"));
    EXPECT_EQ(runTool("toggle-management"), 0);
    // Occurrence 1 came from the launch, so only the second one shows that the toggle started the
    // engine again.
    EXPECT_TRUE(waitForLog("Engine started", 2));
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

// The windows of every strip, column by column, as get_layout reports them.
Json columnsOf(const Json& layout) {
    // Strips of all displays go into one list, in the order reported. One strip with window 1
    // alone and windows 2 and 3 stacked gives [[[1],[2,3]]]. Comparing two results therefore
    // notices a changed order, stack or window, but not widths or focus.
    Json strips = Json::array();
    for (const auto& display : layout.value("displays", Json::array())) {
        for (const auto& strip : display.value("strips", Json::array())) {
            Json columns = Json::array();
            for (const auto& column : strip.value("columns", Json::array())) {
                Json windows = Json::array();
                for (const auto& window : column.value("windows", Json::array())) {
                    // A window without an id is kept as null, so the column still shows its true
                    // number of windows.
                    windows.push_back(window.value("id", Json()));
                }
                columns.push_back(windows);
            }
            strips.push_back(columns);
        }
    }
    return strips;
}

TEST_F(ApplicationProcessTests, QuittingWritesTheLayoutAndARestartRestoresIt) {
    const auto port = enableModelContextServer();
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    // The first layout is taken only once a window has focus, so that it can serve as the
    // arrangement before the move.
    auto settled = [](const Json& layout) { return layout.contains("focused_window"); };
    const auto first = layoutWhen(port, settled);
    ASSERT_TRUE(first.has_value());
    // An arrangement of the user's own: the first column moved one place right.
    EXPECT_EQ(runTool("focus-first"), 0);
    // Works on the column focused just before: columns a, b, c become b, a, c. With a single
    // column nothing could change and the wait below would fail.
    EXPECT_EQ(runTool("move-right"), 0);
    const auto moved =
        layoutWhen(port, [&](const Json& layout) { return settled(layout) && columnsOf(layout) != columnsOf(*first); });
    ASSERT_TRUE(moved.has_value()) << columnsOf(*first).dump();
    ::kill(*runningInstance(), SIGTERM);
    // The process must have ended before the file is looked for and before the restart, which
    // would otherwise meet a running instance.
    ASSERT_EQ(application->finish(20), 0);
    EXPECT_TRUE(std::filesystem::exists(home.path() / "data" / "Ovra" / "layout.json"));

    auto restarted = startApplication();
    ASSERT_TRUE(waitForLog("Engine started", 2));
    // Window ids are part of the comparison, so the restart has to bring back the same ids in the
    // same places, not just the same shape.
    const auto restored = layoutWhen(port, [&](const Json& layout) { return columnsOf(layout) == columnsOf(*moved); });
    EXPECT_TRUE(restored.has_value()) << columnsOf(*moved).dump();
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(restarted->finish(20), 0);
}

TEST_F(ApplicationProcessTests, AddressesAreRunOrHandedOverAndThoseNamingNoCommandAreTold) {
    // An unknown command in an address does not keep the first launch from starting; it is only
    // logged.
    auto application = startApplication({"--headless", "ovra://no-such-command"});
    ASSERT_TRUE(waitForLog("Engine started"));
    EXPECT_TRUE(waitForLog("Ignored the address \"ovra://no-such-command\": it names no command"));
    const auto first = runningInstance();

    auto second = startApplication({"--headless", "ovra://toggle-management", "ovra://focus-sideways"});
    // Status 0 although one of the two addresses was refused: finding a running instance is not an
    // error.
    EXPECT_EQ(second->finish(20), 0) << second->errors;
    EXPECT_EQ(second->errors,
              "Ovra is already running.\n"
              "ovra://toggle-management was handed over to it.\n"
              "ovra://focus-sideways names no command, so it was not handed over.\n");
    // Shows that the handed-over toggle was carried out by the first instance, since the second
    // never starts an engine.
    EXPECT_TRUE(waitForLog("Engine stopped"));
    // The first instance still runs, undisturbed.
    EXPECT_EQ(runningInstance(), first);
    EXPECT_EQ(count("Engine started"), 1u);

    ::kill(*first, SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

// Answered at once, without starting Ovra.
TEST_F(ApplicationProcessTests, HelpVersionAndRefusedCommandLines) {
    const std::string usage =
        "Usage: Ovra [--headless] [--desktop=x11|simulated] [ovra://<command>...]\n"
        "       Ovra --help\n"
        "       Ovra --version\n"
        "\n"
        "  --headless           no window of its own: Ovra is driven with ovra and over MCP\n"
        "  --desktop=x11        arrange the windows of the X11 session\n"
        "  --desktop=simulated  arrange the windows of the simulated desktop\n"
        "  --help               print this text\n"
        "  --version            print the version\n"
        "  ovra://<command>     run the command (ovra help lists them); a running Ovra is handed it\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string errors;
    };
    // Status, output and errors are compared exactly. Help and version go to standard output with
    // status 0; a refused option leaves that empty, gives 64 and puts the reason, a blank line and
    // the usage on standard error.
    const std::vector<Case> cases = {
        {{"--help"}, 0, usage, ""},
        {{"--headless", "--version"}, 0, "Ovra " + bundleShortVersion() + "\n", ""},
        {{"--headless", "--bogus"}, 64, "", "Ovra: unknown option --bogus\n\n" + usage},
        {{"--desktop=wayland"}, 64, "", "Ovra: --desktop= takes x11 or simulated, not wayland\n\n" + usage},
        {{"-platform", "offscreen"}, 64, "", "Ovra: unknown option -platform\n\n" + usage},
    };
    for (const auto& [arguments, status, output, errors] : cases) {
        SCOPED_TRACE(arguments.front());
        auto application = startApplication(arguments);
        // The texts are read after the process has ended, when they are complete.
        EXPECT_EQ(application->finish(10), status);
        EXPECT_EQ(application->output, output);
        EXPECT_EQ(application->errors, errors);
        EXPECT_FALSE(runningInstance().has_value());
    }
    EXPECT_EQ(count("Engine started"), 0u);
}

TEST_F(ApplicationProcessTests, TwoLaunchesAtOnceStartOneInstance) {
    auto one = startApplication();
    auto other = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    // The loser exits 0 by itself; the winner runs until it is told to quit.
    const auto winner = runningInstance();
    ASSERT_TRUE(winner.has_value());
    ::kill(*winner, SIGTERM);
    // Which launch won is not known, so both are waited for and both must end with 0.
    EXPECT_EQ(one->finish(20), 0);
    EXPECT_EQ(other->finish(20), 0);
    EXPECT_EQ(count("Engine started"), 1u);
}

TEST_F(ApplicationProcessTests, RegistersTheOvraScheme) {
    auto application = startApplication();
    ASSERT_TRUE(waitForLog("Engine started"));
    std::ifstream entry(home.path() / "data" / "applications" / "com.tolvanix.Ovra.desktop");
    std::stringstream text;
    text << entry.rdbuf();
    // Read without a wait of its own, so the entry has to be on disk by the time "Engine started"
    // is logged.
    EXPECT_NE(text.str().find("x-scheme-handler/ovra"), std::string::npos) << text.str();
    ::kill(*runningInstance(), SIGTERM);
    EXPECT_EQ(application->finish(20), 0);
}

}  // namespace
}  // namespace ovra::test
