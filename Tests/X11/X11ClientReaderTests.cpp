// Reading many clients in one batch, as the first read does: every request goes out before the
// first reply is taken, so each reply must still land with its own window, and a window that
// is gone must not shift the others' answers.
#include "Platform/X11/X11ClientReader.hpp"

#include <gtest/gtest.h>

#include "X11/Support/X11Platform.hpp"

namespace ovra::test {
namespace {

xcb_window_t parentOf(xcb_connection_t* connection, xcb_window_t window) {
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t parent = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
    std::free(tree);
    return parent;
}

TEST(X11ClientReaderTests, ReadsManyClientsAtOnceEachWithItsOwnAnswersAndNoneForAGoneWindow) {
    X11Platform x11;
    ASSERT_TRUE(x11.isReady()) << x11.failure();
    ASSERT_TRUE(x11.start());
    auto first = x11.startClient({"--title", "First", "--class", "FirstClient", "--min-size", "210x110"});
    auto second = x11.startClient({"--title", "Second", "--class", "SecondClient", "--dialog", "Its dialog"});
    ASSERT_TRUE(first && second);
    ASSERT_EQ(second->windows.size(), 2u);
    // A window that was there and is gone, between the live ones.
    xcb_connection_t* raw = x11.connection->raw();
    const xcb_window_t gone = xcb_generate_id(raw);
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, gone, x11.connection->root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_destroy_window(raw, gone);
    const std::vector<xcb_window_t> windows = {first->windows[0], gone, second->windows[0], second->windows[1]};

    x11::X11ClientReader reader(x11.connection, x11::X11Atoms::intern(*x11.connection));
    EXPECT_EQ(reader.selectEvents(windows), (std::vector<bool>{true, false, true, true}));
    const auto clients = reader.readClients(windows);
    ASSERT_EQ(clients.size(), windows.size());
    EXPECT_FALSE(clients[1]);

    struct Expected {
        std::size_t index;
        const char* title;
        const char* className;
    };
    for (const auto& expected : {Expected{0, "First", "FirstClient"}, Expected{2, "Second", "SecondClient"},
                                 Expected{3, "Its dialog", "SecondClient"}}) {
        const auto& client = clients[expected.index];
        ASSERT_TRUE(client) << expected.title;
        EXPECT_EQ(client->window, windows[expected.index]);
        EXPECT_EQ(client->title, expected.title);
        EXPECT_EQ(client->className, expected.className);
        // The manager's frame: an ancestor of the client just below the root.
        EXPECT_NE(client->frame, client->window) << expected.title;
        EXPECT_EQ(parentOf(x11.desktop.connection(), client->frame), x11.desktop.root()) << expected.title;
        // The same as a read of that client alone.
        EXPECT_EQ(client, reader.readClients({client->window}).front()) << expected.title;
    }
    EXPECT_EQ(clients[0]->sizeHints.minimum, (Size{210, 110}));
    EXPECT_FALSE(clients[2]->sizeHints.minimum);
    EXPECT_EQ(clients[3]->transientFor, windows[2]);
    EXPECT_EQ(clients[2]->transientFor, xcb_window_t{XCB_WINDOW_NONE});
    EXPECT_NE(clients[0]->frame, clients[2]->frame);
}

}  // namespace
}  // namespace ovra::test
