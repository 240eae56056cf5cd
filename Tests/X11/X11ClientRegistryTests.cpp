// The client registry on a real X server where its reads and the server's events cross: a
// client that changes after the registry read it, but before that read is applied, is read
// once more.
#include "Platform/X11/X11ClientRegistry.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "X11/Support/X11Platform.hpp"

namespace ovra::test {
namespace {

// A run loop that holds back the work posted to it while asked to, and otherwise is `loop`:
// the registry's reads then come in only when the test lets them.
class HoldingRunLoop final : public platform::RunLoop {
public:
    explicit HoldingRunLoop(platform::RunLoop& loop) : loop_(loop) {}

    const platform::Clock& clock() const override { return loop_.clock(); }
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        if (!holding_) return loop_.post(std::move(work));
        held_.push_back(std::move(work));
    }
    std::shared_ptr<platform::Cancellable> postAfter(double delay, std::function<void()> work) override {
        return loop_.postAfter(delay, std::move(work));
    }
    std::shared_ptr<platform::Cancellable> scheduleTimer(double interval, bool repeats, platform::TimerModes modes,
                                                         std::function<void()> handler) override {
        return loop_.scheduleTimer(interval, repeats, modes, std::move(handler));
    }
    std::shared_ptr<platform::Cancellable> watch(int fd, platform::FdEvent event,
                                                 std::function<void()> handler) override {
        return loop_.watch(fd, event, std::move(handler));
    }
    platform::RunLoopMode currentMode() const override { return loop_.currentMode(); }

    std::size_t heldCount() {
        std::lock_guard lock(mutex_);
        return held_.size();
    }
    // Posts what was held, in order, and holds nothing from now on.
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        for (auto& work : held_) loop_.post(std::move(work));
        held_.clear();
    }

private:
    platform::RunLoop& loop_;
    std::mutex mutex_;
    bool holding_ = true;
    std::vector<std::function<void()>> held_;
};

TEST(X11ClientRegistryTests, AClientChangedBetweenItsReadAndItsArrivalIsReadAgain) {
    X11Platform x11;
    ASSERT_TRUE(x11.isReady()) << x11.failure();
    // Read by the platform's own registry, so that both are there before ours starts.
    ASSERT_TRUE(x11.start());
    auto changing = x11.startClient({"--title", "Before"});
    auto steady = x11.startClient({"--title", "Steady"});
    ASSERT_TRUE(changing && steady);
    const xcb_window_t window = changing->windows[0];

    HoldingRunLoop holding(x11.runLoop);
    auto registry = x11::X11ClientRegistry::make(x11.connection, holding, [&] { return x11.primaryDisplay; });
    std::size_t titleChanges = 0;
    auto listening = registry->addListener([&](const x11::X11ClientEvent& event) {
        titleChanges += event.change == x11::X11ClientChange::titleChanged;
    });
    registry->start();
    // The first read is done and waits to be applied.
    ASSERT_TRUE(x11.waitUntil(5, [&] { return holding.heldCount() > 0; }));

    // The title changes now, and the registry hears of it before its read is in.
    bool heard = false;
    auto hearing = x11.connection->addEventHandler([&](const xcb_generic_event_t& event) {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        heard |= (event.response_type & 0x7F) == XCB_PROPERTY_NOTIFY && notify.window == window;
    });
    const std::string title = "After";
    xcb_connection_t* desktop = x11.desktop.connection();
    xcb_change_property(desktop, XCB_PROP_MODE_REPLACE, window, x11.desktop.atom("_NET_WM_NAME"),
                        x11.desktop.atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()), title.data());
    xcb_flush(desktop);
    ASSERT_TRUE(x11.waitUntil(5, [&] { return heard; }));
    EXPECT_EQ(registry->client(window), std::nullopt);

    holding.release();
    ASSERT_TRUE(x11.waitUntil(5, [&] { return registry->isLoaded(); }));
    EXPECT_TRUE(x11.waitUntil(5, [&] {
        auto client = registry->client(window);
        return client && client->title == title;
    }));
    EXPECT_EQ(registry->client(steady->windows[0])->title, "Steady");
    EXPECT_EQ(titleChanges, 1u);
}

}  // namespace
}  // namespace ovra::test
