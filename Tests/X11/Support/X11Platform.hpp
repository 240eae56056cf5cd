#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/PollRunLoop.hpp"
#include "Platform/X11/X11Accessibility.hpp"
#include "Platform/X11/X11ClientRegistry.hpp"
#include "Platform/X11/X11Connection.hpp"
#include "Platform/X11/X11WindowList.hpp"
#include "Platform/X11/X11Workspace.hpp"
#include "X11/Support/X11Desktop.hpp"

namespace ovra::test {

// The windows' side of the X11 desktop on a test desktop: one connection read on a real run
// loop, the client registry and the interfaces that answer from it. The primary display is
// the whole screen unless a test moves it.
struct X11Platform {
    struct Client {
        ToolProcess* process = nullptr;
        std::vector<xcb_window_t> windows;
    };

    explicit X11Platform(X11Desktop::Options options = {}) : desktop(options) {
        if (!desktop.isReady()) return;
        connection = x11::X11Connection::open(desktop.display());
        if (!connection) return;
        connection->attach(runLoop);
        registry = x11::X11ClientRegistry::make(connection, runLoop, [this] { return primaryDisplay; });
        primaryDisplay = Rect(0, 0, options.width, options.height);
        accessibility = std::make_shared<x11::X11Accessibility>(registry);
        windowList = std::make_unique<x11::X11WindowList>(registry);
    }

    ~X11Platform() {
        // The interfaces go before the connection whose events they hear.
        workspace.reset();
        windowList.reset();
        accessibility.reset();
        registry.reset();
        connection.reset();
    }

    bool isReady() const { return desktop.isReady() && connection; }
    std::string failure() const { return desktop.isReady() ? "cannot connect to the test desktop" : desktop.failure(); }

    // Starts the registry and waits for its first read.
    bool start() {
        registry->start();
        workspace = std::make_unique<x11::X11Workspace>(registry);
        return waitUntil(5, [this] { return registry->isLoaded(); });
    }

    // Lets the run loop turn until `predicate` holds or `seconds` pass.
    bool waitUntil(double seconds, const std::function<bool()>& predicate) {
        return X11Desktop::waitUntil(X11Desktop::deadlineAfter(seconds), predicate, [this] { turn(0.005); });
    }

    void turn(double seconds) {
        runLoop.postAfter(seconds, [this] { runLoop.stop(); });
        runLoop.run();
    }

    // Starts the test client and waits until the registry knows every window it made.
    std::optional<Client> startClient(std::vector<std::string> arguments, double seconds = 10) {
        Client client{desktop.startTestClient(std::move(arguments)), {}};
        if (!client.process) return std::nullopt;
        for (;;) {
            const auto line = client.process->readLine(seconds);
            if (!line || line->rfind("window ", 0) != 0) break;
            client.windows.push_back(static_cast<xcb_window_t>(std::strtoul(line->c_str() + 7, nullptr, 16)));
        }
        if (client.windows.empty()) return std::nullopt;
        if (onClientStarted) onClientStarted();
        const bool known = waitUntil(seconds, [&] {
            for (xcb_window_t window : client.windows) {
                auto record = registry->client(window);
                // Known once the manager has framed it and said so.
                if (!record || !record->isViewable || record->frame == window) return false;
            }
            return true;
        });
        if (!known) return std::nullopt;
        return client;
    }

    std::optional<x11::X11Client> client(xcb_window_t window) const { return registry->client(window); }

    platform::AXUIElement element(xcb_window_t window) {
        auto record = registry->client(window);
        return record ? accessibility->windowElement(*record) : platform::AXUIElement();
    }

    // Called once a client has told its windows, before the wait for the registry: the test
    // thread was held up reading the client's output until then, not the run loop's work.
    std::function<void()> onClientStarted;

    X11Desktop desktop;
    platform::PollRunLoop runLoop;
    Rect primaryDisplay;
    std::shared_ptr<x11::X11Connection> connection;
    std::shared_ptr<x11::X11ClientRegistry> registry;
    std::shared_ptr<x11::X11Accessibility> accessibility;
    std::unique_ptr<x11::X11WindowList> windowList;
    std::unique_ptr<x11::X11Workspace> workspace;
};

}  // namespace ovra::test
