/*
 * Checks the model behind the MCP server settings: the port, the on and off switch, the status and
 * the setup text for each client. The pane writes to the store but does not start the server, so
 * the tests call applyConfiguration themselves and then read the status from the pane. Values are
 * read back from the store as well as from the pane, to show that both agree.
 */
#include "Ovra/ViewModels/Settings/ModelContextServerPane.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuidedStart/SettingsPanesFixture.hpp"

namespace ovra {
namespace {

using Tone = ModelContextServerPane::Status::Tone;

class ModelContextServerPaneTests : public ::testing::Test, protected test::SettingsPanesFixture {
protected:
    // Reads past the pane, so a value that the pane merely kept for itself would be noticed.
    std::int64_t storedPort() { return store->preferences().modelContextServerPort; }
};

TEST_F(ModelContextServerPaneTests, ThePortIsStoredClampedAndTheAddressFollowsAtOnce) {
    ModelContextServerPane pane(*store, server, commandLineTool);
    EXPECT_EQ(pane.port(), 7475);
    EXPECT_EQ(ModelContextServerPane::portText(pane.port()), "7475");
    EXPECT_EQ(pane.address(), "http://127.0.0.1:7475/mcp");
    struct Case {
        std::string typed;
        std::int64_t stored;
    };
    // Whole numbers are accepted and brought into the range 1024 to 65535, so "80" becomes 1024
    // and "70000" becomes 65535. The case "-5" comes last and leaves 1024 stored, which the
    // refusals below rely on.
    for (const auto& each : std::vector<Case>{{"80", 1024}, {"70000", 65535}, {"8080", 8080}, {"-5", 1024}}) {
        EXPECT_TRUE(pane.commitPortText(each.typed));
        EXPECT_EQ(storedPort(), each.stored) << each.typed;
        EXPECT_EQ(pane.port(), each.stored);
        EXPECT_EQ(pane.address(), "http://127.0.0.1:" + std::to_string(each.stored) + "/mcp");
    }
    // Text that is not entirely a whole number is refused, and so is a number of twenty digits,
    // which does not fit into 64 bits. A refusal leaves the stored port as it was.
    for (const std::string refused : {"", "80a", "7,475", "1e4", "99999999999999999999"}) {
        EXPECT_FALSE(pane.commitPortText(refused)) << refused;
        EXPECT_EQ(storedPort(), 1024);
    }
}

TEST_F(ModelContextServerPaneTests, AStoredPortOutOfRangeIsShownAsStoredButAddressedClamped) {
    // Written straight to the store, as the pane itself would have clamped it. The pane shows the
    // stored 80 but builds the address with 1024.
    store.change([](Preferences& preferences) { preferences.modelContextServerPort = 80; });
    ModelContextServerPane pane(*store, server, commandLineTool);
    EXPECT_EQ(pane.port(), 80);
    EXPECT_EQ(pane.address(), "http://127.0.0.1:1024/mcp");
}

TEST_F(ModelContextServerPaneTests, TheToggleWritesTheSettingAndTheStatusFollowsTheServer) {
    ModelContextServerPane pane(*store, server, commandLineTool);
    EXPECT_EQ(pane.status(), (ModelContextServerPane::Status{"Off", Tone::secondary, false}));
    // The control is fetched once and used throughout: isOn() reads the current setting at each
    // call, so it turns true after setOn.
    const ToggleControl toggle = pane.enabled();
    EXPECT_EQ(toggle.title, "Run the MCP server");
    EXPECT_FALSE(toggle.isOn());
    toggle.setOn(true);
    EXPECT_TRUE(store->preferences().modelContextServerEnabled);
    EXPECT_TRUE(toggle.isOn());

    // What the application controller does with the published settings.
    server.applyConfiguration(true, 0);
    EXPECT_EQ(pane.status(), (ModelContextServerPane::Status{"Running", Tone::success, true}));
    server.applyConfiguration(false, 0);
    EXPECT_EQ(pane.status().text, "Off");
}

TEST_F(ModelContextServerPaneTests, APortInUseShowsTheServersMessageInRed) {
    ModelContextServerPane pane(*store, server, commandLineTool);
    ModelContextServer first(mac.loop, tools, log, "1.0");
    first.applyConfiguration(true, 0);
    // The port is a real one only while the server listens, so the test stops here if it could not
    // start.
    ASSERT_EQ(first.state().kind, LocalHTTPServer::State::Kind::listening);
    // Asks for the very port the first server holds. That server must stay alive until the status
    // has been read.
    server.applyConfiguration(true, first.state().port);
    EXPECT_EQ(pane.status(), (ModelContextServerPane::Status{LocalHTTPServer::explanation(EADDRINUSE, first.state().port),
                                                             Tone::failure, false}));
}

TEST_F(ModelContextServerPaneTests, TheChosenClientGivesItsInstructionAndSnippet) {
    ModelContextServerPane pane(*store, server, commandLineTool);
    EXPECT_EQ(pane.client(), ModelContextClient::claudeCode);
    const PickerControl picker = pane.clientPicker();
    EXPECT_EQ(picker.options, (std::vector<std::string>{"Claude Code", "Claude Desktop", "Codex CLI", "Cursor", "VS Code",
                                                        "Gemini CLI", "OpenCode", "Amp"}));
    EXPECT_EQ(picker.selectedIndex(), 0u);
    EXPECT_EQ(ModelContextServerPane::instruction(pane.client()), "Run this command in Terminal.");
    EXPECT_EQ(pane.snippet(), configuration(ModelContextClient::claudeCode, "http://127.0.0.1:7475/mcp", pane.relayPath()));

    // The index counts within the options above, so 1 is "Claude Desktop" and changing their order
    // changes what is selected.
    picker.select(1);
    EXPECT_EQ(pane.client(), ModelContextClient::claudeDesktop);
    EXPECT_EQ(pane.relayPath(), (bundleDirectory.path() / "Ovra.app" / "Contents" / "Helpers" / "ovra").string());
    // The desktop client starts the relay inside the bundle.
    EXPECT_NE(pane.snippet().find(pane.relayPath()), std::string::npos);
    EXPECT_EQ(ModelContextServerPane::instruction(ModelContextClient::cursor), "Add this to ~/.cursor/mcp.json.");
    EXPECT_EQ(ModelContextServerPane::instruction(ModelContextClient::openCode),
              "Add this to ~/.config/opencode/opencode.json.");

    pane.setPort(9000);
    // The snippet is made from the present port each time it is asked for, so it follows without
    // the client being chosen again.
    EXPECT_NE(pane.snippet().find("http://127.0.0.1:9000/mcp"), std::string::npos);

    // The chosen client belongs to the pane and is not kept in the store, so a second pane starts
    // with the first client again.
    ModelContextServerPane reopened(*store, server, commandLineTool);
    EXPECT_EQ(reopened.client(), ModelContextClient::claudeCode);
}

}  // namespace
}  // namespace ovra
